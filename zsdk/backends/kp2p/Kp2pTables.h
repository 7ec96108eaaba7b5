#pragma once

// What protocol 3 differs in from the other families: its vendor numbers and their meanings. The
// family's row (backends/Families.h) is made of these tables.

#include "P2PSDKClient.h"
#include "common/Family.h"
#include "zsdk/play.h"
#include "zsdk/result.h"
#include "zsdk/types.h"

#include <array>
#include <cstdint>

namespace zsdk::backends::kp2p {

// The failures that mean the device no longer takes the login: the session is unknown to it, or
// the login's connection failed. Any other number is the device's answer to that one request, on
// a login that works.
constexpr std::array<int32_t, 2> kLostLoginErrors{KP2P_ERR_NOT_LOGGED_IN, KP2P_ERR_CONNECT};
// A request the device did not answer within its wait: a busy device may answer the next at once.
constexpr int32_t kNoAnswerError = KP2P_ERR_TIMEOUT;

// Error values of the login step (kp2p_login); anything else is code 15. Only a wrong user name or
// password ends protocol detection: an address where no device of this family answers is a failed
// connection, so that detection goes on to the next family.
constexpr std::array<ErrorRange, 3> kLoginErrors{{
    {KP2P_ERR_CONNECT, KP2P_ERR_TIMEOUT, ZSDK_ERR_LOGIN_FAILED_2},
    {KP2P_ERR_PASSWORD, KP2P_ERR_USER, ZSDK_ERR_BAD_CREDENTIALS},
    {KP2P_ERR_SESSIONS, KP2P_ERR_SESSIONS, ZSDK_ERR_LOGIN_FAILED_2},
}};

// The library names its codecs; the frame converter turns a name into one of these codings.
constexpr int32_t kCodingH264 = 1;
constexpr int32_t kCodingH265 = 2;
constexpr int32_t kCodingJpeg = 3;

constexpr std::array<CodeMapping, 3> kCodecs{{
    {kCodingH264, ZSDK_CODEC_H264},
    {kCodingH265, ZSDK_CODEC_HEVC},
    {kCodingJpeg, ZSDK_CODEC_MJPEG},
}};

// Video frame types; any other video type is a frame of kind 0.
constexpr std::array<CodeMapping, 2> kFrameKinds{{
    {KP2P_FRAME_KEY, ZSDK_FRAME_KEY},
    {KP2P_FRAME_OTHER, ZSDK_FRAME_OTHER},
}};

// Live video and the archive (feature 2: search, playback, export).
constexpr std::array<FeatureRow, 2> kFeatures{{
    {ZSDK_FEATURE_LIVE_VIDEO, FeatureRule::Always, true},
    {2, FeatureRule::Always, true},
}};

// The interval record type of a search entry's file type; any other file type is 1.
constexpr std::array<CodeMapping, 2> kIntervalTypes{{
    {KP2P_FILE_REGULAR, 2},
    {KP2P_FILE_EVENT, 4},
}};
constexpr int32_t intervalTypeOf(uint32_t fileType)
{
    return lookup(kIntervalTypes, static_cast<int32_t>(fileType), 1);
}

// What a playback asks the library for: the event recordings for record type 4, else all.
constexpr int32_t playTypeOf(int32_t recordType)
{
    return recordType == 4 ? KP2P_PLAY_EVENTS : KP2P_PLAY_ALL;
}

// What a login knows of the device: the library tells nothing, so these are fixed.
constexpr int32_t kDeviceType = 1;
constexpr const char* kFirmwareStamp = "U.3.B.Unknown";
constexpr int32_t kChannels = 3;
// The number of (empty) channel names the family answers.
constexpr std::size_t kChannelNames = 6;

} // namespace zsdk::backends::kp2p
