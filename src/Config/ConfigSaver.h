#pragma once

#include <QObject>
#include <functional>

// Writes the configuration once per turn of the event loop however many changes asked for it:
// a burst of changes (a whole subtree unhighlighted, a search filling a list) costs one save.
class ConfigSaver : public QObject
{
    Q_OBJECT

public:
    explicit ConfigSaver(std::function<bool()> save, QObject* parent = nullptr);

    // Marks the configuration changed; it is saved when control returns to the event loop.
    void requestSave();
    // Saves now, whether or not a change is pending (shutdown), and clears the pending one.
    bool saveNow();
    bool isPending() const { return m_pending; }
    // How many saves ran; for tests and benchmarks.
    int saveCount() const { return m_saveCount; }

signals:
    void saved(bool success);

private:
    void savePending();

    std::function<bool()> m_save;
    bool m_pending = false;
    int m_saveCount = 0;
};
