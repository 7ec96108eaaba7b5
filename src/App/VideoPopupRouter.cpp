/*
 * Passes the video pipeline's popup signals on to the popup layer of one window, picked by its
 * number. Each handler wraps its signal in two closures, one emitting on MainController and one on
 * an extra window's channel, and route runs at most one of them. The waits carry the export's
 * owner name, which a later update or close must repeat to reach them. When an extra window has no
 * channel, a message falls back to the main window, while waits and the resume request are
 * dropped.
 */
#include "VideoPopupRouter.h"

#include "MainController.h"
#include "VideoNotifier.h"

#include <QDebug>

namespace {

Dialog::Context contextOf(int contextId)
{
    switch (contextId) {
    case VideoNotifier::ContextDownloading:
        return Dialog::Context(Dialog::ContextId::Downloading);
    // An unlisted number gives the plain context, so a new notifier context has no effect until it
    // gets a case here.
    default:
        return Dialog::Context();
    }
}

} // namespace

VideoPopupRouter::VideoPopupRouter(MainController& mainController, VideoNotifier& notifier, QObject* parent)
    : QObject(parent), m_main(mainController)
{
    // Queued: the pipeline emits from camera and export threads; the popups open on the GUI thread
    // in the order they were asked for.
    connect(&notifier, &VideoNotifier::showMessage, this, &VideoPopupRouter::showMessage,
            Qt::QueuedConnection);
    connect(&notifier, &VideoNotifier::showWait, this, &VideoPopupRouter::showWait, Qt::QueuedConnection);
    connect(&notifier, &VideoNotifier::setWaitMessage, this, &VideoPopupRouter::setWaitMessage,
            Qt::QueuedConnection);
    connect(&notifier, &VideoNotifier::closeWait, this, &VideoPopupRouter::closeWait, Qt::QueuedConnection);
    connect(&notifier, &VideoNotifier::resumeArchivePlayback, this, &VideoPopupRouter::resumeArchivePlayback,
            Qt::QueuedConnection);
}

void VideoPopupRouter::setWindowChannel(int windowId, WindowPopupChannel* channel)
{
    // route tests for the main window before it looks in the map, so a channel stored under 0
    // would never be used.
    if (windowId == mainWindowId)
        return;
    if (channel)
        m_windows.insert(windowId, channel);
    else
        m_windows.remove(windowId);
}

// Both closures run, if at all, before this returns, so callers may capture their arguments by
// reference.
template <typename ToMain, typename ToExtra>
void VideoPopupRouter::route(int windowId, const char* what, ToMain toMain, ToExtra toExtra,
                             bool fallBackToMain)
{
    if (windowId == mainWindowId) {
        toMain();
        return;
    }
    // A number never registered and a channel destroyed since both read as null here, so a window
    // that goes without unregistering leaves no dangling pointer.
    const QPointer<WindowPopupChannel> channel = m_windows.value(windowId);
    if (channel) {
        toExtra(*channel);
        return;
    }
    if (!fallBackToMain) {
        qDebug() << "No popups of window" << windowId << "for" << what;
        return;
    }
    qDebug() << "No popups of window" << windowId << "for" << what << "- shown in the main window";
    toMain();
}

void VideoPopupRouter::showMessage(int windowId, const QString& text, int contextId)
{
    const Dialog::Context context = contextOf(contextId);
    route(
        windowId, "showMessage", [&] { emit m_main.showMessage(text, context); },
        [&](WindowPopupChannel& channel) { emit channel.showMessage(text, context); }, true);
}

void VideoPopupRouter::showWait(int windowId, const QString& text, int contextId, const QString& textColor,
                                bool cancellable)
{
    const Dialog::Context context = contextOf(contextId);
    // The same owner as in setWaitMessage and closeWait; a different one here would leave this
    // wait out of their reach.
    const QString owner = Dialog::WaitOwner::videoExport();
    route(
        windowId, "showWait", [&] { emit m_main.showWait(text, context, textColor, cancellable, owner); },
        [&](WindowPopupChannel& channel) {
            emit channel.showWait(text, context, textColor, cancellable, owner);
        });
}

void VideoPopupRouter::setWaitMessage(int windowId, const QString& text)
{
    route(
        windowId, "setWaitMessage",
        [&] { emit m_main.setWaitMessage(text, Dialog::WaitOwner::videoExport()); },
        [&](WindowPopupChannel& channel) {
            emit channel.setWaitMessage(text, Dialog::WaitOwner::videoExport());
        });
}

void VideoPopupRouter::closeWait(int windowId)
{
    route(
        windowId, "closeWait", [&] { emit m_main.closeWait(Dialog::WaitOwner::videoExport()); },
        [&](WindowPopupChannel& channel) { emit channel.closeWait(Dialog::WaitOwner::videoExport()); });
}

void VideoPopupRouter::resumeArchivePlayback(int windowId)
{
    // No fallback here: the main window would otherwise be told to resume for a request that
    // another window made.
    route(
        windowId, "resumeArchivePlayback", [&] { emit m_main.resumeArchivePlayback(); },
        [&](WindowPopupChannel& channel) { emit channel.resumeArchivePlayback(); });
}
