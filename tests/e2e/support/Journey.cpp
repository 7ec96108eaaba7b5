/*
 * Runs the client against a simulated site inside the test process and plays its user with
 * synthetic mouse and key events. The constructor starts the site and turns its addresses into
 * environment variables and a cloud client factory, which has to happen before start() builds the
 * session. Lookups walk the item tree of m_window and then of the other windows; clicks and typing
 * build on them, and waiting goes through waitFor, which keeps the event loop turning while it
 * polls. The destructor stops a session that still runs before it puts the environment back. The
 * free functions at the end read pixels and the accessibility tree.
 */
#include "Journey.h"

#include "GuiThreadLayerCalls.h"
#include "SiteFixture.h"
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "zsim/discovery/DiscoveryService.h"
#include "zsim/persons/PersonDatabaseService.h"
#include "zsim/services/SimCloudService.h"
#include "zsim/services/UpdateService.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tuple>

namespace e2e {

namespace {

// A writable array, because argv entries are plain char pointers. Both arrays are static, so the
// session may keep the pointers as long as it likes; the count of 1 passed in start() leaves out
// the closing null.
char programName[] = "zentravo";
char* programArguments[] = {programName, nullptr};

// An item's opacity() does not include that of its parents, so a fully transparent ancestor is
// found only by walking up. An item without width or height counts as not visible, since there is
// nothing to click.
bool visibleInScene(QQuickItem* item)
{
    for (QQuickItem* walk = item; walk; walk = walk->parentItem()) {
        if (!walk->isVisible() || walk->opacity() <= 0.0)
            return false;
    }
    return item->width() > 0 && item->height() > 0;
}

// Whether the item's centre lies inside every clipping item above it.
bool centreShown(QQuickItem* item)
{
    // The test is made in scene coordinates, where the item and its clipping ancestors can be
    // compared. An item 100 wide at x 60 of a clipping parent 100 wide has its centre at 110 and
    // so is not shown, although its left part is.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (QQuickItem* walk = item->parentItem(); walk; walk = walk->parentItem()) {
        if (walk->clip() && !walk->mapRectToScene(walk->boundingRect()).contains(centre))
            return false;
    }
    return true;
}

} // namespace

