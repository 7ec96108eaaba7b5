/*
 * Keeps the upload's request under its issued handle and passes states on to the caller's
 * callback, if one is set.
 */
#include "FirmwareUpgradeInfo.h"

FirmwareUpgradeInfo::FirmwareUpgradeInfo(const ZSDK_FirmwareUpgradeInfo& request, BaseSdkInterface* owner,
                                         int32_t handle)
    : request_(request), owner_(owner)
{
    request_.handle = handle;
}

void FirmwareUpgradeInfo::reportState(ZSDK_FirmwareStates state, uint8_t progress) const
{
    if (request_.stateCallback)
        request_.stateCallback(state, progress, request_.result, request_.userData);
}

bool FirmwareUpgradeInfo::isFinalState(ZSDK_FirmwareStates state)
{
    // reportFirmwareState claims the end and retires the record for these two.
    return state == UPGRADE_FINISHED || state == UPGRADE_ERROR;
}
