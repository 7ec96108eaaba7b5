// NetsdkInterface: the device clock, recording, operating mode, motion detection, disks, reboot,
// reset and the password change.

#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "netsdk/NetsdkInterface.h"
#include "netsdk/NetsdkSettingsRecords.h"
#include "netsdk/NetsdkTables.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace tables = zsdk::backends::netsdk;

namespace {

int32_t lastError()
{
    return NetSdk_GetLastError();
}

// A time step that failed: its log line, code 77 with the library's last error.
bool timeFailed(const std::string& what, int32_t answer, ZSDK_Result* result)
{
    // An empty text suppresses the log line but not the failure: the caller still gets the time
    // error with the library's last error.
    if (!what.empty())
        zsdk::logLine(what + " failed with code " + std::to_string(answer));
    return zsdk::fail(result, ZSDK_ERR_TIME, lastError());
}

void printBlock(const std::string& text)
{
    zsdk::traceLine("\n" + text + "\n");
}

} // namespace

// Time.

bool NetsdkInterface::GetTimeAndTimeSettings(ZSDK_TimeSettings* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The settings are put together from four separate reads, each with this wait, so the whole
    // call can take up to about four times as long.
    const int32_t wait = waitMs("time");
    NetsdkNtpRecord ntp{};
    int32_t answer = readConfig(NETSDK_CONFIG_NTP, -1, &ntp, sizeof ntp, wait);
    if (answer != 1)
        return timeFailed("get ntp", answer, result);
    NetsdkSystemTimeRecord clock{};
    answer = readConfig(NETSDK_CONFIG_SYSTEM_TIME, -1, &clock, sizeof clock, wait);
    if (answer != 1)
        return timeFailed("get system time", answer, result);
    // The reads after it take their time: the clock given back is the one of the call's end.
    const auto clockRead = std::chrono::steady_clock::now();
    NetsdkDstRecord dst{};
    answer = readConfig(NETSDK_CONFIG_DST, 0, &dst, sizeof dst, wait);
    if (answer != 1)
        return timeFailed("get DST", answer, result);
    // Nothing is stored until the first three reads have succeeded. A failure of the time zone
    // read below still leaves these fields filled, so the caller must go by the return value and
    // not by the contents.
    settings->ntp = ntp.enabled;
    // The server name is read within the size of its field, so the text does not depend on a
    // closing zero. The layer gets an index into its server list, not the name.
    settings->ntpServer = tables::ntpServerIndex(zsdk::backends::fixedText(ntp.server, sizeof ntp.server));
    settings->daylightSaving = static_cast<uint8_t>(dst.enabled & 0xff);
    settings->deviceTime.year = static_cast<uint16_t>(clock.year);
    settings->deviceTime.month = static_cast<uint8_t>(clock.month);
    settings->deviceTime.day = static_cast<uint8_t>(clock.day);
    settings->deviceTime.hour = static_cast<uint8_t>(clock.hour);
    settings->deviceTime.minute = static_cast<uint8_t>(clock.minute);
    settings->deviceTime.second = static_cast<uint8_t>(clock.second);
    NetsdkTimeZoneRecord zone{};
    answer = readConfig(NETSDK_CONFIG_TIME_ZONE, -1, &zone, sizeof zone, wait);
    if (answer != 1)
        return timeFailed("get tzConfig", answer, result);
    settings->timeZone = tables::timeZoneIndexFromOffset(zone.minutesWest);
    // The clock is moved on by the time passed since clockRead: a device time of 12:00:00 followed
    // by two seconds of further reads is returned as 12:00:02.
    settings->deviceTime = zsdk::runOn(settings->deviceTime, clockRead);
    return succeed(result);
}

