/*
 * Checks the QR symbols that QrCodeMatrix makes, as rows of modules where true is dark. The main
 * proof is a round trip: a symbol is painted into an image, saved as a PNG and read by the
 * external zbarimg program, whose answer must equal the encoded text. The other tests need no such
 * tool and look at the symbol's size, its fixed patterns and the flat list for QML. The program
 * has its own main, because a QGuiApplication has to exist while the tests run.
 */
#include "QrCodeMatrix.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Draws the symbol as the QRCode item does, on a white area with a quiet zone around it.
QImage render(const QVector<QVector<bool>>& modules, int moduleSize)
{
    const int side = modules.size();
    // Four light modules on each side make the quiet zone: a symbol of 21 modules at 4 pixels
    // gives an image of 29 * 4 = 116 pixels.
    QImage image((side + 8) * moduleSize, (side + 8) * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (modules[y][x])
                painter.fillRect((x + 4) * moduleSize, (y + 4) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
        }
    }
    return image;
}

// If the tool fails or takes longer than ten seconds, the result is empty and the caller's
// comparison fails. The --raw option leaves out the symbol type before the text, and trimming
// removes the newline after it.
QString decode(const QImage& image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("symbol.png");
    image.save(path);
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", path});
    zbar.waitForFinished(10000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The expected side is 17 + 4 * version, so 21, 25 and 33 stand for versions 1, 2 and 4.
struct QrCase
{
    const char* value;
    const char* level;
    int side;
};

class QrSymbols : public testing::TestWithParam<QrCase>
{};

TEST_P(QrSymbols, DecodeBackToTheirText)
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const QrCase& c = GetParam();
    const auto modules = QrCodeMatrix::encode(c.value, c.level);
    ASSERT_EQ(modules.size(), c.side);
    EXPECT_EQ(decode(render(modules, 4)), c.value);
}

// The same eight letters fit version 1 at level L but need version 2 at level H, which leaves less
// room for data. The lower-case "h" shows that the level's case does not matter.
INSTANTIATE_TEST_SUITE_P(QrCode, QrSymbols,
                         testing::Values(QrCase{"Zentravo", "L", 21}, QrCase{"Zentravo", "h", 25},
                                         QrCase{"https://example.invalid/device?id=ABC-123&channel=4", "M",
                                                33},
                                         QrCase{"SN:00:1A:2B:3C:4D:5E;model=NVR-16", "Q", 33}));

TEST(QrCode, EmptyTextIsVersionOne)
{
    const auto modules = QrCodeMatrix::encode("", "");
    // Must be an ASSERT, since the fixed positions below would run past a smaller matrix.
    ASSERT_EQ(modules.size(), 21);
    // The three finder patterns: a dark ring of seven modules, a light ring, a dark core of three, and
    // a light separator beside each.
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{0, 14}, std::pair{14, 0}}) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // The distance from the finder's centre: 0 and 1 are the dark core, 2 the light
                // ring and 3 the dark border.
                const int ring = std::max(std::abs(y - 3), std::abs(x - 3));
                EXPECT_EQ(modules[row + y][column + x], ring != 2)
                    << "finder at " << row << "," << column << " module " << y << "," << x;
            }
        }
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(modules[7][i]) << "separator below the top left finder, module " << i;
        EXPECT_FALSE(modules[i][13]) << "separator beside the top right finder, module " << i;
    }
    // The timing pattern between the finders alternates, dark first.
    for (int i = 8; i < 13; ++i) {
        EXPECT_EQ(modules[6][i], i % 2 == 0) << "timing row, module " << i;
        EXPECT_EQ(modules[i][6], i % 2 == 0) << "timing column, module " << i;
    }
}

TEST(QrCode, LongTextIsCutToVersionForty)
{
    // 5000 letters exceed what the largest version holds at level H, so the symbol stays at 177
    // modules instead of coming back empty.
    const auto modules = QrCodeMatrix::encode(QString(5000, 'a'), "H");
    EXPECT_EQ(modules.size(), 17 + 4 * 40);
}

TEST(QrCode, FlatListForQml)
{
    QrCodeMatrix matrix;
    const QVariantList flat = matrix.modules("Zentravo", "L");
    EXPECT_EQ(flat.size(), 21 * 21);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
