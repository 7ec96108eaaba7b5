// The video pipeline's popups reach the window whose camera asked: the main window through
// MainController's popup channel, an extra window through its own channel.
#include "VideoPopupRouter.h"

#include "MainController.h"
#include "VideoNotifier.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int extraWindow = 3;
// No test gives this id a channel, so it stands for a window the router does not know.
constexpr int windowWithoutChannel = 5;

// The five popup signals of one window, spied on.
struct WindowSpies
{
    // A template, so that MainController and WindowPopupChannel can both be spied on; each must
    // offer these five signals under the same names.
    template <typename Channel>
    explicit WindowSpies(Channel* channel)
        : message(channel, &Channel::showMessage), wait(channel, &Channel::showWait),
          waitText(channel, &Channel::setWaitMessage), closeWait(channel, &Channel::closeWait),
          resume(channel, &Channel::resumeArchivePlayback)
    {}
    // Checked beside the count of one signal, so that a popup sent to the right place but also as
    // a second, wrong signal is caught.
    int total() const
    {
        return message.count() + wait.count() + waitText.count() + closeWait.count() + resume.count();
    }

    QSignalSpy message;
    QSignalSpy wait;
    QSignalSpy waitText;
    QSignalSpy closeWait;
    QSignalSpy resume;
};

class VideoPopupRouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt can store a Dialog::Context in a spy's QVariant or in a queued call only if its
        // meta-type system knows the type.
        qRegisterMetaType<Dialog::Context>();
        MainController::instance()->videoPopups()->setWindowChannel(extraWindow, &m_extra);
    }
    void TearDown() override
    {
        // MainController outlives the test while m_extra does not, so the channel is taken out
        // before the fixture is destroyed.
        MainController::instance()->videoPopups()->setWindowChannel(extraWindow, nullptr);
    }

    // Runs the calls queued for this thread. A popup passed on through a queued connection would
    // otherwise not be counted yet.
    static void deliver() { QCoreApplication::processEvents(); }

    VideoNotifier& notifier = VideoNotifier::instance();
    WindowPopupChannel m_extra;
    WindowSpies main{MainController::instance()};
    // Declared after m_extra because it connects to it on construction; members are also destroyed
    // in reverse, so the spy goes first.
    WindowSpies extra{&m_extra};
};

struct Route
{
    const char* name;
    std::function<void(VideoNotifier&, int windowId)> emitFor;
    // A pointer to member, so one row can be checked against either window, as main.*expected or
    // extra.*expected.
    QSignalSpy WindowSpies::*expected;
    bool shownInMainWhenWindowHasNoChannel;
};

const Route routes[] = {
    {"message",
     [](VideoNotifier& n, int id) {
         emit n.showMessage(id, QStringLiteral("Saved"), VideoNotifier::ContextUndefined);
     },
     &WindowSpies::message, true},
    {"wait",
     [](VideoNotifier& n, int id) {
         emit n.showWait(id, QStringLiteral("Downloading 0%"), VideoNotifier::ContextDownloading, "white",
                         true);
     },
     &WindowSpies::wait, false},
    {"wait text",
     [](VideoNotifier& n, int id) { emit n.setWaitMessage(id, QStringLiteral("Downloading 40%")); },
     &WindowSpies::waitText, false},
    {"close wait", [](VideoNotifier& n, int id) { emit n.closeWait(id); }, &WindowSpies::closeWait, false},
    {"resume playback", [](VideoNotifier& n, int id) { emit n.resumeArchivePlayback(id); },
     &WindowSpies::resume, false},
};

// WithParamInterface is used because VideoPopupRouterTest already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class EachRoute : public VideoPopupRouterTest, public ::testing::WithParamInterface<Route>
{};

TEST_P(EachRoute, MainWindowAsksThroughMainController)
{
    GetParam().emitFor(notifier, VideoPopupRouter::mainWindowId);
    deliver();
    EXPECT_EQ((main.*GetParam().expected).count(), 1);
    EXPECT_EQ(main.total(), 1);
    EXPECT_EQ(extra.total(), 0);
}

TEST_P(EachRoute, ExtraWindowAsksThroughItsOwnChannel)
{
    GetParam().emitFor(notifier, extraWindow);
    deliver();
    EXPECT_EQ((extra.*GetParam().expected).count(), 1);
    EXPECT_EQ(extra.total(), 1);
    EXPECT_EQ(main.total(), 0) << "the main window neither shows nor resumes another window's export";
}

