#pragma once

// What protocol 4 differs in from the other families: its vendor numbers and their meanings. The
// family's row (backends/Families.h) is made of these tables.

#include "VideoNetAPI.h"
#include "common/Family.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>

namespace zsdk::backends::hhsdk {

// Waits by name: the library's calls use fixed waits; the person database the layer's entries.
constexpr std::array<TimeoutRow, 10> kTimeouts{{
    TimeoutRow::fixed("network read", 10000), TimeoutRow::fixed("network write", 20000),
    TimeoutRow::fixed("dhcp", 10000), TimeoutRow::fixed("restart after address", 20000),
    TimeoutRow::fixed("restart after dhcp", 10000), TimeoutRow::fixed("restart", 2000),
    TimeoutRow::fixed("defaults", 10000), TimeoutRow::fixed("password", 1000),
    TimeoutRow::entry("person connect", 2), // the connection to the person database
    TimeoutRow::entry("person relay", 1),   // the relay look-up of a cloud device's person database
}};

// The failures that mean the device no longer takes the login: the session is unknown to it, or
// the login's connection failed. Any other number is the device's answer to that one request, on
// a login that works.
constexpr std::array<int32_t, 2> kLostLoginErrors{VIDEONET_ERR_NOT_LOGGED_IN, VIDEONET_ERR_CONNECT};
// A request the device did not answer within its wait: a busy device may answer the next at once.
constexpr int32_t kNoAnswerError = VIDEONET_ERR_TIMEOUT;

// Login errors (the login's error out value); anything else is code 15.
constexpr std::array<ErrorRange, 5> kLoginErrors{{
    {VIDEONET_ERR_LOCKED, VIDEONET_ERR_LOCKED, ZSDK_ERR_LOGIN_FAILED_2},
    {VIDEONET_ERR_SESSIONS, VIDEONET_ERR_SESSIONS, ZSDK_ERR_LOGIN_FAILED_2},
    {VIDEONET_ERR_USER_IN_USE, VIDEONET_ERR_USER_IN_USE, ZSDK_ERR_LOGIN_FAILED},
    // Wrong user name or password: ends protocol detection.
    {VIDEONET_ERR_USER, VIDEONET_ERR_PASSWORD, ZSDK_ERR_BAD_CREDENTIALS},
    {VIDEONET_ERR_CONNECT, VIDEONET_ERR_CONNECT, ZSDK_ERR_LOGIN_FAILED_3},
}};

// Video codings; other codings leave ZSDK_CODEC_NONE.
constexpr std::array<CodeMapping, 2> kCodecs{{
    {VIDEONET_CODING_H264, ZSDK_CODEC_H264},
    {VIDEONET_CODING_MJPEG, ZSDK_CODEC_MJPEG},
}};

// Every feature of a protocol-4 device is known without asking it. Users and password (6) stay
// unoffered although the password can be changed: the family offers no user list.
constexpr std::array<FeatureRow, 7> kFeatures{{
    {ZSDK_FEATURE_LIVE_VIDEO, FeatureRule::Always, true},
    {ZSDK_FEATURE_NETWORK, FeatureRule::Always, true},
    {ZSDK_FEATURE_RESTART, FeatureRule::Always, true},
    {ZSDK_FEATURE_FACTORY_RESET, FeatureRule::Always, true},
    {ZSDK_FEATURE_PERSON_DATABASE, FeatureRule::Always, true},
    {10, FeatureRule::Always, true},
    {11, FeatureRule::Always, true},
}};

// Device kinds of the device record that are recorders; every other kind is an IP camera.
constexpr std::array<int32_t, 5> kRecorderKinds{0, 1, 3, 4, 5};

// The most channels a protocol-4 device's record can announce.
constexpr int32_t kMaxChannels = 64;

// A login answer counts as success with a handle and one of these error values.
constexpr int32_t kLoginOk = 0;
constexpr int32_t kLoginOkToo = 1;

// The firmware text of the stamp keeps this many of its '.'-separated parts.
constexpr std::size_t kFirmwareParts = 4;

} // namespace zsdk::backends::hhsdk
