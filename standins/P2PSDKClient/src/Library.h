#pragma once
// The one library object of libP2PSDKClient, shared by its source files: the core (logins, asking
// the devices), the callback table, the connection handles and the live plays.

#include "P2PSDKClient.h"
#include "zstandin/HandleTable.h"
#include "zstandin/LibraryCore.h"
#include "zstandin/LivePlays.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kp2p {

inline constexpr zstandin::Millis kWait{10000};

struct Client
{
    std::mutex mutex;
    std::string host;
    std::uint16_t port = 0;
    bool connected = false;
    std::int32_t login = 0; // the core's login, 0 before kp2p_login
    std::map<std::pair<std::uint32_t, std::int32_t>, std::int32_t> streams; // (channel, flag) → play
};

class Library
{
public:
    // The core's own failures carry this library's error values; so do the devices' refusals.
    zstandin::LibraryCore core{{KP2P_ERR_FAILED, KP2P_ERR_TIMEOUT, KP2P_ERR_CONNECT, KP2P_ERR_NOT_LOGGED_IN},
                               {
                                   {"bad_password", KP2P_ERR_PASSWORD},
                                   {"unknown_user", KP2P_ERR_USER},
                                   {"too_many_sessions", KP2P_ERR_SESSIONS},
                                   {"not_logged_in", KP2P_ERR_NOT_LOGGED_IN},
                                   {"bad_channel", KP2P_ERR_CHANNEL},
                                   {"unknown_op", KP2P_ERR_UNSUPPORTED},
                               },
                               "P2P"};
    std::atomic<bool> initialised{false};
    std::mutex callbacksMutex;
    Kp2pCallbacks callbacks{};
    zstandin::HandleTable<Client> clients;
    zstandin::LivePlays plays;

    Kp2pCallbacks callbackTable()
    {
        std::lock_guard lock(callbacksMutex);
        return callbacks;
    }
};

Library& library();

std::shared_ptr<Client> clientOf(std::uint32_t handle);

// The library's name of a codec ("h264", "h265", "jpeg"); "" for none.
const char* libraryCodecName(zwire::Codec codec);

// Ends the searches and playbacks of a connection (0: of every connection); none of their callbacks
// follows.
void stopRecordsOf(std::uint32_t handle);

} // namespace kp2p
