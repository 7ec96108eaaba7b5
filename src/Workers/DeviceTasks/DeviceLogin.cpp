#include "DeviceLogin.h"

#include <utility>
#include <zsdk/zsdk.h>

namespace DeviceTasks {

namespace {

class LibraryLoginPort : public LoginPort
{
public:
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return ZSDK_login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_logout(id, result); }
};

} // namespace

LoginPort& LoginPort::library()
{
    static LibraryLoginPort port;
    return port;
}

DeviceLogin::DeviceLogin(LoginPort& port, ZSDK_LoginInfo info) : m_port(port), m_info(std::move(info))
{
    m_port.login(&m_info, &m_result);
    m_open = ok();
}

DeviceLogin::~DeviceLogin()
{
    logout();
}

void DeviceLogin::logout()
{
    if (!std::exchange(m_open, false))
        return;
    ZSDK_Result result;
    m_port.logout(m_info.loginId, &result);
}

} // namespace DeviceTasks
