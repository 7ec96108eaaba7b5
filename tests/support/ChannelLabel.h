#pragma once
// Reads the channel number off a picture of a simulated stream. Each stream carries its label
// ("<device id> CHn ...") in 5x7 block letters: one dot is a 90th of the picture's height, the label
// starts 2 dots from the left and 1 from the top, and a character takes 6 dots.

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <array>
#include <cstdint>

namespace testsupport {

// The digit n of the label in a picture on the screen: the digit 1 to 4 whose dots match the
// screen best at character `position` of the label (0 the first), or 0 when none matches all but two
// of its 35 dots.
inline int channelShown(const QImage& screen, const QRectF& picture, int position)
{
    // The sim's letters for the digits of channels 1 to 4, rows top down, most significant bit left.
    static constexpr std::array<std::array<std::uint8_t, 7>, 4> kDigits = {{
        {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
        {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    }};
    const double dot = picture.height() / 90.0;
    const double left = picture.left() + (2 + 6 * position) * dot;
    const double top = picture.top() + dot;
    int best = 0, bestScore = 0;
    for (std::size_t digit = 0; digit < kDigits.size(); ++digit) {
        int score = 0;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                const QPoint centre(int(left + (col + 0.5) * dot), int(top + (row + 0.5) * dot));
                const bool lit = qGray(screen.pixel(centre)) > 128;
                const bool expected = (kDigits[digit][row] & (0x10 >> col)) != 0;
                score += lit == expected ? 1 : 0;
            }
        }
        if (score > bestScore) {
            bestScore = score;
            best = int(digit) + 1;
        }
    }
    return bestScore >= 33 ? best : 0;
}

} // namespace testsupport
