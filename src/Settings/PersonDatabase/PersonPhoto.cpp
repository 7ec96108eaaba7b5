/*
 * Turns a picture file into the Base64 JPEG text a device takes: fromFile() checks and loads the
 * file, has scaledForDevice() fit the picture and encodes it in memory.
 */
#include "PersonPhoto.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>

namespace PersonPhoto {

QImage scaledForDevice(const QImage& picture)
{
    QImage scaled;
    if (picture.width() < 500 || picture.height() < 500)
        scaled = picture.scaled(500, 500, Qt::KeepAspectRatio, Qt::FastTransformation);
    // Starts again from the original, so the first scaling is dropped: 400 x 1000 gives 200 x 500
    // above, then 384 x 960 here.
    if (picture.width() >= 961 || picture.height() >= 961)
        scaled = picture.scaled(960, 960, Qt::KeepAspectRatio, Qt::FastTransformation);
    // With both sides from 500 to 960 nothing was scaled, and the picture is returned as it came.
    return scaled.width() > 0 && scaled.height() > 0 ? scaled : picture;
}

Check fromFile(const QString& path)
{
    Check check;
    const QFileInfo info(path);
    qDebug() << "imageInfo.size() " << info.size();
    // Comes before the load, so a file that is too large is not decoded.
    if (info.size() > kMaxFileBytes) {
        qDebug() << "imageInfo.size() not correct";
        check.outcome = Check::Outcome::TooLarge;
        return check;
    }
    QImage picture;
    if (!info.isFile() || !picture.load(path) || picture.isNull()) {
        // Not a picture: accepting it would send no photo and wipe the stored one on an edit.
        check.outcome = Check::Outcome::NotAPicture;
        return check;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!scaledForDevice(picture).save(&buffer, "JPEG")) {
        check.outcome = Check::Outcome::NotAPicture;
        return check;
    }
    check.outcome = Check::Outcome::Accepted;
    check.base64 = jpeg.toBase64();
    return check;
}

} // namespace PersonPhoto
