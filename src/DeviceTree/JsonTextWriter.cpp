/*
 * Appends indented JSON text straight to the caller's byte buffer. A stack of open containers
 * decides the separators: beforeValue() puts the comma, line break and indentation in front of an
 * array element, key() does the same for an object member, and a value that follows a key or
 * stands at the root gets nothing in front. The caller therefore gives a key before each value
 * inside an object and matches each begin with its end. Text passes through escaped(), which turns
 * Latin-1 or UTF-16 into UTF-8.
 */
#include "JsonTextWriter.h"

#include <QLocale>
#include <QVariant>
#include <cmath>

namespace {

// Expects a value from 0 to 15: 11 gives 'a' + 1, which is 'b'. The callers mask or shift down to
// four bits first.
char hexDigit(uint value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendUnicodeEscape(QByteArray& out, uint unit)
{
    const char text[6] = {'\\',
                          'u',
                          hexDigit((unit >> 12) & 0xf),
                          hexDigit((unit >> 8) & 0xf),
                          hexDigit((unit >> 4) & 0xf),
                          hexDigit(unit & 0xf)};
    out.append(text, 6);
}

// Quotes, backslashes and control characters escaped; everything else as UTF-8.
void appendAscii(QByteArray& out, ushort unit)
{
    if (unit >= 0x20 && unit != '"' && unit != '\\') {
        out += static_cast<char>(unit);
        return;
    }
    out += '\\';
    switch (unit) {
    case '"':
        out += '"';
        break;
    case '\\':
        out += '\\';
        break;
    case '\b':
        out += 'b';
        break;
    case '\f':
        out += 'f';
        break;
    case '\n':
        out += 'n';
        break;
    case '\r':
        out += 'r';
        break;
    case '\t':
        out += 't';
        break;
    default:
        out += "u00";
        out += hexDigit(unit >> 4);
        out += hexDigit(unit & 0xf);
    }
}

} // namespace

void JsonTextWriter::indent(int levels)
{
    m_out.append(4 * levels, ' ');
}

// Does nothing at the root or inside an object, where key() has already written the separator. For
// the second element of a root array it writes ",\n" and four blanks.
void JsonTextWriter::beforeValue()
{
    if (m_levels.empty() || !m_levels.back().array)
        return;
    Level& level = m_levels.back();
    m_out += level.empty ? "\n" : ",\n";
    level.empty = false;
    indent(static_cast<int>(m_levels.size()));
}

// Needs an open object, since it reads the top of the stack without testing for an empty one.
void JsonTextWriter::key(QLatin1String name)
{
    Level& level = m_levels.back();
    m_out += level.empty ? "\n" : ",\n";
    level.empty = false;
    indent(static_cast<int>(m_levels.size()));
    m_out += '"';
    escaped(name);
    m_out += "\": ";
}

void JsonTextWriter::key(const QString& name)
{
    Level& level = m_levels.back();
    m_out += level.empty ? "\n" : ",\n";
    level.empty = false;
    indent(static_cast<int>(m_levels.size()));
    m_out += '"';
    escaped(name);
    m_out += "\": ";
}

void JsonTextWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    m_levels.push_back({false, true});
}

// The level is popped before indenting, so the brace lines up with the line that opened the
// object. An empty object comes out as "{", a line break and "}".
void JsonTextWriter::endObject()
{
    m_levels.pop_back();
    m_out += '\n';
    indent(static_cast<int>(m_levels.size()));
    m_out += '}';
}

void JsonTextWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_levels.push_back({true, true});
}

void JsonTextWriter::endArray()
{
    m_levels.pop_back();
    m_out += '\n';
    indent(static_cast<int>(m_levels.size()));
    m_out += ']';
}

void JsonTextWriter::value(const QString& text)
{
    beforeValue();
    m_out += '"';
    escaped(text);
    m_out += '"';
}

void JsonTextWriter::value(QLatin1String text)
{
    beforeValue();
    m_out += '"';
    escaped(text);
    m_out += '"';
}

void JsonTextWriter::value(bool flag)
{
    beforeValue();
    m_out += flag ? "true" : "false";
}

void JsonTextWriter::value(int number)
{
    // The cast selects the qint64 overload; without it this method would call itself.
    value(static_cast<qint64>(number));
}

void JsonTextWriter::value(qint64 number)
{
    beforeValue();
    m_out += QByteArray::number(number);
}

void JsonTextWriter::value(double number)
{
    // A whole number that a double holds exactly is kept as an integer, as QJsonValue does.
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    // The range test also keeps the cast to qint64 defined. So 3.0 is written as 3 and 0.5 as 0.5,
    // while infinity and NaN end up as null.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= exactLimit) {
        value(static_cast<qint64>(number));
        return;
    }
    beforeValue();
    if (std::isfinite(number))
        m_out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    else
        m_out += "null";
}

void JsonTextWriter::value(const QJsonValue& any)
{
    switch (any.type()) {
    case QJsonValue::Bool:
        value(any.toBool());
        break;
    case QJsonValue::Double: {
        const QVariant number = any.toVariant();
        if (number.userType() == QMetaType::LongLong)
            value(number.toLongLong());
        else
            value(any.toDouble());
        break;
    }
    case QJsonValue::String:
        value(any.toString());
        break;
    case QJsonValue::Array: {
        beginArray();
        for (const QJsonValue& element : any.toArray())
            value(element);
        endArray();
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = any.toObject();
        beginObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            key(it.key());
            value(it.value());
        }
        endObject();
        break;
    }
    // Null and undefined values both become null.
    default:
        beforeValue();
        m_out += "null";
    }
}

void JsonTextWriter::escaped(QLatin1String text)
{
    for (const char c : text) {
        const auto unit = static_cast<uchar>(c);
        if (unit < 0x80) {
            appendAscii(m_out, unit);
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xe9
            // becomes 0xc3 0xa9.
            m_out += static_cast<char>(0xc0 | (unit >> 6));
            m_out += static_cast<char>(0x80 | (unit & 0x3f));
        }
    }
}

void JsonTextWriter::escaped(const QString& text)
{
    const ushort* unit = text.utf16();
    const ushort* const end = unit + text.size();
    while (unit != end) {
        const ushort u = *unit++;
        if (u < 0x80) {
            appendAscii(m_out, u);
        } else if (u < 0x800) {
            m_out += static_cast<char>(0xc0 | (u >> 6));
            m_out += static_cast<char>(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            m_out += static_cast<char>(0xe0 | (u >> 12));
            m_out += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
            m_out += static_cast<char>(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            // Reading the low half here moves past it, so the loop doesn't meet it again as a lone
            // surrogate. The pair d83d de00 is code 0x1f600 and gives the bytes f0 9f 98 80.
            const uint code = QChar::surrogateToUcs4(u, *unit++);
            m_out += static_cast<char>(0xf0 | (code >> 18));
            m_out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            m_out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            m_out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form.
            appendUnicodeEscape(m_out, u);
        }
    }
}
