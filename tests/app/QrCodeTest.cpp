#include "QrCodeMatrix.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Draws the symbol as the QRCode item does, on a white area with a quiet zone around it.
QImage render(const QVector<QVector<bool>>& modules, int moduleSize)
{
    const int side = modules.size();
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

INSTANTIATE_TEST_SUITE_P(QrCode, QrSymbols,
                         testing::Values(QrCase{"Zentravo", "L", 21}, QrCase{"Zentravo", "h", 25},
                                         QrCase{"https://example.invalid/device?id=ABC-123&channel=4", "M",
                                                33},
                                         QrCase{"SN:00:1A:2B:3C:4D:5E;model=NVR-16", "Q", 33}));

TEST(QrCode, EmptyTextIsVersionOne)
{
    const auto modules = QrCodeMatrix::encode("", "");
    ASSERT_EQ(modules.size(), 21);
    EXPECT_EQ(200 / modules.size(), 9); // module size at 200 pixels
    EXPECT_TRUE(modules[0][0]);         // finder pattern corner
}

TEST(QrCode, LongTextIsCutToVersionForty)
{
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
