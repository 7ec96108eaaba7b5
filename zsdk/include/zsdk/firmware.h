// Firmware: newest version, package upload and its course.
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"
#include "zsdk/types.h"

#include <cstdint>
#include <string>

// States of a firmware upgrade reported to the state callback.
enum ZSDK_FirmwareStates : int32_t
{
    UPLOADING = 2,     // progress: percentage sent
    UPGRADING = 3,     // progress: the device's percentage
    UPGRADE_ERROR = 4, // progress 0
    REBOOTING = 5,     // after the upgrade
    // 6: written by a backend into its own copy when the device is unreachable; never reported
    UPGRADE_FINISHED = 99, // progress 100
};

// Reports an upgrade's course on a vendor thread. Must not call any exported function.
typedef void (*ZSDK_FirmwareStateCallback)(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result,
                                           void* userData);

// Request of ZSDK_firmwareStartUpgrade, ZSDK_upgradeFirmware and ZSDK_firmwareStopUpgrade.
struct ZSDK_FirmwareUpgradeInfo
{
    int32_t handle = 0; // written back on success
    ZSDK_FirmwareStates state = ZSDK_FirmwareStates(0);
    ZSDK_Result* result = nullptr;                      // caller's; must outlive the upgrade
    ZSDK_FirmwareStateCallback stateCallback = nullptr; // may be null
    std::string firmwareFile;                           // the package; replaced by the unpacked file
    std::string workFolder;                             // where the package is unpacked
    ZSDK_LoginInfo login;                               // the device the upload is for
    void* userData = nullptr;                           // caller's; handed to the state callback
};

ZSDK_EXTERN_C_BEGIN

// Records are the caller's and used during the call; result may be null.

// Asks the firmware information service for the newest firmware of *device into *info
// (caller's). False when the service gave no usable answer (see info->status). Code 11.
ZSDK_API bool ZSDK_getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device,
                                          ZSDK_FirmwareVersionInfo* info, ZSDK_Result* result);
// Unpacks info->firmwareFile in info->workFolder, replaces info->firmwareFile by the
// unpacked file and starts the upload; writes info->handle. The callback and user data
// must stay valid while the upgrade runs. Codes 5, 6, 51, 3.
ZSDK_API bool ZSDK_firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result);
// Unpacks packagePath (zero-terminated, not empty) in workFolder (zero-terminated) and
// uploads it to the device of login, without progress reports. Codes 5, 6, 51, 3.
ZSDK_API bool ZSDK_upgradeFirmware(ZSDK_LoginId id, const ZSDK_LoginInfo* login, const char* workFolder,
                                   const char* packagePath, ZSDK_Result* result);
// Stops the running upload of the device. Codes 5, 6, 3, 51.
ZSDK_API bool ZSDK_firmwareStopUpgrade(ZSDK_LoginId id, const ZSDK_FirmwareUpgradeInfo* info,
                                       ZSDK_Result* result);

ZSDK_EXTERN_C_END
