#pragma once

#include <QObject>
#include <QString>

// The popups that the video pipeline asks for (snapshot saved, export progress and result), each
// addressed to the video window whose camera asked. Signals may be emitted from any thread; the
// application connects them to its popup channel.
class VideoNotifier : public QObject
{
    Q_OBJECT

public:
    // Popup context ids as the application's popup channel knows them.
    enum ContextId
    {
        ContextUndefined = 0,
        ContextDownloading = 4,
    };

    static VideoNotifier& instance();

signals:
    void showMessage(int windowId, const QString& text, int contextId);
    void showWait(int windowId, const QString& text, int contextId, const QString& textColor,
                  bool cancellable);
    void setWaitMessage(int windowId, const QString& text);
    void closeWait(int windowId);
    void resumeArchivePlayback(int windowId);
    // An export started, or the last one ended (only one runs at a time).
    void exportRunningChanged(bool running);

private:
    VideoNotifier() = default;
};