Journey::Journey(const nlohmann::json& siteDocument, std::string name) : m_name(std::move(name))
{
    m_site = std::make_unique<zsim::testing::RunningSite>(
        siteDocument, std::vector<zsim::ServiceFactory>{
                          zsim::discovery::makeDiscoveryService, zsim::services::makeCloudService,
                          zsim::services::makeUpdateService, zsim::persons::makePersonDatabaseService});
    auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(m_site->site().service("discovery"));
    // Without the site's own discovery service the search would reach whatever answers on the
    // default address.
    if (!discovery)
        throw std::runtime_error("the journey's site has no discovery service");
    setEnvironment("ZENTRAVO_DISCOVERY", discovery->address());
    // The client's data folder and snapshots: nowhere near the user's own.
    setEnvironment("XDG_DATA_HOME", QDir(m_data.path()).filePath("data").toStdString());
    setEnvironment("XDG_CONFIG_HOME", QDir(m_data.path()).filePath("config").toStdString());
    setEnvironment("HOME", m_data.path().toStdString());
    // Every remote service goes to the site's own, or to the journey's closed port where nothing
    // answers: never to the default addresses, where the demo site's services may listen.
    auto* update = dynamic_cast<zsim::services::UpdateService*>(m_site->site().service("update"));
    setEnvironment("ZENTRAVO_UPDATE_URL",
                   update ? update->infoUrl() : m_closed.url("/Zentravo/Win/Zentravo.info"));
    // The layer's cloud client (the program reads its addresses once; the journeys of one process
    // each have their site).
    zsdk::cloud::CloudSettings settings;
    if (zsim::Service* cloud = m_site->site().service("cloud")) {
        const nlohmann::json state = cloud->stateJson();
        settings.cloudLoginBaseUrl = state.value("accountBaseUrl", std::string());
        settings.deviceManagementBaseUrl = state.value("deviceManagementBaseUrl", std::string());
        settings.firmwareInfoUrl = state.value("firmwareInfoUrl", std::string());
    } else {
        settings.cloudLoginBaseUrl = m_closed.url();
        settings.deviceManagementBaseUrl = m_closed.url();
        settings.firmwareInfoUrl = m_closed.url("/api/firmwares/public/info/latest");
    }
    // The settings are captured by value because the factory outlives this constructor and is
    // called when a client is wanted.
    zsdk::setCloudClientFactory(
        [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
}

Journey::~Journey()
{
    // The client shuts down while the journey's addresses and folders are still in force;
    // restoring them first would let its last steps see the user's own.
    if (m_session)
        stop();
    zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
    // Backwards, so that a variable set twice ends at its first saved value: with A replaced by B
    // and then by C, the entries A and B are restored as B, then A.
    for (auto it = m_savedEnvironment.rbegin(); it != m_savedEnvironment.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void Journey::setEnvironment(const char* name, const std::string& value)
{
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. An unset variable is kept as nullopt, apart from one set to an empty text, so the
    // destructor can unset it again.
    const char* previous = std::getenv(name);
    m_savedEnvironment.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    setenv(name, value.c_str(), 1);
}

bool Journey::start()
{
    // From its start-up on, the client calls the layer off this thread only.
    GuiThreadLayerCalls::watch();
    m_session = std::make_unique<ClientSession>(1, programArguments);
    m_exitRequested = false;
    // The cast gives null when the session made no window or a root object of another type;
    // start() then returns false, and the session stays for stop() or the destructor to end.
    m_window = qobject_cast<QQuickWindow*>(m_session->begin());
    if (QQmlApplicationEngine* engine = m_session->engine()) {
        QObject::connect(engine, &QQmlEngine::exit, [this](int) { m_exitRequested = true; });
        QObject::connect(engine, &QQmlEngine::quit, [this] { m_exitRequested = true; });
    }
    if (!m_window)
        return false;
    m_window->requestActivate();
    // A window that was made is not yet on screen; mouse events and picture grabs need it exposed.
    return waitFor([this] { return m_window->isExposed(); }, "the main window is shown");
}

void Journey::stop()
{
    if (!m_session)
        return;
    // closeApplication is a function of the window's QML, so it is called by name and takes its
    // argument as a QVariant.
    if (m_window)
        QMetaObject::invokeMethod(m_window, "closeApplication", Q_ARG(QVariant, 0));
    // Lets what the close has queued run while the session still exists.
    QCoreApplication::processEvents();
    m_session->end(0);
    m_session.reset();
    m_window = nullptr;
    // Checked after the session is gone, so that layer calls made during the shutdown count too;
    // unwatch comes last for the same reason.
    EXPECT_EQ(GuiThreadLayerCalls::describe(), "none") << "the layer calls the client made on the GUI thread";
    GuiThreadLayerCalls::unwatch();
}

QQuickWindow* Journey::window() const
{
    return m_window;
}

// Null without a running session, and also when the property is missing or holds no QObject, so
// callers need one check for these cases.
QObject* Journey::contextObject(const char* name) const
{
    if (!m_session || !m_session->engine())
        return nullptr;
    return m_session->engine()->rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject*>();
}

QAbstractItemModel* Journey::model(const char* contextName) const
{
    return qobject_cast<QAbstractItemModel*>(contextObject(contextName));
}

QQuickItem* Journey::findIn(QQuickItem* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    // A hidden item of the right name does not end the search: its children and the rest of the
    // tree are still tried. Several pages may therefore share an objectName as long as one of them
    // shows.
    if (root->objectName() == objectName && visibleInScene(root))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findIn(child, objectName))
            return found;
    }
    return nullptr;
}

QQuickItem* Journey::findIn(QQuickWindow* window, const QString& objectName)
{
    return window ? findIn(window->contentItem(), objectName) : nullptr;
}

QQuickItem* Journey::find(const QString& objectName) const
{
    if (QQuickItem* found = findIn(m_window.data(), objectName))
        return found;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        // The main window was searched above, so it is left out here. Hidden top-level windows are
        // skipped as a whole.
        if (quick && quick != m_window && quick->isVisible()) {
            if (QQuickItem* found = findIn(quick, objectName))
                return found;
        }
    }
    return nullptr;
}

QQuickWindow* Journey::topLevel(const QString& objectName)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->objectName() == objectName && quick->isVisible())
            return quick;
    }
    return nullptr;
}

QQuickWindow* Journey::waitWindow(const QString& objectName, int timeoutMs)
{
    QQuickWindow* found = nullptr;
    // Visible is what the client asked for, exposed is what the window system granted; input and
    // grabs need the latter, so both are awaited.
    waitFor([&] { return (found = topLevel(objectName)) && found->isExposed(); },
            "window " + objectName.toStdString() + " is shown", timeoutMs);
    return found;
}

void Journey::save(QQuickWindow* window, const QString& name)
{
    QDir().mkpath(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR));
    window->grabWindow().save(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/") + name);
}

QQuickItem* Journey::item(const QString& objectName, int timeoutMs)
{
    QQuickItem* found = nullptr;
    // The lookup is repeated in full at each poll, so an item that is created, shown or replaced
    // during the wait is picked up. On a time-out the test has already been marked as failed and
    // the result is null.
    waitFor([&] { return (found = find(objectName)) != nullptr; }, "item " + objectName.toStdString(),
            timeoutMs);
    return found;
}

