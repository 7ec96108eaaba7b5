#pragma once

// What protocol 7 differs in from the other families: its vendor numbers and their meanings.

#include "RSNet.h"
#include "common/VendorTables.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>

namespace zsdk::backends::rssdk {

constexpr uint16_t kDefaultPort = 9988;

// Entries of the layer's time-out table this backend reads.
constexpr std::size_t kGeneralWaitEntry = 0;      // settings reads and writes (kind 0)
constexpr std::size_t kStatusWaitEntry = 3;       // the login's wait for the connection status (kind 2)
constexpr std::size_t kFailedLoginPauseEntry = 5; // the pause after a failed login (kind 3)

// Fixed waits.
constexpr int32_t kFormatStartWaitMs = 1000;
// A format that reports no end within this is given up (code 76).
constexpr int32_t kFormatLimitMs = 600000;
constexpr int32_t kResetSettleMs = 5000;
constexpr int32_t kRebootSettleMs = 120000;
// A camera search reports what the device found within this.
constexpr int32_t kCameraSearchMs = 2000;
// An export start waits this long for the day's recordings (for the size estimate).
constexpr int32_t kDayQueryWaitMs = 2000;
// The wait before an upgrade that the device reports done is reported finished.
constexpr int32_t kUpgradeSettleMs = 30000;

// Connection statuses and the login's code for each; statuses without a row give code 15.
constexpr std::array<Mapping<int32_t, ZSDK_Error>, 8> kStatusCodes{{
    {RSNET_STATUS_DISCONNECTED, ZSDK_ERR_LOGIN_FAILED_2},
    {RSNET_STATUS_CONNECTING, ZSDK_ERR_LOGIN_FAILED_2},
    {RSNET_STATUS_UNREACHABLE, ZSDK_ERR_LOGIN_FAILED_2},
    {RSNET_STATUS_NO_SESSION, ZSDK_ERR_LOGIN_FAILED_2},
    // Wrong user name or password: ends protocol detection.
    {RSNET_STATUS_BAD_PASSWORD, ZSDK_ERR_BAD_CREDENTIALS},
    {RSNET_STATUS_BAD_USER, ZSDK_ERR_BAD_CREDENTIALS},
    {RSNET_STATUS_LOCKED, ZSDK_ERR_BAD_CREDENTIALS},
    {RSNET_STATUS_NOT_ALLOWED, ZSDK_ERR_BAD_CREDENTIALS},
}};
constexpr ZSDK_Error kOtherStatusCode = ZSDK_ERR_LOGIN_FAILED;
// Statuses the connection callback keeps for the login (3 only says "still trying").
constexpr std::array<int32_t, 8> kKeptStatuses{2, 4, 101, 102, 103, 104, 105, 106};

// Video codings and the FFmpeg codec numbers of the packets; other codings leave 0.
constexpr std::array<Mapping<int32_t, int32_t>, 6> kCodecs{{
    {1, 27},
    {2, 27},
    {4, 7},
    {5, 7},
    {7, 173},
    {8, 173},
}};

// Frame types and the packets' frame kinds; other types are video of no kind.
constexpr std::array<Mapping<int32_t, int32_t>, 2> kFrameKinds{{
    {RSNET_FRAME_KEY, 1},
    {RSNET_FRAME_OTHER, 3},
}};

// The layer's record type selector and the vendor's record type; others ask for every kind.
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

// Features every protocol-7 device offers.
constexpr std::array<int32_t, 8> kAlwaysSupported{
    ZSDK_FEATURE_LIVE_VIDEO,      2,
    ZSDK_FEATURE_NETWORK,         ZSDK_FEATURE_FIRMWARE_UPGRADE,
    ZSDK_FEATURE_CHANGE_PASSWORD, ZSDK_FEATURE_RESTART,
    ZSDK_FEATURE_FACTORY_RESET,   ZSDK_FEATURE_TIME,
};

// The most channels the per-channel records hold (record-on-motion bits).
constexpr int32_t kMaxChannels = 64;

} // namespace zsdk::backends::rssdk