TEST_P(EachRoute, WindowWithoutChannelOnlyKeepsItsFinalMessage)
{
    GetParam().emitFor(notifier, windowWithoutChannel);
    deliver();
    // The message tells how the work ended and falls back to the main window. Waits and the resume
    // request are dropped, since they concern a window that is not there.
    EXPECT_EQ(main.total(), GetParam().shownInMainWhenWindowHasNoChannel ? 1 : 0);
    EXPECT_EQ(extra.total(), 0);
}

INSTANTIATE_TEST_SUITE_P(Popups, EachRoute, ::testing::ValuesIn(routes), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest allows only letters, digits and underscores in these names, so "wait text"
    // becomes "wait_text". The cast is needed because isalnum is undefined for negative char
    // values.
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST_F(VideoPopupRouterTest, ContextsAndTextsPassAsTheParts)
{
    emit notifier.showWait(0, QStringLiteral("Downloading 0%"), VideoNotifier::ContextDownloading,
                           QStringLiteral("white"), true);
    emit notifier.showMessage(0, QStringLiteral("Finished"), VideoNotifier::ContextUndefined);
    deliver();
    ASSERT_EQ(main.wait.count(), 1);
    const QList<QVariant> wait = main.wait.first();
    // The window id is used up by the routing, so the arguments move down by one: the text is
    // second in the notifier's signal and first here.
    EXPECT_EQ(wait.at(0).toString(), QStringLiteral("Downloading 0%"));
    EXPECT_EQ(wait.at(1).value<Dialog::Context>().id, Dialog::ContextId::Downloading);
    EXPECT_EQ(wait.at(2).toString(), QStringLiteral("white"));
    EXPECT_TRUE(wait.at(3).toBool());
    ASSERT_EQ(main.message.count(), 1);
    const Dialog::Context context = main.message.first().at(1).value<Dialog::Context>();
    EXPECT_EQ(context.id, Dialog::ContextId::Undefined);
    EXPECT_FALSE(context.data.isValid());
}

TEST_F(VideoPopupRouterTest, ExportEndFromAnExportThreadArrivesInOrderOnTheGuiThread)
{
    std::unique_ptr<QThread> exportThread(QThread::create([this] {
        emit notifier.resumeArchivePlayback(0);
        emit notifier.closeWait(0);
        emit notifier.showMessage(0, QStringLiteral("Finished"), VideoNotifier::ContextUndefined);
    }));
    QList<QString> order;
    QThread* guiThread = QThread::currentThread();
    bool allOnGuiThread = true;
    MainController* root = MainController::instance();
    auto note = [&](const QString& name) {
        order << name;
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == guiThread;
    };
    // Connected without a receiver object, so the lambda runs directly on the thread that emits.
    // That is how note() can tell where the popup arrived.
    const auto c1 = QObject::connect(root, &MainController::resumeArchivePlayback, [&] { note("resume"); });
    const auto c2 = QObject::connect(root, &MainController::closeWait, [&] { note("close"); });
    const auto c3 = QObject::connect(root, &MainController::showMessage, [&] { note("message"); });
    exportThread->start();
    // Blocks without running the event loop, so all three signals have been emitted before queued
    // ones are delivered.
    exportThread->wait();
    // The count is tested first because wait() looks for a new signal and would time out if the
    // message had already come. The message is emitted last, so its arrival ends the sequence.
    ASSERT_TRUE(main.message.count() == 1 || main.message.wait(10000));
    // The lambdas refer to locals of this test while MainController lives on, so they must not
    // stay connected.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    EXPECT_EQ(order, (QList<QString>{"resume", "close", "message"}));
    EXPECT_TRUE(allOnGuiThread);
}

TEST_F(VideoPopupRouterTest, ClosedExtraWindowNoLongerReceives)
{
    {
        WindowPopupChannel shortLived;
        // The channel is destroyed without being unregistered. Window 7 must then behave like one
        // that never had a channel: its wait text is dropped and its message goes to the main
        // window.
        MainController::instance()->videoPopups()->setWindowChannel(7, &shortLived);
    }
    emit notifier.setWaitMessage(7, QStringLiteral("Downloading 10%"));
    emit notifier.showMessage(7, QStringLiteral("Finished"), VideoNotifier::ContextUndefined);
    deliver();
    EXPECT_EQ(main.waitText.count(), 0);
    EXPECT_EQ(main.message.count(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before the tests run, as processEvents() and queued delivery depend on it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
