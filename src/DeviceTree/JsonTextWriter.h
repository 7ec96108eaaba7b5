#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <vector>

// Writes JSON text straight into one buffer, byte for byte as QJsonDocument::toJson(Indented)
// does: four blanks per level, ", " never, members in key order. Large documents (the device
// tree) are written from their items without building a QJsonObject of them first. The caller
// gives each object's members in key order.
class JsonTextWriter
{
public:
    explicit JsonTextWriter(QByteArray& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next member of the open object.
    void key(QLatin1String name);
    void key(const QString& name);

    void value(const QString& text);
    void value(QLatin1String text);
    void value(bool flag);
    void value(int number);
    void value(qint64 number);
    void value(double number);
    void value(const QJsonValue& any);

    // The document's end: the text ends with a line break.
    void finish() { m_out += '\n'; }

private:
    struct Level
    {
        bool array;
        bool empty;
    };

    void beforeValue();
    void indent(int levels);
    void escaped(const QString& text);
    void escaped(QLatin1String text);

    QByteArray& m_out;
    std::vector<Level> m_levels;
};
