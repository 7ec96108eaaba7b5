#pragma once

#include "core/InternalApi.h"
#include "zsdk/types.h"

#include <cstdint>
#include <string>

// The layer's copy of a login request, shared by the login and any backend that keeps
// it for later requests.
struct ZSDK_INTERNAL ZSDK_LoginInfoInternal
{
    enum ConnectionKind : int32_t
    {
        NotRead = 0,
        Direct = 1,      // host and port
        CloudDevice = 2, // identified by mac
    };

    ZSDK_LoginId loginId = nullptr;
    int32_t protocol = 0;
    std::string connectString;
    std::string user;
    std::string password;
    uint8_t connectionCount = 1;
    int32_t connectionKind = NotRead;
    std::string host;
    std::string mac;
    int32_t port = 0; // 0: the backend's default port for its protocol

    ZSDK_LoginInfoInternal() = default;
    // Copies the request's six fields and reads the connection string.
    explicit ZSDK_LoginInfoInternal(const ZSDK_LoginInfo& request);

    // Fills connectionKind, host, mac and port from connectString (once).
    void parseConnectString();
    // The first six fields as a caller's record.
    ZSDK_LoginInfo toLoginInfo() const;
};
