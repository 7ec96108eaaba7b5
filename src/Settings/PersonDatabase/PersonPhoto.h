#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A person's photo as devices take it: the Base64 text of a JPEG picture that fits within
// 960 x 960, made from a file of at most 2000000 bytes.
namespace PersonPhoto {

inline constexpr qint64 kMaxFileBytes = 2000000;

struct Check
{
    enum class Outcome
    {
        Accepted,
        TooLarge,    // more bytes than kMaxFileBytes
        NotAPicture, // missing, unreadable, or no picture Qt can read
    };
    Outcome outcome = Outcome::NotAPicture;
    QByteArray base64; // when accepted
};

// The picture as it is sent: a side below 500 scales it up to fit 500 x 500, a side of 961 or
// more down to fit 960 x 960 (this rule wins when both hold); the aspect ratio is kept.
QImage scaledForDevice(const QImage& picture);
// Checks the file and encodes its picture.
Check fromFile(const QString& path);

} // namespace PersonPhoto