bool NetsdkInterface::SetTimeAndTimeSettings(const ZSDK_TimeSettings* settings, ZSDK_Result* result,
                                             std::chrono::steady_clock::time_point askedAt)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // An NTP server index outside the list names no server: refused before anything is written.
    if (settings->ntpServer < 0 || settings->ntpServer >= static_cast<int32_t>(tables::kNtpServers.size()))
        return zsdk::fail(result, ZSDK_ERR_TIME);
    const int32_t wait = waitMs("time");
    // Each part of the time settings is read before it is written, so that fields this method does
    // not set go back to the device as they were.
    NetsdkNtpRecord ntp{};
    int32_t answer = readConfig(NETSDK_CONFIG_NTP, -1, &ntp, sizeof ntp, wait);
    if (answer != 1)
        return timeFailed("get ntp", answer, result);
    ntp.enabled = settings->ntp ? 1 : 0;
    tables::putField(ntp.server, sizeof ntp.server,
                     tables::kNtpServers[static_cast<std::size_t>(settings->ntpServer)]);
    // The interval has no counterpart in the settings: 60 replaces whatever the device held, also
    // when NTP is being switched off.
    ntp.interval = 60;
    answer = writeConfig(NETSDK_CONFIG_NTP, -1, &ntp, sizeof ntp, wait);
    if (answer != 1)
        return timeFailed("set ntp", answer, result);

    NetsdkDstRecord dst{};
    answer = readConfig(NETSDK_CONFIG_DST, 0, &dst, sizeof dst, wait);
    if (answer != 1)
        return timeFailed("get DST", answer, result);
    // The two rules below are written even when daylight saving is off. They carry the year of the
    // requested device time, so they are only right for that year.
    dst.enabled = settings->daylightSaving ? 1 : 0;
    const int32_t year = settings->deviceTime.year;
    dst.start = NetsdkDstRule{year, 3, 4, 2, 1};
    dst.end = NetsdkDstRule{year, 10, 4, 2, 1};
    answer = writeConfig(NETSDK_CONFIG_DST, -1, &dst, sizeof dst, wait);
    if (answer != 1)
        return timeFailed("", answer, result);
    // The clock comes last, so that the time spent on all earlier steps is counted in it. If the
    // time zone fails, the clock is not written; the NTP and daylight saving steps are already on
    // the device and are not taken back.
    return writeTimeZone(*settings, result) && writeSystemTime(*settings, askedAt, result);
}

// On success the result is left untouched, because writeSystemTime fills it at the end of the
// chain. Calling this step alone would need the caller to set the result.
bool NetsdkInterface::writeTimeZone(const ZSDK_TimeSettings& settings, ZSDK_Result* result)
{
    const int32_t wait = waitMs("time");
    NetsdkTimeZoneRecord zone{};
    int32_t answer = readConfig(NETSDK_CONFIG_TIME_ZONE, -1, &zone, sizeof zone, wait);
    if (answer != 1)
        return timeFailed("get tzConfig", answer, result);
    zone.minutesWest = tables::timeZoneOffsetFromIndex(settings.timeZone);
    answer = writeConfig(NETSDK_CONFIG_TIME_ZONE, -1, &zone, sizeof zone, wait);
    if (answer != 1)
        return timeFailed("set tzConfig", answer, result);
    return true;
}

bool NetsdkInterface::writeSystemTime(const ZSDK_TimeSettings& settings,
                                      std::chrono::steady_clock::time_point askedAt, ZSDK_Result* result)
{
    const int32_t wait = waitMs("time");
    NetsdkSystemTimeRecord clock{};
    // The read comes before the new time is worked out, so its own duration is counted too. If
    // 10:00:00 was asked for and three seconds have passed when the read is done, 10:00:03 is
    // written.
    int32_t answer = readConfig(NETSDK_CONFIG_SYSTEM_TIME, -1, &clock, sizeof clock, wait);
    if (answer != 1)
        return timeFailed("get sdkSysTime", answer, result);
    // The settings before it took their time: the clock has run on since it was asked for.
    const ZSDK_DateTime now = zsdk::runOn(settings.deviceTime, askedAt);
    clock.year = now.year;
    clock.month = now.month;
    clock.day = now.day;
    clock.hour = now.hour;
    clock.minute = now.minute;
    clock.second = now.second;
    answer = writeConfig(NETSDK_CONFIG_SYSTEM_TIME, -1, &clock, sizeof clock, wait);
    if (answer != 1)
        return timeFailed("", answer, result);
    return succeed(result);
}

// Recording.

bool NetsdkInterface::getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    NetsdkRecordingRecord record{};
    for (int32_t c = 0; c < cachedDeviceInfo_.totalChannels; ++c) {
        // The record is shared by all passes of the loop and cleared each time, so that nothing of
        // one channel can show up in the next.
        record = NetsdkRecordingRecord{};
        uint32_t returned = 0;
        // Only a positive answer with the whole record is a read.
        if (readConfig(NETSDK_CONFIG_RECORDING, c, &record, sizeof record, waitMs("recording read"),
                       &returned) < 1 ||
            returned != sizeof record)
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
        // emplace does not replace an existing entry, so the map should come in empty. If a later
        // channel fails, the channels read before it remain in the map although the call returns
        // false.
        settings->emplace(c, tables::recordSettingsFromRecord(record));
    }
    return succeed(result);
}

