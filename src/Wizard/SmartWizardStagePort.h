/*
 * Separates the restart-type stages from the device library, so that they can run against the real
 * functions or a substitute. The abstract port adds its calls to the login and logout it inherits,
 * and the forwarding port implements all of them by passing each to a second port.
 * SmartWizardStages gives one port to its reconnect wait and all its stages, so a substitute sees
 * the calls of them all. A new pure virtual needs an override in the library port and in the
 * forwarding port, or neither can be created any more.
 */
#pragma once

#include "DeviceLogin.h"

#include <memory>
#include <zsdk/zsdk.h>

// The device-layer calls of the wizard's restart-type stages (firmware, reset, operating mode,
// addresses) and of the reconnect wait, one virtual per exported function
// (the login and logout are the device-task floor's). The default port
// forwards to the exported ZSDK_ functions; tests give fakes or wrap it to watch the calls.
class SmartWizardStagePort : public DeviceTasks::LoginPort
{
public:
    // Asks by device description rather than login id, so the caller needs no login id to make
    // this call.
    virtual bool getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device, ZSDK_FirmwareVersionInfo* info,
                                        ZSDK_Result* result) = 0;
    // The info record is not const, so an implementation may write to it; give each upgrade its
    // own record instead of sharing one between tasks.
    virtual bool firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info,
                                      ZSDK_Result* result) = 0;
    virtual bool resetDevice(ZSDK_LoginId id, ZSDK_Result* result) = 0;
    virtual bool rebootDevice(ZSDK_LoginId id, ZSDK_Result* result) = 0;
    // The info record is not const here either, so concurrent lookups each need their own.
    virtual bool scanByMac(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result) = 0;
    virtual bool setDhcpState(ZSDK_LoginId id, bool enable, ZSDK_Result* result) = 0;
    // Works through an open login; setNetworkConfig below is the variant that takes credentials in
    // place of a login id.
    virtual bool setDeviceIpInfo(ZSDK_LoginId id, const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) = 0;
    virtual bool setNetworkConfig(const ZSDK_Search_DeviceAuth* auth, const ZSDK_Search_NetworkConfig* config,
                                  ZSDK_Result* result) = 0;
    // Has no result record: a caller sees only true or false and cannot tell a missing feature
    // from a question that failed.
    virtual bool getSupported(ZSDK_LoginId id, int32_t feature) = 0;
    virtual bool getOperatingModeSettings(ZSDK_LoginId id, ZSDK_OperatingModeSettings* settings,
                                          ZSDK_Result* result) = 0;
    virtual bool setOperatingModeSettings(ZSDK_LoginId id, const ZSDK_OperatingModeSettings* settings,
                                          ZSDK_Result* result) = 0;

    // The port of the linked device-control layer.
    static std::shared_ptr<SmartWizardStagePort> library();
};

// Forwards every call to another port; tests override the calls they watch or change.
class ForwardingStagePort : public SmartWizardStagePort
{
public:
    // `next` must not be null, since every call goes through it unchecked. Left out, it is the
    // shared library port; given another forwarding port, the wrappers form a chain.
    explicit ForwardingStagePort(std::shared_ptr<SmartWizardStagePort> next = SmartWizardStagePort::library())
        : m_next(std::move(next))
    {}

    // An override in a derived class that still wants the real call made should call this base
    // version, which passes it on to the wrapped port.
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return m_next->login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return m_next->logout(id, result); }
    bool getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* device, ZSDK_FirmwareVersionInfo* info,
                                ZSDK_Result* result) override
    {
        return m_next->getLastFirmwareVersion(device, info, result);
    }
    bool firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result) override
    {
        return m_next->firmwareStartUpgrade(id, info, result);
    }
    bool resetDevice(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        return m_next->resetDevice(id, result);
    }
    bool rebootDevice(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        return m_next->rebootDevice(id, result);
    }
    bool scanByMac(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result) override
    {
        return m_next->scanByMac(info, result);
    }
    bool setDhcpState(ZSDK_LoginId id, bool enable, ZSDK_Result* result) override
    {
        return m_next->setDhcpState(id, enable, result);
    }
    bool setDeviceIpInfo(ZSDK_LoginId id, const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override
    {
        return m_next->setDeviceIpInfo(id, info, result);
    }
    bool setNetworkConfig(const ZSDK_Search_DeviceAuth* auth, const ZSDK_Search_NetworkConfig* config,
                          ZSDK_Result* result) override
    {
        return m_next->setNetworkConfig(auth, config, result);
    }
    bool getSupported(ZSDK_LoginId id, int32_t feature) override { return m_next->getSupported(id, feature); }
    bool getOperatingModeSettings(ZSDK_LoginId id, ZSDK_OperatingModeSettings* settings,
                                  ZSDK_Result* result) override
    {
        return m_next->getOperatingModeSettings(id, settings, result);
    }
    bool setOperatingModeSettings(ZSDK_LoginId id, const ZSDK_OperatingModeSettings* settings,
                                  ZSDK_Result* result) override
    {
        return m_next->setOperatingModeSettings(id, settings, result);
    }

private:
    // Fixed at construction and owned jointly, so the wrapped port lives at least as long as this
    // wrapper.
    const std::shared_ptr<SmartWizardStagePort> m_next;
};
