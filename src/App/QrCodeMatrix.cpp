/*
 * Turns a text into the dark and light squares of a QR symbol through libqrencode. The level is
 * resolved first because it sets how many bytes fit; the text is then cut to that, encoded, and
 * copied out of the library's buffer, so the rows outlive the symbol. The flat form for QML is
 * built from the same rows.
 */
#include "QrCodeMatrix.h"

#include <memory>
#include <qrencode.h>

namespace {

QRecLevel levelOf(const QString& level)
{
    const QString upper = level.toUpper();
    if (upper == QLatin1String("M"))
        return QR_ECLEVEL_M;
    if (upper == QLatin1String("Q"))
        return QR_ECLEVEL_Q;
    if (upper == QLatin1String("H"))
        return QR_ECLEVEL_H;
    // Any other text, an empty one included, gets the lowest correction level, which leaves the
    // most room for data.
    return QR_ECLEVEL_L;
}

// Bytes that version 40 holds in byte mode at each level.
int capacityOf(QRecLevel level)
{
    switch (level) {
    case QR_ECLEVEL_M:
        return 2331;
    case QR_ECLEVEL_Q:
        return 1663;
    case QR_ECLEVEL_H:
        return 1273;
    default:
        return 2953;
    }
}

} // namespace

QVector<QVector<bool>> QrCodeMatrix::encode(const QString& value, const QString& level)
{
    const QRecLevel recLevel = levelOf(level);
    // One byte per character, as the text is given.
    QByteArray bytes = value.toLatin1().left(capacityOf(recLevel));
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(nullptr, &QRcode_free);
    if (bytes.isEmpty()) {
        // The library refuses empty data; an input without segments gives the empty version-1 symbol.
        std::unique_ptr<QRinput, decltype(&QRinput_free)> input(QRinput_new2(1, recLevel), &QRinput_free);
        if (input)
            code.reset(QRcode_encodeInput(input.get()));
    } else {
        // Version 0 lets the library pick the smallest symbol that holds the bytes.
        code.reset(QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     0, recLevel));
    }
    if (!code)
        return {};
    QVector<QVector<bool>> rows(code->width, QVector<bool>(code->width));
    for (int y = 0; y < code->width; ++y) {
        // Bit 0 of each byte is the colour; the higher bits are the library's own. In a symbol 21
        // wide, x = 2, y = 1 reads byte 23.
        for (int x = 0; x < code->width; ++x)
            rows[y][x] = code->data[y * code->width + x] & 1;
    }
    return rows;
}

QVariantList QrCodeMatrix::modules(const QString& value, const QString& level) const
{
    QVariantList flat;
    for (const auto& row : encode(value, level)) {
        for (const bool dark : row)
            flat << dark;
    }
    return flat;
}
