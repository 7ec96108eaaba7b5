#pragma once

#include "core/InternalApi.h"
#include "playback/ReportGate.h"
#include "zsdk/firmware.h"

#include <atomic>
#include <cstdint>

class BaseSdkInterface;

// One firmware upload: a copy of the caller's request with all its texts, the vendor's upgrade handle
// and the backend that started it. Kept in the process-wide upgrade registry until the upload ends
// (finished or failed), is stopped, or its backend goes.
class ZSDK_INTERNAL FirmwareUpgradeInfo
{
public:
    FirmwareUpgradeInfo(const ZSDK_FirmwareUpgradeInfo& request, BaseSdkInterface* owner, int32_t handle);

    int32_t handle() const { return request_.handle; }
    const ZSDK_FirmwareUpgradeInfo& request() const { return request_; }
    BaseSdkInterface* owner() const { return owner_; }

    int32_t vendorHandle() const { return vendorHandle_.load(); }
    void setVendorHandle(int32_t handle) { vendorHandle_.store(handle); }

    // Where a backend records why a start failed (6 device unreachable, 4 upload not started). Only
    // the layer's copy changes; nothing reads it.
    void setFailureState(ZSDK_FirmwareStates state) { request_.state = state; }

    // Calls the request's state callback with its result record and user data, when there is one.
    // Reports run through the gate (or by the one that claimed the end), never under a lock.
    void reportState(ZSDK_FirmwareStates state, uint8_t progress) const;
    zsdk::ReportGate& gate() const { return gate_; }

    // States after which the upload reports nothing more.
    static bool isFinalState(ZSDK_FirmwareStates state);

private:
    ZSDK_FirmwareUpgradeInfo request_;
    BaseSdkInterface* const owner_;
    mutable zsdk::ReportGate gate_;
    std::atomic<int32_t> vendorHandle_{0};
};
