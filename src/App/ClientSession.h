#pragma once

#include <QObject>
#include <memory>

class QApplication;
class QQmlApplicationEngine;

// One cycle of the client's restart loop: the root's start-up, a QML engine with every type and
// context object registered, the main window loaded; and its end: the engine goes first, then the
// orderly shutdown. The program and the journey tests build the client through this one class.
class ClientSession
{
public:
    ClientSession(int argc, char** argv);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Process-wide settings of the application object, once after it exists.
    static void prepareApplication(QApplication& app);

    // Starts a cycle; answers the main window, or null when main.qml gave no root object.
    QObject* begin();
    // Ends the cycle with the event loop's result; safe to call once after begin.
    void end(int result);

    QQmlApplicationEngine* engine() const { return m_engine.get(); }
    QObject* mainWindow() const;

private:
    int m_argc;
    char** m_argv;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};
