/*
 * Starts the application and runs client sessions one after another on a single QApplication until
 * one ends with a code other than -100.
 */
#include "ClientSession.h"
#include "MainController.h"

#include <QApplication>
#include <QDebug>
#include <memory>

int main(int argc, char** argv)
{
    MainController* root = MainController::instance();
    root->parseCommandLine(argc, argv);
    // Qt reads this attribute while the application object is built, so it must be set before
    // that.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto app = std::make_unique<QApplication>(argc, argv);
    ClientSession::prepareApplication(*app);
    int res = 0;

    for (;;) {
        ClientSession session(argc, argv);
        QObject* window = session.begin();
        if (!window) {
            res = -1;
            session.end(res);
            app.reset();
            return -1;
        }
        root->armTestExit(window);
        res = app->exec();
        qDebug() << "app.exec() finished";
        session.end(res);
        // -100 asks for a new session: the loop destroys this one and begins another with the same
        // application object.
        if (res != -100)
            break;
    }

    qDebug() << "res " << res;
    app.reset();
    return res;
}
