#pragma once

#include <QString>

class QImage;

// A snapshot as a file of its own: a new JPEG file that never takes the place of a file already there
// (a name in use gets " (2)", " (3)"... before its extension), and nothing left of one that could not
// be written; and what the operator is told of it.
namespace SnapshotFile {

struct Outcome
{
    QString path;  // the file written; empty when none was
    QString cause; // why none was written, for the operator; empty when one was
    bool saved() const { return cause.isEmpty(); }
};

// Writes image as JPEG at wanted, or beside it under the first free name; makes the folder as needed.
Outcome write(const QImage& image, const QString& wanted);
// The window had no picture to save.
Outcome noPicture();
// Tells the operator of the window how the snapshot ended; answers whether it was saved.
bool report(int windowId, const Outcome& outcome);

} // namespace SnapshotFile