bool NetsdkInterface::setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    // A missing map gives the record settings error here, whereas the read above answers with the
    // bad argument code.
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
    const int32_t wait = waitMs("recording write");
    NetsdkRecordingRecord record{};
    for (int32_t c = 0; c < cachedDeviceInfo_.totalChannels; ++c) {
        // A channel the map does not hold keeps what the device has.
        const auto entry = settings->find(c);
        if (entry == settings->end())
            continue;
        record = NetsdkRecordingRecord{};
        uint32_t returned = 0;
        // The current record is read whole before it is changed, and a short read is refused.
        // Otherwise the write below would send zeros for the part that did not arrive.
        if (readConfig(NETSDK_CONFIG_RECORDING, c, &record, sizeof record, wait, &returned) < 1 ||
            returned != sizeof record)
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
        // Settings that do not fit the record stop the call before this channel is written, with
        // no vendor code because the library was not at fault.
        if (!tables::recordSettingsToRecord(entry->second, record))
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
        const int32_t answer = writeConfig(NETSDK_CONFIG_RECORDING, c, &record, sizeof record, wait);
        // Channels are written one at a time without a way back: if channel 2 fails, channels 0
        // and 1 keep their new settings. The loop ends at the first failure and later channels are
        // not tried.
        if (answer != 1) {
            printBlock("channelNumber " + std::to_string(c) + " Error H264_DVR_SetDevConfig " +
                       std::to_string(answer));
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
        }
    }
    return succeed(result);
}

// Operating mode.

bool NetsdkInterface::getOperatingModeSettings(ZSDK_OperatingModeSettings* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    *settings = ZSDK_OperatingModeSettings{};
    NetsdkOperatingModeListRecord record{};
    uint32_t returned = 0;
    // A record of the wrong size is refused like a failed read. The settings were reset above, so
    // after a failure they hold default values and not the caller's old ones.
    if (readConfig(NETSDK_CONFIG_OPERATING_MODES, -1, &record, sizeof record, waitMs("operating mode"),
                   &returned) < 1 ||
        returned != sizeof record) {
        printBlock(" Error H264_DVR_GetDevConfig 0");
        return zsdk::fail(result, ZSDK_ERR_OPERATING_MODE, lastError());
    }
    *settings = tables::operatingModesFromRecord(record);
    return succeed(result);
}

bool NetsdkInterface::setOperatingModeSettings(const ZSDK_OperatingModeSettings* settings,
                                               ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_OPERATING_MODE);
    const int32_t wait = waitMs("operating mode");
    NetsdkOperatingModeRecord record{};
    // The record goes back whole: it is written only over what was read.
    if (readConfig(NETSDK_CONFIG_OPERATING_MODE, -1, &record, sizeof record, wait) < 1)
        return zsdk::fail(result, ZSDK_ERR_OPERATING_MODE, lastError());
    // Only the current mode is changed, through a different command from the one the read method
    // uses for its list of modes.
    record.current = settings->currentMode;
    const int32_t answer = writeConfig(NETSDK_CONFIG_OPERATING_MODE, -1, &record, sizeof record, wait);
    printBlock("void NetsdkInterface::setOperatingModeSettings bSuccess = " + std::to_string(answer));
    // This answer means the mode was accepted but needs a restart. The call returns true while the
    // result carries the restart code, the vendor's answer and the flag 1, so callers must not
    // take a nonzero code alone as failure. The test has to stand before the general one.
    if (answer == NETSDK_ERR_NEEDS_REBOOT) {
        printBlock("NEED TO REBOOT ");
        if (result)
            *result = ZSDK_Result{ZSDK_ERR_RESTART, answer, 1};
        return true;
    }
    // The vendor code reported is the write's own answer, not the library's last error as in the
    // read above.
    if (answer < 1) {
        printBlock("ERROR ");
        return zsdk::fail(result, ZSDK_ERR_OPERATING_MODE, answer);
    }
    printBlock("Configuration done. ");
    return succeed(result);
}

// Motion detection.

