// The journeys run in one GUI process: the application object and the root controller live as
// long as the program does, as in the client itself.
#include "ClientSession.h"
#include "MainController.h"

#include <QAccessible>
#include <QApplication>
#include <QTranslator>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    char program[] = "zentravo";
    char* arguments[] = {program, nullptr};
    MainController::instance()->parseCommandLine(1, arguments);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    int appArgc = 1;
    QApplication app(appArgc, arguments);
    ClientSession::prepareApplication(app);
    // The program finds its translations beside itself; this test runs from another folder.
    QTranslator english;
    english.load(QStringLiteral(ZENTRAVO_BINARY_DIR "/bin/Zentravo_lang/lang_en.qm"));
    QCoreApplication::installTranslator(&english);
    // Assistive technology sees the items only while accessibility is active.
    QAccessible::setActive(true);
    return RUN_ALL_TESTS();
}
