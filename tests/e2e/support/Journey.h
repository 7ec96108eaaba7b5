#pragma once
// The journey harness: a simulated site started in-process, the client built as the program
// builds it (ClientSession), the real main.qml, and QTest mouse and key events on the items
// found by their objectName. Every step waits on state; a step that fails saves the window's
// picture in build/artifacts.

#include "ClientSession.h"
#include "ClosedPort.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractItemModel;

namespace zsim::testing {
class RunningSite;
}

namespace e2e {

class Journey
{
public:
    // Starts the site of the document (its devices moved to random loopback addresses) and
    // points the client's LAN search at its discovery service, its cloud functions at its cloud
    // services and its update check at its update server, each service the site lacks at a closed
    // port of the journey's own; the client's data lives in a folder of its own.
    explicit Journey(const nlohmann::json& siteDocument, std::string name);
    ~Journey();

    zsim::testing::RunningSite& site() { return *m_site; }

    // A cycle of the client: start loads main.qml; stop closes the window as the user does
    // (closeApplication) and runs the shutdown.
    bool start();
    void stop();

    QQuickWindow* window() const;
    QObject* contextObject(const char* name) const;
    QAbstractItemModel* model(const char* contextName) const;

    // The visible item of that objectName (the first found, depth first, in the main window and
    // then in the client's other windows); waits for it.
    QQuickItem* item(const QString& objectName, int timeoutMs = 5000);
    QQuickItem* find(const QString& objectName) const;
    // The visible item of that objectName in that window; waits for it.
    QQuickItem* itemIn(QQuickWindow* window, const QString& objectName, int timeoutMs = 10000);
    static QQuickItem* findIn(QQuickItem* root, const QString& objectName);
    static QQuickItem* findIn(QQuickWindow* window, const QString& objectName);

    // The client's other top-level windows (the video windows, the setup wizard, previews).
    static QQuickWindow* topLevel(const QString& objectName);
    // Waits until the window of that objectName is shown.
    QQuickWindow* waitWindow(const QString& objectName, int timeoutMs = 15000);
    // Saves the window's picture in build/artifacts under that name.
    static void save(QQuickWindow* window, const QString& name);

    // Mouse and keys go to the window that shows the item.
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    bool click(const QString& objectName, Qt::MouseButton button = Qt::LeftButton);
    bool clickIn(QQuickWindow* window, const QString& objectName);
    // Replaces the text of a field: a click into it, select all, then the keys.
    bool typeInto(const QString& objectName, const QString& text);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void key(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Closes the add assistant that the client opens by itself at start while its settings ask for
    // it (on the event loop's turn after the window is made), and waits until it is gone.
    bool closeAssistant();
    // Waits until the condition holds; on time-out, saves the picture and reports the step.
    bool waitFor(const std::function<bool()>& condition, const std::string& step, int timeoutMs = 10000);
    // Waits until the item shows and nothing moves it any more: its place, size and opacity stay
    // the same over two frames its window draws (a running animation advances at every frame).
    bool waitSettled(QQuickItem* item, const std::string& step, int timeoutMs = 10000);
    QString savePicture(const std::string& step) const;

    QString dataDir() const { return m_data.path(); }
    // Whether the running client asked the event loop to end (Qt.exit or Qt.quit in its QML), as
    // the program would have ended there; the journeys have no running loop to end.
    bool exitRequested() const { return m_exitRequested; }

private:
    // Sets a variable of the process's environment for this journey; the destructor puts back what
    // it was, so the next journey's site keeps its media cache in the user's cache and no journey
    // writes into an earlier journey's (removed) data folder.
    void setEnvironment(const char* name, const std::string& value);

    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnvironment;
    std::string m_name;
    testsupport::ClosedPort m_closed;
    QTemporaryDir m_data;
    std::unique_ptr<zsim::testing::RunningSite> m_site;
    std::unique_ptr<ClientSession> m_session;
    QPointer<QQuickWindow> m_window;
    bool m_exitRequested = false;
};

// A lookup that may run before the item is made (a page still loading): null is "not yet".
inline bool shownEnabled(const QQuickItem* item)
{
    return item && item->isEnabled();
}

// The number of distinct colours in an area of the window's picture: a drawn panel has many,
// an empty or single-colour area few.
int distinctColours(QQuickWindow* window, const QRectF& sceneArea);

// What assistive technology does and sees: the item's accessible action of that name (for example
// QAccessibleActionInterface::toggleAction()), as a screen reader runs it; false when the item has
// no such action. Its accessible state.
bool accessibleAction(QQuickItem* item, const QString& action);
QAccessible::State accessibleState(QQuickItem* item);
// Every accessible node of the tree below `root` that is not invisible, depth first.
QList<QAccessibleInterface*> accessibleNodes(QAccessibleInterface* root);

} // namespace e2e
