// The protocol-7 backend's recording and motion settings: whole per-channel lists read, changed
// field by field and written back, so bytes this backend does not map go back as they were read.
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "rssdk/RssdkInterface.h"
#include "rssdk/RssdkQueries.h"
#include "rssdk/RssdkRecords.h"
#include "rssdk/RssdkResults.h"
#include "rssdk/RssdkTables.h"

#include <algorithm>
#include <cstring>

namespace rssdk = zsdk::backends::rssdk;
using rssdk::lastError;
using rssdk::succeed;

namespace {

// Sends a whole list back in one call. The request only points at the vector's data and at `main`,
// so both must stay alive until RSNetSetParam returns. `main` is null for the schedule and motion
// lists, which are written without a main record. Callers treat 0 as failure and then ask
// lastError() for the reason.
template <typename Record>
uint32_t writeList(RSHANDLE connection, uint32_t kind, const void* main, const std::vector<Record>& records)
{
    RssdkSetParamRequest request{};
    request.kind = kind;
    request.main = main;
    request.elements = records.data();
    request.count = static_cast<uint32_t>(records.size());
    return static_cast<uint32_t>(RSNetSetParam(connection, &request));
}

} // namespace

// Fetches what getRecordSettings and setRecordSettings both start from. On true, each vector holds
// at least totalChannels records, which is what lets both callers index channels[c] and
// schedules[c] without a check of their own.
bool RssdkInterface::readRecordLists(RssdkRecordMainRecord& main,
                                     std::vector<RssdkRecordChannelRecord>& channels,
                                     std::vector<RssdkRecordScheduleRecord>& schedules, ZSDK_Result* result)
{
    // Zeroed here because the callers declare it without an initializer and queryList fills it
    // only when the library delivers a main record.
    main = RssdkRecordMainRecord{};
    // The schedules are not requested once the first query has failed, so lastError() still
    // belongs to the call that failed.
    if (!rssdk::queryList(connection_, RSNET_PARAM_RECORD, channels, &main, sizeof main) ||
        !rssdk::queryList(connection_, RSNET_PARAM_RECORD_SCHEDULE, schedules))
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
    // A device that lists fewer channels than it has cannot be read or written channel by channel.
    const auto total = static_cast<std::size_t>(std::max(cachedDeviceInfo_.totalChannels, 0));
    // A negative channel count was clamped to 0 above; cast directly, -1 would become a huge size
    // and no list would be long enough. Longer lists pass, and their extra records go back
    // unchanged on a write. No library error is attached, since both queries succeeded.
    if (channels.size() < total || schedules.size() < total) {
        zsdk::logLine("RssdkInterface: the device listed fewer recording records than channels");
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
    }
    return true;
}

// Fills the map by channel number, from 0 up. emplace keeps the value of a key that is already
// present, so the device's values show up only for channels the map does not hold yet. A failure
// at channel 2 leaves channels 0 and 1 in the map.
bool RssdkInterface::getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RssdkRecordMainRecord main;
    std::vector<RssdkRecordChannelRecord> channels;
    std::vector<RssdkRecordScheduleRecord> schedules;
    if (!readRecordLists(main, channels, schedules, result))
        return false;
    for (int32_t c = 0; c < cachedDeviceInfo_.totalChannels; ++c) {
        std::optional<ZSDK_RecordSettings> converted =
            rssdk::recordSettingsFromRecords(main, channels[c], schedules[c]);
        // Conversion fails when a day of this channel's schedule breaks into more than four
        // periods.
        if (!converted)
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
        settings->emplace(c, std::move(*converted));
    }
    return succeed(result);
}

