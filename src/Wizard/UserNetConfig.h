#pragma once

#include <QtGlobal>

namespace platform {
class NetworkSource;
}

// The PC's default gateway, subnet mask and DNS servers, in network order (first octet in the
// least significant byte); the setup wizard proposes network settings for new devices from it.
class UserNetConfig
{
public:
    UserNetConfig() = default;

    // True when all four values come from the PC; false when (some of) the defaults were used.
    // Whatever could not be read is filled with its default, never left 0.
    bool initSettings();
    bool initSettings(const platform::NetworkSource& source);

    quint32 getGateway() const { return m_gateway; }
    quint32 getMask() const { return m_mask; }
    quint32 getDns1() const { return m_dns1; }
    quint32 getDns2() const { return m_dns2; }

private:
    bool finishWithDefaults();

    quint32 m_gateway = 0;
    quint32 m_mask = 0;
    quint32 m_dns1 = 0;
    quint32 m_dns2 = 0;
};
