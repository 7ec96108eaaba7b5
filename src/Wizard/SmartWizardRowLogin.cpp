#include "SmartWizardRowLogin.h"

#include "LoginRecord.h"

ZSDK_LoginInfo rowLoginRecord(const SmartWizardDeviceModelItem& row)
{
    return DeviceTasks::loginRecord({row.protocol, row.ip, row.port, row.login, row.password});
}
