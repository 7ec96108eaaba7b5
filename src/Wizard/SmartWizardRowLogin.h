#pragma once

// How the wizard reaches the device of a row: the login record of its tasks, the connection of its
// previews.

#include "ConnectionInfo.h"
#include "SmartWizardDeviceModelItem.h"

#include <zsdk/types.h>

// The login record of a wizard row: its protocol, "ip:port" (always with the port, the one the
// search found), its user name and password. Every login of the wizard to a row's device starts
// from it, through the device-task floor's record builder.
ZSDK_LoginInfo rowLoginRecord(const SmartWizardDeviceModelItem& row);

// The connection of a preview to channel `channel` of a row's device: its address and media port,
// user name, password and protocol, reached by its address (not by its MAC).
ConnectionInfo rowPreviewConnection(const SmartWizardDeviceModelItem& row, int channel);