// Reads the lists, edits the copies and sends them only after the whole map has been checked, so a
// missing channel, a bad period or mixed modes change nothing on the device. The channel list goes
// out before the schedules; if the second write fails, the first has already been accepted.
bool RssdkInterface::setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
    RssdkRecordMainRecord main;
    std::vector<RssdkRecordChannelRecord> channels;
    std::vector<RssdkRecordScheduleRecord> schedules;
    if (!readRecordLists(main, channels, schedules, result))
        return false;
    bool manual = false;
    bool scheduled = false;
    for (int32_t c = 0; c < cachedDeviceInfo_.totalChannels; ++c) {
        const auto found = settings->find(c);
        // The map must name each of the device's channels; a partial map is refused, not taken as
        // "leave the others alone".
        if (found == settings->end())
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
        const ZSDK_RecordSettings& wanted = found->second;
        // The channel byte is 1 for manual and scheduled alike; main.mode, set after the loop,
        // tells them apart. An unknown mode keeps the byte as it was read.
        switch (wanted.recordMode) {
        case 0:
            channels[c].record = 0;
            break;
        case 1:
            channels[c].record = 1;
            manual = true;
            break;
        case 2:
            channels[c].record = 1;
            scheduled = true;
            break;
        default:
            break;
        }
        channels[c].preRecord = wanted.preRecord;
        // Rebuilds the channel's slot table from scratch, so a day missing from the wanted
        // schedule ends up with no recording.
        if (!rssdk::scheduleToSlots(wanted.schedule, schedules[c].slots))
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
    }
    // Manual recording is a mode of the whole device: channels cannot mix it with recording by
    // schedule.
    if (manual && scheduled) {
        zsdk::logLine("RssdkInterface::setRecordSettings() manual and scheduled channels cannot be mixed");
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
    }
    // Mode 2 is manual. Scheduled channels only have to take the device out of it; any other mode
    // stays as read, and so does mode 2 when no channel asks for a schedule.
    if (manual)
        main.mode = 2;
    else if (scheduled && main.mode == 2)
        main.mode = 0;
    if (writeList(connection_, RSNET_PARAM_RECORD, &main, channels) == 0)
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
    if (writeList(connection_, RSNET_PARAM_RECORD_SCHEDULE, nullptr, schedules) == 0)
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
    return succeed(result);
}

// Appends one entry per channel to the caller's vector, in channel order, and touches it only
// after the reads and checks have succeeded.
bool RssdkInterface::getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                            ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    RssdkDeviceRecord device{};
    if (RSNetGetDevInfo(connection_, &device, sizeof device) == 0)
        return zsdk::fail(result, ZSDK_ERR_MOTION, lastError());
    std::vector<RssdkMotionRecord> records;
    if (!rssdk::queryList(connection_, RSNET_PARAM_MOTION, records))
        return zsdk::fail(result, ZSDK_ERR_MOTION, lastError());
    // The cap keeps channel numbers within what the layer's motion settings are converted for. A
    // negative count gives loops that do not run, and the max() below keeps it from turning into a
    // huge size.
    const int32_t total = std::min(cachedDeviceInfo_.totalChannels, rssdk::kMaxChannels);
    if (records.size() < static_cast<std::size_t>(std::max(total, 0)))
        return zsdk::fail(result, ZSDK_ERR_MOTION);
    // A pass of its own before the conversion: if channel 3 has a bad grid, channels 0 to 2 have
    // not been appended yet.
    for (int32_t c = 0; c < total; ++c) {
        // A grid larger than the record holds is not the device's to report.
        if (!rssdk::motionCells(records[c]))
            return zsdk::fail(result, ZSDK_ERR_MOTION);
    }
    for (int32_t c = 0; c < total; ++c)
        settings->push_back(rssdk::motionSettingsFromRecord(records[c], isCamera(), total));
    return succeed(result);
}

// Entries are matched to channels by position. A list shorter than the channel count is refused
// and surplus entries are ignored. The edits are made on the records just read, so a failure at
// one channel sends nothing for the others.
bool RssdkInterface::setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                            ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_MOTION);
    std::vector<RssdkMotionRecord> records;
    if (!rssdk::queryList(connection_, RSNET_PARAM_MOTION, records))
        return zsdk::fail(result, ZSDK_ERR_MOTION, lastError());
    {
        std::lock_guard lock(queryMutex_);
        zsdk::logLine("RssdkInterface::VideoMotionSoleParamDataCallback() finished : 1");
    }
    const int32_t total = std::min(cachedDeviceInfo_.totalChannels, rssdk::kMaxChannels);
    if (records.size() < static_cast<std::size_t>(std::max(total, 0)) ||
        settings->size() < static_cast<std::size_t>(std::max(total, 0)))
        return zsdk::fail(result, ZSDK_ERR_MOTION);
    for (int32_t c = 0; c < total; ++c) {
        if (!rssdk::motionSettingsToRecord((*settings)[c], isCamera(), total, records[c]))
            return zsdk::fail(result, ZSDK_ERR_MOTION);
    }
    if (writeList(connection_, RSNET_PARAM_MOTION, nullptr, records) == 0) {
        // Fetched once, before logging, so that the log line and the result carry the same number.
        const int32_t error = lastError();
        zsdk::logLine("AlarmScheduleSoleParam error: " + std::to_string(static_cast<uint32_t>(error)));
        return zsdk::fail(result, ZSDK_ERR_MOTION, error);
    }
    return succeed(result);
}
