#include "SnapshotFile.h"

#include "VideoNotifier.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace SnapshotFile {

namespace {

Outcome failed(const QString& cause)
{
    return {QString(), cause};
}

// The n-th name for wanted: wanted itself, then "name (2).jpg", "name (3).jpg"...
QString candidate(const QFileInfo& wanted, int n)
{
    const QString path = wanted.filePath();
    if (n == 1)
        return path;
    const QString extension = wanted.suffix();
    if (extension.isEmpty())
        return QStringLiteral("%1 (%2)").arg(path, QString::number(n));
    const QString stem = path.left(path.size() - extension.size() - 1);
    return QStringLiteral("%1 (%2).%3").arg(stem, QString::number(n), extension);
}

// Writes image into the open file as JPEG; answers why it could not, empty when it did.
QString writeJpeg(QFile& file, const QImage& image)
{
    QImageWriter writer(&file, "jpg");
    const bool encoded = writer.write(image);
    // A full disk often shows only when the buffered bytes reach it.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return file.errorString();
    if (!encoded)
        return writer.errorString();
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

} // namespace

Outcome write(const QImage& image, const QString& wanted)
{
    const QFileInfo target(wanted);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        return failed(qtTrId("common.messages.photos.make_snapshot.folder_not_made") + ": " +
                      QDir::toNativeSeparators(folder));
    for (int n = 1;; ++n) {
        QFile file(candidate(target, n));
        // Created here or not at all: a file already there is never opened for writing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return failed(QDir::toNativeSeparators(file.fileName()) + ": " + file.errorString());
        }
        const QString cause = writeJpeg(file, image);
        if (cause.isEmpty())
            return {file.fileName(), QString()};
        // Closed first: the close drops the bytes that could not be written, which a removal would
        // otherwise try to write once more, and fail on.
        file.close();
        file.remove();
        return failed(QDir::toNativeSeparators(file.fileName()) + ": " + cause);
    }
}

Outcome noPicture()
{
    return failed(qtTrId("common.messages.photos.make_snapshot.no_picture"));
}

bool report(int windowId, const Outcome& outcome)
{
    const QString text = outcome.saved()
                             ? qtTrId("common.messages.photos.make_snapshot.success") + "\n\n" +
                                   QDir::toNativeSeparators(outcome.path)
                             : qtTrId("common.messages.photos.make_snapshot.failed") + "\n\n" + outcome.cause;
    if (!outcome.saved())
        qDebug() << "Error saving snapshot:" << outcome.cause;
    emit VideoNotifier::instance().showMessage(windowId, text, VideoNotifier::ContextUndefined);
    return outcome.saved();
}

} // namespace SnapshotFile