QQuickItem* Journey::itemIn(QQuickWindow* window, const QString& objectName, int timeoutMs)
{
    QQuickItem* found = nullptr;
    waitFor([&] { return (found = findIn(window, objectName)) != nullptr; },
            "item " + objectName.toStdString() + " in its window", timeoutMs);
    return found;
}

bool Journey::clickIn(QQuickWindow* window, const QString& objectName)
{
    QQuickItem* target = itemIn(window, objectName);
    if (!target)
        return false;
    click(target);
    return true;
}

void Journey::click(QQuickItem* target, Qt::MouseButton button)
{
    // An item outside a window has none to send events to, so the main window stands in. Scene
    // coordinates equal window coordinates, which is what QTest expects.
    QQuickWindow* window = target->window() ? target->window() : m_window.data();
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    // The pointer moves there first, so that hover handling has happened before the press, as with
    // a real mouse.
    QTest::mouseMove(window, centre.toPoint());
    QTest::mouseClick(window, button, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
}

bool Journey::click(const QString& objectName, Qt::MouseButton button)
{
    QQuickItem* target = item(objectName);
    if (!target)
        return false;
    // An item inside a clipping parent that is still growing (a menu that opens) shows only part of
    // itself: its centre may still lie under whatever the parent covers.
    if (!waitFor([&] { return centreShown(target); }, "the centre of " + objectName.toStdString() + " shows"))
        return false;
    click(target, button);
    return true;
}

bool Journey::typeInto(const QString& objectName, const QString& text)
{
    QQuickItem* field = item(objectName);
    if (!field)
        return false;
    // The left part of the field holds the text input (the right end may hold an image button). A
    // panel that opens moves its fields: the click waits until the field shows and stands still over
    // the frames its window draws, and the keys wait until the click gave the field the focus.
    const auto inputPoint = [field] {
        // Evaluated when called, not here, so the click uses the position after the field came to
        // rest. For a field 200 wide the point lies 80 from its left edge.
        return field->mapToScene(QPointF(field->width() * 0.4, field->height() / 2));
    };
    if (!waitSettled(field, "the field " + objectName.toStdString() + " stays in place"))
        return false;
    QQuickWindow* window = field->window() ? field->window() : m_window.data();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, inputPoint().toPoint());
    if (!waitFor(
            [&] {
                // The focus may sit on the field itself or on a text input inside it, so a
                // descendant counts as well.
                QQuickItem* focus = window->activeFocusItem();
                return focus && (focus == field || field->isAncestorOf(focus));
            },
            "the field " + objectName.toStdString() + " has the focus"))
        return false;
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    // toLatin1 turns a character outside Latin-1 into 0, so the text must stay within that set.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
    QCoreApplication::processEvents();
    return true;
}

void Journey::key(int keyCode, Qt::KeyboardModifiers modifiers)
{
    key(m_window.data(), keyCode, modifiers);
}

void Journey::key(QQuickWindow* window, int keyCode, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window, static_cast<Qt::Key>(keyCode), modifiers);
    QCoreApplication::processEvents();
}

bool Journey::closeAssistant()
{
    // The window asks for the assistant on the event loop's next turn after it was made (and loads it
    // at once then), unless its settings say no or an offer is up by then: after that turn, the
    // assistant is there or does not come.
    QCoreApplication::processEvents();
    if (!find(QStringLiteral("pageAdd")))
        return true;
    // The assistant opens with an animation: a click while it moves can miss its button.
    QQuickItem* close = item(QStringLiteral("closeWizardButton"));
    // item() may have timed out with null; waitSettled reports that and returns false, so click is
    // not reached with a null pointer.
    if (!waitSettled(close, "the assistant's close button stands still"))
        return false;
    click(close);
    return waitFor([this] { return !find(QStringLiteral("pageAdd")); }, "the assistant closes");
}

// The condition is tried before the clock, so one that already holds returns at once, and it is
// tried at least once even with a time-out of 0. It runs repeatedly and must allow for that.
// ADD_FAILURE does not leave the test, so the caller has to act on the false.
bool Journey::waitFor(const std::function<bool()>& condition, const std::string& step, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            const QString picture = savePicture(step);
            ADD_FAILURE() << "step failed: " << step << " (picture: " << picture.toStdString() << ")";
            return false;
        }
        // qWait handles events while it waits; a plain sleep would freeze the client, which runs
        // on this thread, and the condition could never come true.
        QTest::qWait(20);
    }
    return true;
}

