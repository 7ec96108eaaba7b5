#include "DevicePort.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Long enough for a thread woken by the layer's lock to take it.
constexpr std::chrono::milliseconds kHandOver{5};

class LibraryPort : public DevicePort
{
public:
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return ZSDK_login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return ZSDK_logout(id, result); }
    bool liveVideoPlay(ZSDK_LoginId id, ZSDK_LivePlayInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_liveVideoPlay(id, info, result);
    }
    bool liveVideoStop(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) override
    {
        return ZSDK_liveVideoStop(id, handle, result);
    }
    bool archiveSearch(ZSDK_LoginId id, ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_archiveSearch(id, info, result);
    }
    bool archiveVideoPlay(ZSDK_LoginId id, ZSDK_ArchivePlayInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_archiveVideoPlay(id, info, result);
    }
    bool archiveVideoStop(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) override
    {
        return ZSDK_archiveVideoStop(id, handle, result);
    }
    bool archiveVideoPlayControl(ZSDK_LoginId id, int32_t handle, const ZSDK_ArchivePlayControl* control,
                                 ZSDK_Result* result) override
    {
        return ZSDK_archiveVideoPlayControl(id, handle, control, result);
    }
    bool archiveVideoStartExport(ZSDK_LoginId id, ZSDK_ArchiveExportInfo* info, ZSDK_Result* result) override
    {
        return ZSDK_archiveVideoStartExport(id, info, result);
    }
    bool archiveVideoStopExport(ZSDK_LoginId id, int32_t handle, ZSDK_Result* result) override
    {
        return ZSDK_archiveVideoStopExport(id, handle, result);
    }
    LoginAnswer loginAnswers(ZSDK_LoginId id, int channel) override
    {
        LoginAnswer answer = daySearch(id, channel);
        if (answer == LoginAnswer::CannotTell)
            answer = networkRead(id);
        if (answer == LoginAnswer::NoAnswer) {
            // One request left unanswered tells nothing (a recorder busy serving an export answers
            // the next at once): a second question decides. The calls that waited for the layer
            // through the first one's wait go first, so a recorder that stopped answering holds
            // another device's call for one wait, not two.
            std::this_thread::sleep_for(kHandOver);
            answer = networkRead(id);
            if (answer == LoginAnswer::CannotTell)
                answer = daySearch(id, channel);
        }
        return answer;
    }

private:
    static LoginAnswer daySearch(ZSDK_LoginId id, int channel)
    {
        ZSDK_ArchiveSearchInfo search;
        search.channel = channel;
        search.begin = today();
        search.end = search.begin;
        search.end.hour = 23;
        search.end.minute = 59;
        search.end.second = 59;
        ZSDK_Result result;
        return loginAnswerOf(ZSDK_archiveSearch(id, &search, &result), result);
    }
    static LoginAnswer networkRead(ZSDK_LoginId id)
    {
        ZSDK_DeviceIpInfo address;
        ZSDK_Result result;
        return loginAnswerOf(ZSDK_getDeviceIpInfo(id, &address, &result), result);
    }

    static ZSDK_DateTime today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        ZSDK_DateTime day;
        day.year = uint16_t(local.tm_year + 1900);
        day.month = uint8_t(local.tm_mon + 1);
        day.day = uint8_t(local.tm_mday);
        return day;
    }
};

} // namespace

DevicePort::LoginAnswer DevicePort::loginAnswerOf(bool done, const ZSDK_Result& result)
{
    if (done)
        return LoginAnswer::Works;
    if (result.code == ZSDK_ERR_NOT_LOGGED_IN || (result.flag & ZSDK_FLAG_LOGIN_LOST) != 0)
        return LoginAnswer::Lost;
    if ((result.flag & ZSDK_FLAG_NO_ANSWER) != 0)
        return LoginAnswer::NoAnswer;
    // The layer refused it without asking the device (a channel beyond the family's range), the
    // family does not offer it, or its library gives no number to read the refusal by.
    if (result.code == ZSDK_ERR_NOT_SUPPORTED || result.vendorCode == 0)
        return LoginAnswer::CannotTell;
    return LoginAnswer::Works;
}

DevicePort::StartFailure DevicePort::startFailureOf(const ZSDK_Result& failure)
{
    if ((failure.flag & ZSDK_FLAG_NO_ANSWER) != 0)
        return StartFailure::Unanswered;
    // The layer's own refusals (a channel beyond the range, no such feature, no handle left) name
    // another code: only the start codes themselves reach the device.
    const bool deviceStart = failure.code == ZSDK_ERR_LIVE_START || failure.code == ZSDK_ERR_ARCHIVE_PLAY;
    if (deviceStart && failure.vendorCode == 0 && (failure.flag & ZSDK_FLAG_LOGIN_LOST) == 0)
        return StartFailure::WithoutNumber;
    return StartFailure::None;
}

std::shared_ptr<DevicePort> DevicePort::library()
{
    static const auto port = std::make_shared<LibraryPort>();
    return port;
}
