#pragma once

// What protocol 6 differs in from the other families: its vendor numbers and their meanings. The
// family's row (backends/Families.h) is made of these tables.

#include "common/Family.h"
#include "zlnetsdk.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>

namespace zsdk::backends::zlnetsdk {

// Waits by name: settable entries of the layer's table.
constexpr std::array<TimeoutRow, 3> kTimeouts{{
    TimeoutRow::entry("connect", 2),         // the login (time-out kind 1)
    TimeoutRow::entry("general", 0),         // device state, settings and the record query (kind 0)
    TimeoutRow::fixed("cameraSearch", 5000), // the cameras a recorder finds within this are reported
}};

// The failures that mean the device no longer takes the login: the session is unknown to it, or
// the login's connection failed. Any other number is the device's answer to that one request, on
// a login that works.
constexpr std::array<int32_t, 2> kLostLoginErrors{static_cast<int32_t>(ZLNET_ERR_NOT_LOGGED_IN),
                                                  static_cast<int32_t>(ZLNET_ERR_NETWORK)};
// A request the device did not answer within its wait: a busy device may answer the next at once.
constexpr int32_t kNoAnswerError = static_cast<int32_t>(ZLNET_ERR_TIMEOUT);

// Login errors (the library's last error); anything else is code 15.
constexpr std::array<ErrorRange, 3> kLoginErrors{{
    {ZLNET_ERR_PASSWORD, ZLNET_ERR_USER, ZSDK_ERR_BAD_CREDENTIALS}, // ends protocol detection
    {ZLNET_ERR_LOGIN_REFUSED, ZLNET_ERR_LOGIN_REFUSED, ZSDK_ERR_LOGIN_FAILED_3},
    {ZLNET_ERR_SESSIONS, 108, ZSDK_ERR_LOGIN_FAILED_2},
}};

// Video encodings; other values leave ZSDK_CODEC_NONE.
constexpr std::array<CodeMapping, 7> kCodecs{{
    {5, ZSDK_CODEC_MJPEG},
    {7, ZSDK_CODEC_H264},
    {8, ZSDK_CODEC_H264},
    {9, ZSDK_CODEC_H264},
    {10, ZSDK_CODEC_H264},
    {12, ZSDK_CODEC_H264},
    {11, ZSDK_CODEC_HEVC},
}};

// Frame types; other values leave ZSDK_FRAME_NONE.
constexpr std::array<CodeMapping, 4> kFrameKinds{{
    {0, 1},
    {1, 3},
    {2, 2},
    {3, 6},
}};

// The library's PTZ commands (vendor) of the layer's commands 0 to 11 (layer).
constexpr std::array<CodeMapping, 12> kPtzCommands{{
    {0, 0},  // up
    {1, 1},  // down
    {2, 2},  // left
    {3, 3},  // right
    {32, 4}, // left and up
    {34, 5}, // left and down
    {33, 6}, // right and up
    {35, 7}, // right and down
    {4, 8},  // zoom in
    {5, 9},  // zoom out
    {6, 10}, // focus near
    {7, 11}, // focus far
}};

// The features of a protocol-6 device; served: what this backend does today.
constexpr std::array<FeatureRow, 10> kFeatures{{
    {ZSDK_FEATURE_LIVE_VIDEO, FeatureRule::Always, true},
    {2, FeatureRule::Always, true}, // archive search, playback and export
    {ZSDK_FEATURE_NETWORK, FeatureRule::Always, true},
    {ZSDK_FEATURE_FIRMWARE_UPGRADE, FeatureRule::Always, true},
    {ZSDK_FEATURE_CHANGE_PASSWORD, FeatureRule::Always, true},
    {ZSDK_FEATURE_RESTART, FeatureRule::Always, true},
    {ZSDK_FEATURE_FACTORY_RESET, FeatureRule::Always, true},
    {ZSDK_FEATURE_DIGITAL_CHANNELS, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_RECORD_SETTINGS, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_MOTION_ALARMS, FeatureRule::Always, true},
}};

// The record type of a record query by the request's record-type mask; others ask for every kind.
constexpr std::array<CodeMapping, 2> kQueryTypes{{
    {ZLNET_QUERY_ALARM, 3},
    {ZLNET_QUERY_MOTION, 4},
}};

// The interval's record type of a found recording's kind; others are regular (2).
constexpr std::array<CodeMapping, 2> kIntervalTypes{{
    {ZLNET_KIND_ALARM, 3},
    {ZLNET_KIND_MOTION, 4},
}};

// The layer's connection state of a digital channel's state; others are 2.
constexpr std::array<CodeMapping, 2> kChannelStates{{
    {ZLNET_CHANNEL_CONNECTED, 0},
    {ZLNET_CHANNEL_OFFLINE, 1},
}};

// Sample rates of the audio record's rate index 0 to 6.
constexpr std::array<int32_t, 7> kSampleRates{8000, 11025, 16000, 22050, 32000, 44100, 48000};

// The most channels a protocol-6 device's records hold.
constexpr int32_t kMaxChannels = 1024;

} // namespace zsdk::backends::zlnetsdk