bool Journey::waitSettled(QQuickItem* item, const std::string& step, int timeoutMs)
{
    if (!item) {
        ADD_FAILURE() << "step failed: " << step << " (no item)";
        return false;
    }
    // The wait handles events, and those may delete the item; the guarded pointer then turns null
    // and the condition stays false until the time-out.
    QPointer<QQuickItem> watched(item);
    QQuickWindow* window = item->window() ? item->window() : m_window.data();
    // Counted on this thread: the threaded render loop reports its frames from its own.
    QObject counter;
    int frames = 0;
    // The counter object is the connection's context: it lives on this thread, so frames reported
    // by the render thread arrive queued here, and its end on return cuts the connection before a
    // later frame could write to the local count.
    QObject::connect(window, &QQuickWindow::frameSwapped, &counter, [&frames] { ++frames; });
    // Needs a living item, which the wait checks before each call. The opacities are multiplied up
    // to the root, so a fading parent counts as a change although the item's own value stands
    // still.
    const auto look = [&watched] {
        qreal opacity = 1;
        for (QQuickItem* walk = watched.data(); walk; walk = walk->parentItem())
            opacity *= walk->opacity();
        const QRectF area = watched->mapRectToScene(QRectF(0, 0, watched->width(), watched->height()));
        return std::make_tuple(area, opacity, visibleInScene(watched) && centreShown(watched));
    };
    auto last = look();
    int framesAtLast = frames;
    int stillFrames = 0;
    return waitFor(
        [&] {
            if (!watched)
                return false;
            // A scene with nothing running draws no frame by itself: one is asked for.
            if (frames == framesAtLast) {
                window->update();
                return false;
            }
            const auto now = look();
            // Adds the frames drawn since the last look while nothing changed, and starts over at
            // 0 otherwise. With equal looks at frames 3, 4 and 5 the count goes 1, 2 and the wait
            // ends; two frames between two polls count as two.
            stillFrames = now == last ? stillFrames + (frames - framesAtLast) : 0;
            last = now;
            framesAtLast = frames;
            // Standing still is not enough: an item that is hidden or clipped at its centre is at
            // rest too, but cannot be clicked.
            return std::get<2>(now) && stillFrames >= 2;
        },
        step, timeoutMs);
}

QString Journey::savePicture(const std::string& step) const
{
    if (!m_window)
        return {};
    QDir().mkpath(QStringLiteral(ZENTRAVO_ARTIFACTS_DIR));
    QString slug = QString::fromStdString(step);
    // Runs of other characters become one dash, which keeps the step usable as a file name: "the
    // main window is shown" gives "the-main-window-is-shown". Steps that agree in their first 60
    // characters share a file within a journey, and the later picture replaces the earlier.
    slug.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path = QStringLiteral(ZENTRAVO_ARTIFACTS_DIR "/e2e-%1-%2.png")
                             .arg(QString::fromStdString(m_name), slug.left(60));
    m_window->grabWindow().save(path);
    return path;
}

int distinctColours(QQuickWindow* window, const QRectF& sceneArea)
{
    const QImage picture = window->grabWindow();
    // The grab is in device pixels and the area in window units. A window 800 wide grabbed at 1600
    // gives 2, so an area at (10, 20) of 100 x 50 is read at (20, 40) as 200 x 100. The lower
    // bound of 1 avoids a division by zero.
    const qreal scale = picture.width() / qMax<qreal>(1, window->width());
    const QRect area =
        QRectF(sceneArea.topLeft() * scale, sceneArea.size() * scale).toRect() & picture.rect();
    QSet<QRgb> colours;
    // Every second pixel both ways, a quarter of the area, is enough to tell a drawn panel from an
    // empty one. bottom() and right() are inclusive in QRect, and an area outside the picture
    // gives no turn and a count of 0.
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size();
}

bool accessibleAction(QQuickItem* item, const QString& action)
{
    QAccessibleInterface* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    // True tells that the item offers the action and was asked to run it, not that the action had
    // an effect; callers check the outcome themselves.
    actions->doAction(action);
    return true;
}

QAccessible::State accessibleState(QQuickItem* item)
{
    QAccessibleInterface* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    // Without an accessible node the state has none of its flags set, the same as for a node that
    // reports nothing.
    return node ? node->state() : QAccessible::State();
}

QList<QAccessibleInterface*> accessibleNodes(QAccessibleInterface* root)
{
    QList<QAccessibleInterface*> nodes;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        // Leaving here drops the whole subtree, so a visible node below an invisible one is not
        // listed. The depth limit ends the recursion in a tree that leads back into itself.
        if (!node || !node->isValid() || depth > 80 || node->state().invisible)
            return;
        nodes << node;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(root, 0);
    return nodes;
}

} // namespace e2e
