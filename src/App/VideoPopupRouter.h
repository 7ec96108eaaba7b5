#pragma once

#include "Dialog.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class MainController;
class VideoNotifier;

// The popups of one extra video window: its own popup host and wait layer answer these, so an
// export or snapshot started there reports there.
class WindowPopupChannel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void showMessage(const QString& message, const Dialog::Context& context);
    void showWait(const QString& message, const Dialog::Context& context, const QString& textColor,
                  bool isCanselEnable, const QString& owner);
    void setWaitMessage(const QString& message, const QString& owner);
    void closeWait(const QString& owner);
    void resumeArchivePlayback();
};

// Delivers the video pipeline's popups (snapshot saved, export progress and result) to the window
// whose camera asked. Window 0 is the main window, whose channel is MainController's. The texts
// arrive translated; the waits are the window's export's (Dialog::WaitOwner::videoExport). Lives on the GUI
// thread; the pipeline's signals reach it queued.
class VideoPopupRouter : public QObject
{
    Q_OBJECT

public:
    static constexpr int mainWindowId = 0;

    VideoPopupRouter(MainController& mainController, VideoNotifier& notifier, QObject* parent = nullptr);

    // An extra video window's channel, for as long as the channel lives.
    void setWindowChannel(int windowId, WindowPopupChannel* channel);

    void showMessage(int windowId, const QString& text, int contextId);
    void showWait(int windowId, const QString& text, int contextId, const QString& textColor,
                  bool cancellable);
    void setWaitMessage(int windowId, const QString& text);
    void closeWait(int windowId);
    void resumeArchivePlayback(int windowId);

private:
    // Calls `toMain` for the main window, `toExtra` with the extra window's channel; a window
    // without a channel gets nothing (logged), except that its final message goes to the main
    // window so that no result is lost.
    template <typename ToMain, typename ToExtra>
    void route(int windowId, const char* what, ToMain toMain, ToExtra toExtra, bool fallBackToMain = false);

    MainController& m_main;
    QMap<int, QPointer<WindowPopupChannel>> m_windows;
};