bool NetsdkInterface::getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                             ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t wait = waitMs("motion");
    // The motion calls report the library's answer itself as the vendor code, so the helper takes
    // it as an argument and does not ask for the last error.
    auto failed = [result](int32_t answer) {
        printBlock("ERROR ");
        return zsdk::fail(result, ZSDK_ERR_MOTION, answer);
    };
    // Channel -1 asks for all channels in one read, so the buffer must have room for
    // NETSDK_MAX_CHANNELS records, however few channels the device has.
    auto records = std::make_unique<NetsdkMotionRecord[]>(NETSDK_MAX_CHANNELS);
    int32_t answer = readConfig(NETSDK_CONFIG_MOTION, -1, records.get(),
                                sizeof(NetsdkMotionRecord) * NETSDK_MAX_CHANNELS, wait);
    if (answer < 1)
        return failed(answer);
    printBlock("Configuration done. ");
    NetsdkMotionGridRecord grid{};
    answer = readConfig(NETSDK_CONFIG_MOTION_GRID, 0, &grid, sizeof grid, wait);
    if (answer < 1)
        return failed(answer);
    NetsdkMotionRecord first{};
    answer = readConfig(NETSDK_CONFIG_MOTION, 0, &first, sizeof first, wait);
    if (answer < 1)
        return failed(answer);
    // The first channel's record decides for the whole device whether the motion area is a grid,
    // and the grid read for channel 0 is used for every channel as well.
    const bool isGrid = tables::isGridMotionRecord(first);
    // The count is held to the size of the record buffer, since a device that reports more
    // channels would otherwise send the loop past its end.
    const int32_t total =
        std::min(cachedDeviceInfo_.totalChannels, static_cast<int32_t>(NETSDK_MAX_CHANNELS));
    // Entries are appended, so the list should come in empty for index and channel to agree. All
    // reads are done by now, so a failed call adds nothing.
    for (int32_t c = 0; c < total; ++c)
        settings->push_back(tables::motionSettingsFromRecord(records[static_cast<std::size_t>(c)],
                                                             cachedDeviceInfo_.totalChannels, isGrid, grid));
    return succeed(result);
}

bool NetsdkInterface::setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                             ZSDK_Result* result)
{
    // The count is worked out before the list is checked because the check needs it. A negative
    // count is raised to 0 there: cast to size_t, -1 would be a huge number that no list could
    // reach. Entries beyond the count are ignored.
    const int32_t total =
        std::min(cachedDeviceInfo_.totalChannels, static_cast<int32_t>(NETSDK_MAX_CHANNELS));
    // One entry per channel: a shorter list would leave channels without settings to write.
    if (!settings || settings->size() < static_cast<std::size_t>(std::max(total, 0)))
        return zsdk::fail(result, ZSDK_ERR_MOTION);
    // The present records of all channels are fetched first, so that the conversion changes only
    // what the settings cover and the rest is written back unchanged.
    auto records = std::make_unique<NetsdkMotionRecord[]>(NETSDK_MAX_CHANNELS);
    const int32_t answer = readConfig(NETSDK_CONFIG_MOTION, -1, records.get(),
                                      sizeof(NetsdkMotionRecord) * NETSDK_MAX_CHANNELS, waitMs("motion"));
    if (answer < 1) {
        printBlock("ERROR ");
        return zsdk::fail(result, ZSDK_ERR_MOTION, answer);
    }
    printBlock("Configuration done. ");
    for (int32_t c = 0; c < total; ++c)
        tables::motionSettingsToRecord((*settings)[static_cast<std::size_t>(c)],
                                       cachedDeviceInfo_.totalChannels, records[static_cast<std::size_t>(c)]);
    // Writing starts only after all records have been converted. It goes channel by channel with a
    // fixed wait, and a failure leaves the channels before it already changed.
    for (int32_t c = 0; c < total; ++c) {
        const int32_t written = writeConfig(NETSDK_CONFIG_MOTION, c, &records[static_cast<std::size_t>(c)],
                                            sizeof(NetsdkMotionRecord), tables::kMotionWriteMs);
        if (written < 1) {
            printBlock("ERROR ");
            return zsdk::fail(result, ZSDK_ERR_MOTION, written);
        }
    }
    return succeed(result);
}

// Disks.

bool NetsdkInterface::getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result)
{
    if (!storage)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    NetsdkStorageRecord record{};
    if (readConfig(NETSDK_CONFIG_STORAGE, 0, &record, sizeof record, waitMs("general")) < 1)
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    // The disks are added to the caller's list, so it should come in empty. The check below looks
    // at the list itself, and older entries would hide a device that reported nothing.
    tables::appendStorage(record, *storage);
    if (storage->empty())
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    return succeed(result);
}

