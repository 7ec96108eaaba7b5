// Qt Quick tests of the main window: the real MainController, its signals and the documents
// compiled into the program.
#include "MainController.h"
#include "SmartWizardDeviceModel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QThread>
#include <QtQuickTest>

namespace {

// Emits the popup signals of MainController with their C++ types, as the subsystems do.
class PopupEmitter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void message(const QString& text) { emit MainController::instance()->showMessage(text); }
    Q_INVOKABLE void messageWithContext(const QString& text, int id, const QVariant& data)
    {
        emit MainController::instance()->showMessage(text, context(id, data));
    }
    Q_INVOKABLE void choice(const QString& text, int id, const QVariant& data, const QVariantList& choices)
    {
        QVariantList list;
        for (const QVariant& entry : choices) {
            const QVariantMap map = entry.toMap();
            list << QVariant::fromValue(
                Dialog::Choice(static_cast<Dialog::ChoiceId::Enum>(map.value("id").toInt()),
                               map.value("color").toString(), map.value("cancel").toBool()));
        }
        emit MainController::instance()->showChoice(text, context(id, data), list);
    }
    Q_INVOKABLE void dialog(const QUrl& source, int id)
    {
        emit MainController::instance()->showDialog(source, context(id, {}));
    }
    Q_INVOKABLE void waitShort(const QString& text, int id)
    {
        emit MainController::instance()->showWait(text, context(id, {}));
    }
    Q_INVOKABLE void waitCancelable(const QString& text, int id)
    {
        emit MainController::instance()->showWait(text, context(id, {}), QStringLiteral("red"), true);
    }
    Q_INVOKABLE void uncanceledWait(const QString& text)
    {
        emit MainController::instance()->showUncanceledWait(text);
    }
    Q_INVOKABLE void closeWait() { emit MainController::instance()->closeWait(); }
    Q_INVOKABLE void setWaitMessage(const QString& text)
    {
        emit MainController::instance()->setWaitMessage(text);
    }
    // The waits of named owners, as the connection, an export and the device settings ask them.
    // Emitted by name: a window whose signals carry no owner leaves them unanswered.
    Q_INVOKABLE void ownedWait(const QString& text, const QString& owner)
    {
        QMetaObject::invokeMethod(MainController::instance(), "showWait", Q_ARG(QString, text),
                                  Q_ARG(Dialog::Context, context(0, {})), Q_ARG(QString, QString()),
                                  Q_ARG(bool, false), Q_ARG(QString, owner));
    }
    Q_INVOKABLE void ownedUncanceledWait(const QString& text, const QString& owner)
    {
        QMetaObject::invokeMethod(MainController::instance(), "showUncanceledWait", Q_ARG(QString, text),
                                  Q_ARG(QString, QString()), Q_ARG(QString, owner));
    }
    Q_INVOKABLE void closeOwnedWait(const QString& owner)
    {
        QMetaObject::invokeMethod(MainController::instance(), "closeWait", Q_ARG(QString, owner));
    }
    Q_INVOKABLE void setOwnedWaitMessage(const QString& text, const QString& owner)
    {
        QMetaObject::invokeMethod(MainController::instance(), "setWaitMessage", Q_ARG(QString, text),
                                  Q_ARG(QString, owner));
    }
    // The way a worker thread reports: the signal crosses to the GUI thread queued.
    Q_INVOKABLE void messageFromThread(const QString& text)
    {
        QThread* thread = QThread::create([text] { emit MainController::instance()->showMessage(text); });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    // The window as it is drawn, kept as a build artifact to look at.
    Q_INVOKABLE bool saveWindow(QObject* window, const QString& path)
    {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        return quickWindow && quickWindow->grabWindow().save(path);
    }
    // The texts of the QR codes in a saved picture, as a phone's reader finds them (zbarimg, one a
    // line); empty when there is none or no reader is installed.
    Q_INVOKABLE QStringList decodeQrCodes(const QString& path)
    {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        if (!zbar.waitForFinished(10000))
            return {};
        return QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static Dialog::Context context(int id, const QVariant& data)
    {
        return Dialog::Context(static_cast<Dialog::ContextId::Enum>(id), data);
    }
};

// The wizard's status sets as its device model decides them, for the tests' stand-ins of the wizard's
// controller: a change of the sets reaches the tests instead of a copy of them.
class WizardStatusSets : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE bool settled(int status) const { return SmartWizardDeviceModel::isSettledStatus(status); }
    Q_INVOKABLE bool error(int status) const { return SmartWizardDeviceModel::isErrorStatus(status); }
    Q_INVOKABLE bool passing(int status) const { return SmartWizardDeviceModel::isPassingStatus(status); }
    Q_INVOKABLE bool notSupported(int status) const
    {
        return status == SmartWizardDeviceModel::NOT_SUPPORTED;
    }
};

// A small tree of folders and recorders for the tree view.
QStandardItemModel* sampleTree(QObject* parent)
{
    auto* model = new QStandardItemModel(parent);
    for (const QString& folder : {QStringLiteral("Home"), QStringLiteral("Office")}) {
        auto* item = new QStandardItem(folder);
        item->appendRow(new QStandardItem(folder + QStringLiteral(" recorder")));
        item->appendRow(new QStandardItem(folder + QStringLiteral(" camera")));
        model->appendRow(item);
    }
    return model;
}

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        static QTranslator english;
        english.load(QStringLiteral(ZENTRAVO_BINARY_DIR "/bin/Zentravo_lang/lang_en.qm"));
        QCoreApplication::installTranslator(&english);
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        MainController* root = MainController::instance();
        root->setEngine(engine);
        root->createApplicationDataDir();
        root->registerQmlTypes();
        root->populateAppLanguageModel();
        engine->rootContext()->setContextProperty(QStringLiteral("popupEmitter"), new PopupEmitter(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("wizardStatusSets"),
                                                  new WizardStatusSets(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("screenshotPath"),
            QStringLiteral(ZENTRAVO_BINARY_DIR "/artifacts/main-window.png"));
        engine->rootContext()->setContextProperty(QStringLiteral("treeModel"), sampleTree(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("artifactsDir"),
                                                  QStringLiteral(ZENTRAVO_BINARY_DIR "/artifacts"));
    }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(zentravo_qml, Setup)

#include "QmlTestMain.moc"
