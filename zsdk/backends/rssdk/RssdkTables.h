#pragma once

// What protocol 7 differs in from the other families: its waits, vendor numbers and features (the
// family's descriptor row reads these tables).

#include "RSNet.h"
#include "common/Family.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>

namespace zsdk::backends::rssdk {

// Waits by name: settable entries of the layer's table, or fixed ones.
constexpr std::array<TimeoutRow, 10> kTimeouts{{
    TimeoutRow::entry("general", 0),        // settings reads and writes (kind 0)
    TimeoutRow::entry("connect", 3),        // the login's wait for the connection status (kind 2)
    TimeoutRow::entry("failedLogin", 5),    // the pause after a failed login (kind 3)
    TimeoutRow::fixed("formatStart", 1000), // the format action's own wait
    TimeoutRow::fixed("format", 600000),    // a format that reports no end within this is given up
    TimeoutRow::fixed("resetSettle", 5000), TimeoutRow::fixed("rebootSettle", 120000),
    TimeoutRow::fixed("cameraSearch", 2000),   // the cameras found within this are reported
    TimeoutRow::fixed("dayQuery", 2000),       // an export start waits this long for the day's recordings
    TimeoutRow::fixed("upgradeSettle", 30000), // from the device's "done" to the upgrade's end
}};

// The failures that mean the device no longer takes the login: the session is unknown to it, or
// the login's connection failed. Any other number is the device's answer to that one request, on
// a login that works.
constexpr std::array<int32_t, 2> kLostLoginErrors{RSNET_ERR_NOT_CONNECTED, RSNET_ERR_CONNECT};
// A request the device did not answer within its wait: a busy device may answer the next at once.
constexpr int32_t kNoAnswerError = RSNET_ERR_TIMEOUT;

// Connection statuses, the login's vendor error: anything else (after the deadline) is code 15.
constexpr std::array<ErrorRange, 4> kLoginErrors{{
    {RSNET_STATUS_DISCONNECTED, RSNET_STATUS_UNREACHABLE, ZSDK_ERR_LOGIN_FAILED_2},
    {RSNET_STATUS_NO_SESSION, RSNET_STATUS_NO_SESSION, ZSDK_ERR_LOGIN_FAILED_2},
    // Wrong user name or password, or a user that may not log in: ends protocol detection.
    {RSNET_STATUS_BAD_PASSWORD, RSNET_STATUS_LOCKED, ZSDK_ERR_BAD_CREDENTIALS},
    {RSNET_STATUS_NOT_ALLOWED, RSNET_STATUS_NOT_ALLOWED, ZSDK_ERR_BAD_CREDENTIALS},
}};
// Statuses the connection callback keeps for the login (3 only says "still trying").
constexpr std::array<int32_t, 8> kKeptStatuses{2, 4, 101, 102, 103, 104, 105, 106};

// Video codings; other codings leave ZSDK_CODEC_NONE.
constexpr std::array<CodeMapping, 6> kCodecs{{
    {1, ZSDK_CODEC_H264},
    {2, ZSDK_CODEC_H264},
    {4, ZSDK_CODEC_MJPEG},
    {5, ZSDK_CODEC_MJPEG},
    {7, ZSDK_CODEC_HEVC},
    {8, ZSDK_CODEC_HEVC},
}};

// Frame types; other types are video of no kind.
constexpr std::array<CodeMapping, 2> kFrameKinds{{
    {RSNET_FRAME_KEY, ZSDK_FRAME_KEY},
    {RSNET_FRAME_OTHER, ZSDK_FRAME_OTHER},
}};

// The layer's record type selector (layer) and the vendor's record type; others ask for every kind.
constexpr std::array<Mapping<int32_t, int32_t>, 3> kRecordTypes{{
    {RSNET_RECORD_REGULAR, 2},
    {RSNET_RECORD_MOTION, 3},
    {RSNET_RECORD_ALARM, 4},
}};

// Vendor record types of found recordings and the intervals' record types; others are regular (2).
constexpr std::array<Mapping<int32_t, int32_t>, 2> kIntervalTypes{{
    {RSNET_RECORD_MOTION, 3},
    {RSNET_RECORD_ALARM, 4},
}};

// The features of a protocol-7 device: offered always, or as the device says.
constexpr std::array<FeatureRow, 11> kFeatures{{
    {ZSDK_FEATURE_LIVE_VIDEO, FeatureRule::Always, true},
    {2, FeatureRule::Always, true}, // archive search, playback and export
    {ZSDK_FEATURE_NETWORK, FeatureRule::Always, true},
    {ZSDK_FEATURE_FIRMWARE_UPGRADE, FeatureRule::Always, true},
    {ZSDK_FEATURE_CHANGE_PASSWORD, FeatureRule::Always, true},
    {ZSDK_FEATURE_RESTART, FeatureRule::Always, true},
    {ZSDK_FEATURE_FACTORY_RESET, FeatureRule::Always, true},
    {ZSDK_FEATURE_TIME, FeatureRule::Always, true},
    {ZSDK_FEATURE_DIGITAL_CHANNELS, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_RECORD_SETTINGS, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_MOTION_ALARMS, FeatureRule::AskDevice, true},
}};

// The most channels the per-channel records hold (record-on-motion bits).
constexpr int32_t kMaxChannels = 64;

} // namespace zsdk::backends::rssdk
