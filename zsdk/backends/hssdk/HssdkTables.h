#pragma once

// What protocol 9 differs in from the other families: its vendor numbers and their meanings. The
// family's row (backends/Families.h) is made of these tables.

#include "IPCSDK_Net.h"
#include "common/Family.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>

namespace zsdk::backends::hssdk {

// The failures that mean the device no longer takes the login: the session is unknown to it, or
// the login's connection failed. Any other number is the device's answer to that one request, on
// a login that works.
constexpr std::array<int32_t, 2> kLostLoginErrors{IPCNET_ERR_NOT_LOGGED_IN, IPCNET_ERR_CONNECT};
// A request the device did not answer within its wait: a busy device may answer the next at once.
constexpr int32_t kNoAnswerError = IPCNET_ERR_TIMEOUT;

// Login errors (IPCNET_GetLastError after a failed login); anything else is code 15.
constexpr std::array<ErrorRange, 3> kLoginErrors{{
    // Wrong password or user name: ends protocol detection.
    {IPCNET_ERR_PASSWORD, IPCNET_ERR_USER, ZSDK_ERR_BAD_CREDENTIALS},
    {IPCNET_ERR_CONNECT, IPCNET_ERR_CONNECT, ZSDK_ERR_LOGIN_FAILED},
    {IPCNET_ERR_SESSIONS, IPCNET_ERR_LOCKED, ZSDK_ERR_LOGIN_FAILED_2},
}};

// Video codings of the stream header; other codings leave ZSDK_CODEC_NONE.
constexpr std::array<CodeMapping, 3> kCodecs{{
    {IPCNET_CODING_H264, ZSDK_CODEC_H264},
    {IPCNET_CODING_MJPEG, ZSDK_CODEC_MJPEG},
    {IPCNET_CODING_HEVC, ZSDK_CODEC_HEVC},
}};

// Video frame kinds of the stream header; other kinds are ZSDK_FRAME_NONE.
constexpr std::array<CodeMapping, 2> kFrameKinds{{
    {IPCNET_KIND_KEY, ZSDK_FRAME_KEY},
    {IPCNET_KIND_OTHER, ZSDK_FRAME_OTHER},
}};

// Vendor PTZ command <-> the layer's (0 up .. 11 focus far).
constexpr std::array<CodeMapping, 12> kPtzCommands{{
    {IPCNET_PTZ_UP, 0},
    {IPCNET_PTZ_DOWN, 1},
    {IPCNET_PTZ_LEFT, 2},
    {IPCNET_PTZ_RIGHT, 3},
    {IPCNET_PTZ_LEFT_UP, 4},
    {IPCNET_PTZ_LEFT_DOWN, 5},
    {IPCNET_PTZ_RIGHT_UP, 6},
    {IPCNET_PTZ_RIGHT_DOWN, 7},
    {IPCNET_PTZ_ZOOM_IN, 8},
    {IPCNET_PTZ_ZOOM_OUT, 9},
    {IPCNET_PTZ_FOCUS_NEAR, 10},
    {IPCNET_PTZ_FOCUS_FAR, 11},
}};

// Live video and the archive are offered and served (PTZ needs no feature number).
constexpr std::array<FeatureRow, 2> kFeatures{{
    {ZSDK_FEATURE_LIVE_VIDEO, FeatureRule::Always, true},
    {2, FeatureRule::Always, true}, // archive search, playback and export
}};

} // namespace zsdk::backends::hssdk
