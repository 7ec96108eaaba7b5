#pragma once

// What protocol 1 differs in from the other families: its vendor numbers and their meanings.

#include "NetSDK.h"
#include "common/VendorTables.h"
#include "zsdk/types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zsdk::backends::netsdk {

constexpr uint16_t kDefaultPort = 34567;

// Login errors (the login's error out value); anything else is code 15.
constexpr std::array<ErrorRange, 3> kLoginErrors{{
    {NETSDK_ERR_SESSIONS, NETSDK_ERR_SESSIONS, ZSDK_ERR_LOGIN_FAILED_2},
    {NETSDK_ERR_CONNECT, NETSDK_ERR_CONNECT, ZSDK_ERR_LOGIN_FAILED_3},
    // Wrong user name or password: ends protocol detection.
    {-11399, -11300, ZSDK_ERR_BAD_CREDENTIALS},
}};
constexpr ZSDK_Error kOtherLoginError = ZSDK_ERR_LOGIN_FAILED;

// Video codings and the FFmpeg codec numbers of the packets; other codings leave 0.
constexpr std::array<Mapping<int32_t, int32_t>, 3> kCodecs{{
    {NETSDK_CODING_H264, 27},
    {NETSDK_CODING_MJPEG, 7},
    {NETSDK_CODING_HEVC, 173},
}};

// The library's PTZ commands (vendor) of the layer's commands 0 to 11 (layer).
constexpr std::array<Mapping<int32_t, int32_t>, 12> kPtzCommands{{
    {0, 0},
    {1, 1},
    {2, 2},
    {3, 3},
    {4, 4},
    {5, 5},
    {6, 6},
    {7, 7},
    {9, 8},   // zoom in
    {8, 9},   // zoom out
    {11, 10}, // focus near
    {10, 11}, // focus far
}};

// Device kinds of the device record that are recorders; every other kind is an IP camera.
constexpr std::array<int32_t, 5> kRecorderKinds{0, 1, 3, 4, 5};

// The most channels a protocol-1 device's records hold (channel names, digital channels, motion).
constexpr int32_t kMaxChannels = 64;

// Byte of the ability record (command 9) that is non-zero when the device has Wi-Fi.
constexpr std::size_t kWifiAbilityByte = 54;

// Features every protocol-1 device offers.
constexpr std::array<int32_t, 10> kAlwaysSupported{
    ZSDK_FEATURE_LIVE_VIDEO,      2,
    ZSDK_FEATURE_NETWORK,         ZSDK_FEATURE_FIRMWARE_UPGRADE,
    ZSDK_FEATURE_CHANGE_PASSWORD, ZSDK_FEATURE_RESTART,
    ZSDK_FEATURE_FACTORY_RESET,   ZSDK_FEATURE_TIME,
    ZSDK_FEATURE_OPERATING_MODE,  ZSDK_FEATURE_MOTION_ALARMS,
};

// Waits of the library calls that have fixed ones.
constexpr int32_t kAbilityWaitMs = 10000;

} // namespace zsdk::backends::netsdk
