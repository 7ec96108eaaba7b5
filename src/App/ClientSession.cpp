/*
 * Runs one cycle of the client around the MainController singleton. Starting initialises that
 * root, builds a QML engine, hands it over, registers the types and loads the main window; ending
 * takes the engine away before the root shuts down. The engine pointer doubles as the mark of a
 * running cycle.
 */
#include "ClientSession.h"

#include "AccessibleItems.h"
#include "MainController.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace {

// The program's font; the first family it registers becomes the application font.
void applyApplicationFont()
{
    // A font that fails to load gives id -1, whose family list is empty, so the present font
    // stays.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/res/fonts/OpenSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return;
    QFont font = QGuiApplication::font();
    font.setFamily(families.first());
    QGuiApplication::setFont(font);
}

} // namespace

ClientSession::ClientSession(int argc, char** argv) : m_argc(argc), m_argv(argv) {}

ClientSession::~ClientSession()
{
    // end() resets the engine, so a cycle already ended is not shut down twice.
    if (m_engine)
        end(0);
}

void ClientSession::prepareApplication(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    AccessibleItems::install();
}

QObject* ClientSession::begin()
{
    MainController* root = MainController::instance();
    // Creates the controllers that registerQmlTypes() publishes to QML, so it must come first.
    root->init();
    for (int i = 0; i < m_argc; ++i)
        qDebug() << "argv " << m_argv[i];
    applyApplicationFont();

    m_engine = std::make_unique<QQmlApplicationEngine>();
    root->setEngine(m_engine.get());
    root->registerQmlTypes();
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    root->setMainWindowLoaded(mainWindow() != nullptr);
    return mainWindow();
}

QObject* ClientSession::mainWindow() const
{
    if (!m_engine || m_engine->rootObjects().isEmpty())
        return nullptr;
    return m_engine->rootObjects().first();
}

void ClientSession::end(int result)
{
    // The engine goes first, so no binding sees the shutdown.
    MainController::instance()->setMainWindowLoaded(false);
    m_engine.reset();
    MainController::instance()->setEngine(nullptr);
    MainController::instance()->shutdownGuard(result);
}
