/*
 * Tracks refused fields by label id and builds one translated message from the earliest.
 */
#include "RefusedFields.h"

void RefusedFields::set(const char* labelId, bool refused)
{
    const QString label = QString::fromLatin1(labelId);
    // A field refused again moves to the end and is not listed twice.
    m_labels.removeAll(label);
    if (refused)
        m_labels.append(label);
}

QString RefusedFields::message() const
{
    if (m_labels.isEmpty())
        return QString();
    return qtTrId("devices.settings.config.field_refused")
        .arg(qtTrId(m_labels.first().toLatin1().constData()));
}
