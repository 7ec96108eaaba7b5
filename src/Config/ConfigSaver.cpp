/*
 * Folds repeated save requests into one queued call, using m_pending as the flag shared by request
 * and save.
 */
#include "ConfigSaver.h"

#include <QMetaObject>

ConfigSaver::ConfigSaver(std::function<bool()> save, QObject* parent)
    : QObject(parent), m_save(std::move(save))
{}

void ConfigSaver::requestSave()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &ConfigSaver::savePending, Qt::QueuedConnection);
}

void ConfigSaver::savePending()
{
    if (m_pending)
        saveNow();
}

bool ConfigSaver::saveNow()
{
    // Cleared before m_save runs, so a change requested during the save queues another one.
    m_pending = false;
    ++m_saveCount;
    const bool success = m_save ? m_save() : false;
    emit saved(success);
    return success;
}
