#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

// The values that travel with the popups of the main window.
namespace Dialog {

// Who opened a wait of the wait layer. The layer shows while any wait is open, and a close ends only
// its owner's wait. The main window's own device connection waits as "connection".
namespace WaitOwner {
inline QString settings()
{
    return QStringLiteral("settings");
}
inline QString wizard()
{
    return QStringLiteral("wizard");
}
inline QString videoExport()
{
    return QStringLiteral("export");
}
} // namespace WaitOwner

// The operation a popup belongs to.
class ContextId
{
    Q_GADGET
public:
    enum Enum : qint32
    {
        Undefined = 0,
        DeviceTree_DeleteItem = 1,
        ChangeIP = 2,
        Settings_Restart = 3,
        Downloading = 4,
        UpdateApp = 5,
        // The settings pages' confirmations.
        Settings_Reboot = 6,
        Settings_Reset = 7,
        Settings_FormatStorage = 8
    };
    Q_ENUM(Enum)
};

// One button of a popup.
class ChoiceId
{
    Q_GADGET
public:
    enum Enum
    {
        Undefined = 0,
        Ok = 1,
        Cancel = 2,
        Yes = 3,
        No = 4,
        Delete = 5
    };
    Q_ENUM(Enum)
};

// What the asking side gets back with the answer.
class Context
{
    Q_GADGET
    Q_PROPERTY(Dialog::ContextId::Enum id MEMBER id)
    Q_PROPERTY(QVariant data MEMBER data)

public:
    Context() = default;
    Context(ContextId::Enum contextId, QVariant contextData = {})
        : id(contextId), data(std::move(contextData))
    {}

    ContextId::Enum id = ContextId::Undefined;
    QVariant data;
};

// A button: "green" or "red" colour it; `cancel` makes it the answer of the close button and Escape.
class Choice
{
    Q_GADGET
    Q_PROPERTY(Dialog::ChoiceId::Enum id MEMBER id)
    Q_PROPERTY(QString color MEMBER color)
    Q_PROPERTY(bool cancel MEMBER cancel)

public:
    Choice() = default;
    Choice(ChoiceId::Enum choiceId, QString choiceColor = {}, bool isCancel = false)
        : id(choiceId), color(std::move(choiceColor)), cancel(isCancel)
    {}

    ChoiceId::Enum id = ChoiceId::Undefined;
    QString color;
    bool cancel = false;
};

} // namespace Dialog

// The pages of the main window's page stack and of the settings menu.
class PageId
{
    Q_GADGET
public:
    enum Enum
    {
        Empty = 0,
        Video = 1,
        Identification = 2,
        CloudInformation = 3,
        Maintenance = 4,
        NetworkSettings = 5,
        Service = 6,
        ChangePassword = 7,
        USER_DATABASE = 8,
        USER_REPORT = 9,
        USER_ATTENDACE = 10,
        WIFI_SETTINGS = 11,
        TIME_SETTINGS = 12,
        StorageManagement = 13,
        VideoOverlay = 14,
        DIGITAL_CHANNEL = 15,
        EDIT_DIGITAL_CHANNEL = 16,
        RecordSettings = 17,
        OperatingMode = 18,
        AlarmMotion = 19
    };
    Q_ENUM(Enum)
};

Q_DECLARE_METATYPE(Dialog::Context)
Q_DECLARE_METATYPE(Dialog::Choice)
