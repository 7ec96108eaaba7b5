#include "backend/LoginInfoInternal.h"

#include "core/Utils.h"

#include <cctype>
#include <charconv>

ZSDK_LoginInfoInternal::ZSDK_LoginInfoInternal(const ZSDK_LoginInfo& request)
    : loginId(request.loginId), protocol(request.protocol), connectString(request.connectString),
      user(request.user), password(request.password), connectionCount(request.connectionCount)
{
    parseConnectString();
}

void ZSDK_LoginInfoInternal::parseConnectString()
{
    if (connectionKind != NotRead) {
        return;
    }
    if (zsdk::isMacAddress(connectString)) {
        connectionKind = CloudDevice;
        mac = connectString;
        return;
    }
    connectionKind = Direct;
    host = connectString;
    // "host:port": the port is the run of digits after the last colon, with at least one
    // character before that colon. A port that does not fit 32 bits leaves the whole
    // text as the host.
    const std::size_t colon = connectString.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == connectString.size()) {
        return;
    }
    const char* first = connectString.data() + colon + 1;
    const char* last = connectString.data() + connectString.size();
    for (const char* c = first; c != last; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c))) {
            return;
        }
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) {
        return;
    }
    host = connectString.substr(0, colon);
    port = value;
}

ZSDK_LoginInfo ZSDK_LoginInfoInternal::toLoginInfo() const
{
    ZSDK_LoginInfo info;
    info.loginId = loginId;
    info.protocol = protocol;
    info.connectString = connectString;
    info.user = user;
    info.password = password;
    info.connectionCount = connectionCount;
    return info;
}
