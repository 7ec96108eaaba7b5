/*
 * Copies a wizard row's address, port, credentials and protocol into the two records used to reach
 * its device, so logins and previews work from the same row data.
 */
#include "SmartWizardRowLogin.h"

#include "LoginRecord.h"

ZSDK_LoginInfo rowLoginRecord(const SmartWizardDeviceModelItem& row)
{
    return DeviceTasks::loginRecord({row.protocol, row.ip, row.port, row.login, row.password});
}

ConnectionInfo rowPreviewConnection(const SmartWizardDeviceModelItem& row, int channel)
{
    ConnectionInfo info;
    info.address = row.ip;
    info.mediaPort = row.port;
    info.login = row.login;
    info.password = row.password;
    info.udid = row.protocol;
    info.connectionType = 1;
    info.channel = channel;
    return info;
}
