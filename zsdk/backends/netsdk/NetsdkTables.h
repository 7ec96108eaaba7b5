#pragma once

// What protocol 1 differs in from the other families: its vendor numbers and their meanings. The
// family's row (backends/Families.h) is made of these tables.

#include "NetSDK.h"
#include "common/Family.h"
#include "zsdk/play.h"
#include "zsdk/types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zsdk::backends::netsdk {

// Waits by name: settable entries of the layer's table, or the Part's fixed waits.
constexpr std::array<TimeoutRow, 15> kTimeouts{{
    TimeoutRow::entry("connect", 2),     // the login's connection wait (time-out kind 1)
    TimeoutRow::entry("general", 0),     // settings reads and writes (kind 0)
    TimeoutRow::entry("reset pause", 5), // the pause after a reset (kind 3)
    TimeoutRow::fixed("ability", 10000),
    TimeoutRow::fixed("search", 10000), // archive search by day
    TimeoutRow::fixed("reboot", 2000),
    TimeoutRow::fixed("network", 10000),       // network, Wi-Fi, digital channels, camera search
    TimeoutRow::fixed("network write", 20000), // the wired address and its reboot
    TimeoutRow::fixed("channel names write", 10000),
    TimeoutRow::fixed("time", 1000),
    TimeoutRow::fixed("recording read", 5000),
    TimeoutRow::fixed("recording write", 10000),
    TimeoutRow::fixed("operating mode", 5000),
    TimeoutRow::fixed("motion", 10000), // motion reads; a channel's write waits "motion write"
    TimeoutRow::fixed("format", 300000),
}};
constexpr int32_t kMotionWriteMs = 5000;
constexpr int32_t kPasswordMs = 1000;
constexpr int32_t kResetMs = 10000;

// The failures that mean the device no longer takes the login: the session is unknown to it, or
// the login's connection failed. Any other number is the device's answer to that one request, on
// a login that works.
constexpr std::array<int32_t, 2> kLostLoginErrors{NETSDK_ERR_NOT_LOGGED_IN, NETSDK_ERR_CONNECT};
// A request the device did not answer within its wait: a busy device may answer the next at once.
constexpr int32_t kNoAnswerError = NETSDK_ERR_TIMEOUT;

// Login errors (the login's error out value); anything else is code 15.
constexpr std::array<ErrorRange, 3> kLoginErrors{{
    {NETSDK_ERR_SESSIONS, NETSDK_ERR_SESSIONS, ZSDK_ERR_LOGIN_FAILED_2},
    {NETSDK_ERR_CONNECT, NETSDK_ERR_CONNECT, ZSDK_ERR_LOGIN_FAILED_3},
    // Wrong user name or password: ends protocol detection.
    {-11399, -11300, ZSDK_ERR_BAD_CREDENTIALS},
}};

// Video codings; other codings leave ZSDK_CODEC_NONE.
constexpr std::array<CodeMapping, 3> kCodecs{{
    {NETSDK_CODING_H264, ZSDK_CODEC_H264},
    {NETSDK_CODING_MJPEG, ZSDK_CODEC_MJPEG},
    {NETSDK_CODING_HEVC, ZSDK_CODEC_HEVC},
}};

// The library's PTZ commands (vendor) of the layer's commands 0 to 11 (layer).
constexpr std::array<CodeMapping, 12> kPtzCommands{{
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

// The features of a protocol-1 device: offered always, or as the device's records say; this backend
// serves every one of them.
constexpr std::array<FeatureRow, 13> kFeatures{{
    {ZSDK_FEATURE_LIVE_VIDEO, FeatureRule::Always, true},
    {2, FeatureRule::Always, true}, // archive search, playback and export
    {ZSDK_FEATURE_NETWORK, FeatureRule::Always, true},
    {ZSDK_FEATURE_FIRMWARE_UPGRADE, FeatureRule::Always, true},
    {ZSDK_FEATURE_WIFI, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_CHANGE_PASSWORD, FeatureRule::Always, true},
    {ZSDK_FEATURE_RESTART, FeatureRule::Always, true},
    {ZSDK_FEATURE_FACTORY_RESET, FeatureRule::Always, true},
    {ZSDK_FEATURE_TIME, FeatureRule::Always, true},
    {ZSDK_FEATURE_DIGITAL_CHANNELS, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_RECORD_SETTINGS, FeatureRule::AskDevice, true},
    {ZSDK_FEATURE_OPERATING_MODE, FeatureRule::Always, true},
    {ZSDK_FEATURE_MOTION_ALARMS, FeatureRule::Always, true},
}};

// The vendor file type of a request's record type; every other record type asks for every kind.
constexpr std::array<CodeMapping, 3> kFileTypes{{
    {NETSDK_FILE_REGULAR, 2},
    {NETSDK_FILE_ALARM, 3},
    {NETSDK_FILE_MOTION, 4},
}};

constexpr int32_t fileTypeOf(int32_t recordType)
{
    for (const CodeMapping& row : kFileTypes) {
        if (row.layer == recordType)
            return row.vendor;
    }
    return NETSDK_FILE_ALL;
}

// The interval record type of a minute map's record kind (0: nothing recorded).
constexpr int32_t intervalTypeOf(int32_t recordKind)
{
    switch (recordKind) {
    case NETSDK_RECORD_NONE:
        return 0;
    case NETSDK_RECORD_ALARM:
        return 3;
    case NETSDK_RECORD_MOTION:
        return 4;
    default:
        return 2;
    }
}

// Vendor header bytes in front of a downloaded frame, by frame type; -1: not written to the export.
constexpr int32_t downloadHeaderBytes(int32_t frameType)
{
    switch (frameType) {
    case NETSDK_FRAME_KEY:
        return 16;
    case NETSDK_FRAME_OTHER:
        return 8;
    default:
        return -1; // audio never enters the raw video file, nor does an unknown kind
    }
}

// Device kinds of the device record that are recorders; every other kind is an IP camera.
constexpr std::array<int32_t, 5> kRecorderKinds{0, 1, 3, 4, 5};

// The most channels a protocol-1 device's records hold (channel names, digital channels, motion).
constexpr int32_t kMaxChannels = 64;

} // namespace zsdk::backends::netsdk
