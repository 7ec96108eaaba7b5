#pragma once

#include <QMetaType>
#include <QString>

// One device found by the wizard's LAN search. The unit of work of the whole wizard: tasks take a
// copy, change it and hand it back by value, so it stays a plain value type.
struct SmartWizardDeviceModelItem
{
    bool checked = false;
    int deviceType = 0; // 1 recorder, 2 IP camera; 5 is treated like 1 by selection and filter
    bool dhcp = false;
    QString ip;
    QString mac; // the row's key, compared ignoring case
    QString netmask;
    QString gateway;
    QString dns1;
    QString dns2;
    int status = 0; // a SmartWizardDeviceModel::SmartWizardDeviceStatusCode
    int port = 0;
    int protocol = 1;
    QString login;
    QString password;
    QString firmware;
    bool busy = true; // kept consistent with status by the model
};

Q_DECLARE_METATYPE(SmartWizardDeviceModelItem)
