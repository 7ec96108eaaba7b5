#pragma once

// A login that lasts as long as the object: it logs in when made and logs out (once) when it goes,
// for a task that needs a device for a few calls. Success is the result code, not the call's bool.

#include <memory>
#include <zsdk/result.h>
#include <zsdk/types.h>

namespace DeviceTasks {

// The two layer calls a login makes; tests put a scripted layer in their place.
class LoginPort
{
public:
    virtual ~LoginPort() = default;
    virtual bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) = 0;
    virtual bool logout(ZSDK_LoginId id, ZSDK_Result* result) = 0;

    // The port of the linked device-control layer.
    static LoginPort& library();
};

class DeviceLogin
{
public:
    DeviceLogin(LoginPort& port, ZSDK_LoginInfo info);
    explicit DeviceLogin(ZSDK_LoginInfo info) : DeviceLogin(LoginPort::library(), std::move(info)) {}
    ~DeviceLogin();
    DeviceLogin(const DeviceLogin&) = delete;
    DeviceLogin& operator=(const DeviceLogin&) = delete;

    bool ok() const { return m_result.code == ZSDK_OK; }
    const ZSDK_Result& result() const { return m_result; }
    ZSDK_LoginId id() const { return m_info.loginId; }
    // The record as the layer wrote it back (identifier and protocol), e.g. for a password change.
    const ZSDK_LoginInfo& info() const { return m_info; }
    // Ends the login now; nothing more happens at destruction.
    void logout();

private:
    LoginPort& m_port;
    ZSDK_LoginInfo m_info;
    ZSDK_Result m_result;
    bool m_open = false;
};

} // namespace DeviceTasks