bool NetsdkInterface::formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result)
{
    // A position outside the list is refused without a device request.
    if (!storage || position >= storage->size())
        return zsdk::fail(result, ZSDK_ERR_STORAGE);
    // What is needed from the entry is copied into the request now. The format then works on local
    // data only while the layer's lock is released.
    const ZSDK_StorageInfo& entry = (*storage)[position];
    NetsdkFormatRequest request{};
    request.kind = 3;
    request.logical = entry.partitionId;
    // The layer counts disks from 1 and the request from 0, so disk 1 is sent as 0.
    request.disk = entry.diskNumber - 1;
    // A format takes the device minutes: other devices' calls go on meanwhile.
    int32_t answer = 0;
    context_.outsideLayerLock(
        [&] { answer = writeConfig(NETSDK_CONFIG_FORMAT, -1, &request, sizeof request, waitMs("format")); });
    if (answer == 1) {
        printBlock("H264_DVR_SUCCESS");
        return succeed(result);
    }
    // The device has accepted the format but wants a restart: this is a success with the restart
    // flag set, and it must be told apart from the failures below.
    if (answer == NETSDK_ERR_NEEDS_REBOOT) {
        printBlock("need to reboot");
        return succeed(result, true);
    }
    printBlock("format error, code " + std::to_string(answer));
    return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
}

// Maintenance.

bool NetsdkInterface::rebootDevice(ZSDK_Result* result)
{
    bool restarted = false;
    int32_t error = 0;
    // The wait for the device runs without the layer's lock, so calls to other devices are not
    // held up by it.
    context_.outsideLayerLock([&] {
        restarted = NetSdk_ControlDevice(session_.login(), 0, waitMs("reboot"));
        // The error is read right after the call and still inside the lambda. Once other calls can
        // run, the last error might no longer be this one's.
        error = restarted ? 0 : lastError();
    });
    if (!restarted)
        return zsdk::fail(result, ZSDK_ERR_RESTART, error);
    return succeed(result);
}

bool NetsdkInterface::resetDevice(ZSDK_Result* result)
{
    NetsdkResetRequest request{};
    // Every byte of parts is set to 1, which selects all parts for the reset; end is set apart
    // from them to 0.
    std::memset(request.parts, 1, sizeof request.parts);
    request.end = 0;
    const int32_t answer = writeConfig(NETSDK_CONFIG_RESET, -1, &request, sizeof request, tables::kResetMs);
    // The error is saved before the log line and the pause, because other calls can run during the
    // pause and change the library's last error.
    const int32_t error = answer >= 1 ? 0 : lastError();
    zsdk::logLine("H264_DVR_SetDevConfig error = " + std::to_string(answer));
    // The pause is made after a failed write as well as a good one, and outside the layer's lock
    // so that only this call waits. A negative wait is taken as 0.
    context_.outsideLayerLock(
        [&] { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(waitMs("reset pause"), 0))); });
    // The result is what the device answered.
    if (answer == NETSDK_ERR_NEEDS_REBOOT)
        return succeed(result, true);
    if (answer < 1)
        return zsdk::fail(result, ZSDK_ERR_RESTART, error);
    return succeed(result);
}

// The login data is only read: after a success info still holds the old password, so the caller
// has to store the new one before logging in with it again.
bool NetsdkInterface::changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                                     ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // The library encodes each password into a buffer of this size, and the encoded text, not the
    // plain one, goes into the record.
    char oldEncoded[100] = {};
    char newEncoded[100] = {};
    NetsdkPasswordRecord record{};
    // Texts the record has no room for, or the library cannot encode, are refused before the write.
    if (!H264_DVR_EncryptPassword(oldEncoded, info->password.c_str()) ||
        !H264_DVR_EncryptPassword(newEncoded, newPassword.c_str()) ||
        !tables::putField(record.user, sizeof record.user, info->user) ||
        !tables::putField(record.oldPassword, sizeof record.oldPassword, oldEncoded) ||
        !tables::putField(record.newPassword, sizeof record.newPassword, newEncoded))
        return zsdk::fail(result, ZSDK_ERR_PASSWORD);
    const int32_t answer =
        writeConfig(NETSDK_CONFIG_PASSWORD, 0, &record, sizeof record, tables::kPasswordMs);
    std::memset(oldEncoded, 0, sizeof oldEncoded);
    std::memset(newEncoded, 0, sizeof newEncoded);
    // Only the answer 1 counts as success here. A request for a restart has no case of its own and
    // would be reported as a password error.
    if (answer != 1) {
        zsdk::logLine("set new password failed with code " + std::to_string(answer));
        return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    }
    zsdk::logLine("Password changed: ");
    return succeed(result);
}
