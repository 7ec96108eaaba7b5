#pragma once

#include "VideoNotifier.h"

#include <QObject>
#include <QString>
#include <mutex>
#include <utility>
#include <vector>

// The messages the video pipeline asks the popup channel to show (window, text), from whatever thread
// asks; readable while they come.
class ToldMessages
{
public:
    ToldMessages()
    {
        m_connection = QObject::connect(&VideoNotifier::instance(), &VideoNotifier::showMessage,
                                        [this](int window, const QString& text, int) {
                                            std::lock_guard<std::mutex> lock(m_mutex);
                                            m_entries.emplace_back(window, text);
                                        });
    }
    ~ToldMessages() { QObject::disconnect(m_connection); }
    ToldMessages(const ToldMessages&) = delete;
    ToldMessages& operator=(const ToldMessages&) = delete;

    std::vector<std::pair<int, QString>> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    QMetaObject::Connection m_connection;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, QString>> m_entries;
};
