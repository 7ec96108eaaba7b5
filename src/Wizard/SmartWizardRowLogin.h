#pragma once

#include "SmartWizardDeviceModelItem.h"

#include <zsdk/types.h>

// The login record of a wizard row: its protocol, "ip:port" (always with the port, the one the
// search found), its user name and password. Every login of the wizard to a row's device starts
// from it, through the device-task floor's record builder.
ZSDK_LoginInfo rowLoginRecord(const SmartWizardDeviceModelItem& row);
