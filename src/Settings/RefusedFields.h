#pragma once

#include <QString>
#include <QStringList>

// The fields of a page whose last text was refused, named by the text id of their label. A page
// with a refused field writes nothing: the old value would go out in its place and the save would
// report a success the operator did not ask for.
class RefusedFields
{
public:
    // Records the outcome of the field's last text.
    void set(const char* labelId, bool refused);
    bool any() const { return !m_labels.isEmpty(); }
    void clear() { m_labels.clear(); }
    // The message naming the first refused field, translated.
    QString message() const;

private:
    QStringList m_labels; // in the order they were refused
};
