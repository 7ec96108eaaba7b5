/*
 * Puts a new settings tree in place of the old one and makes the tree model known to QML. The
 * manager and the model share ownership of the same root, so both references change together, and
 * on destruction the model lets go first.
 */
#include "SettingsManager.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>

SettingsManager::SettingsManager(QObject* parent) : QObject(parent) {}

SettingsManager::~SettingsManager()
{
    m_model.setRoot(nullptr);
    if (m_root)
        m_root->clearChildren();
    m_root.reset();
}

bool SettingsManager::loadSettings(std::shared_ptr<SettingsRoot> root)
{
    qDebug() << "!-----------------------loadSettings";
    m_model.beginReplace();
    // Runs inside the reset because view indexes hold raw node pointers that die with the old
    // tree. The new root must be a different object from the held one, which is emptied here.
    if (m_model.root())
        m_model.root()->clearChildren();
    m_root = root;
    m_model.setRoot(std::move(root));
    m_model.endReplace();
    qDebug() << "!-----------------------model resetting";
    return true;
}

void SettingsManager::registerQml(QQmlEngine* engine)
{
    qRegisterMetaType<SettingsType::Enum>();
    qmlRegisterUncreatableMetaObject(
        SettingsType::staticMetaObject, "ZSDKDeviceSettings", 1, 0, "SettingsType",
        QStringLiteral("Cannot create an instance of ZSDKDeviceSettings.SettingsType"));
    qRegisterMetaType<SettingsMenuItem>();
    qRegisterMetaType<SettingsSection>();
    qRegisterMetaType<SettingsItem>();
    if (engine)
        engine->rootContext()->setContextProperty(QStringLiteral("settingsTreeModel"), &m_model);
}
