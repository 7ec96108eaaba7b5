#include "MainController.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <memory>

namespace {

// The program's font; the first family it registers becomes the application font.
void applyApplicationFont(QApplication& app)
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/res/fonts/OpenSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return;
    QFont font = app.font();
    font.setFamily(families.first());
    app.setFont(font);
}

} // namespace

int main(int argc, char** argv)
{
    MainController* root = MainController::instance();
    root->parseCommandLine(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto app = std::make_unique<QApplication>(argc, argv);
    app->setQuitOnLastWindowClosed(false);
    int res = 0;

    for (;;) {
        root->init();
        for (int i = 0; i < argc; ++i)
            qDebug() << "argv " << argv[i];
        applyApplicationFont(*app);

        auto engine = std::make_unique<QQmlApplicationEngine>();
        root->setEngine(engine.get());
        root->registerQmlTypes();
        engine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
        if (engine->rootObjects().isEmpty()) {
            res = -1;
            engine.reset();
            root->setEngine(nullptr);
            root->shutdownGuard(res);
            app.reset();
            return -1;
        }
        root->armTestExit(engine->rootObjects().first());
        res = app->exec();
        qDebug() << "app.exec() finished";
        // The engine goes first, so no binding sees the shutdown.
        engine.reset();
        root->setEngine(nullptr);
        root->shutdownGuard(res);
        if (res != -100)
            break;
    }

    qDebug() << "res " << res;
    app.reset();
    return res;
}
