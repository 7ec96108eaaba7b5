// Exported live, archive and export functions.
#include "integrator/SdkIntegrator.h"

using zsdk::Checks;
using zsdk::requirePointers;
using zsdk::SdkIntegrator;

namespace {

SdkIntegrator& integrator()
{
    return SdkIntegrator::instance();
}

// Refuses a null request and one without a packet callback, as the played packets would have
// nowhere to go. The pointer is tested first, so a null request is not read.
template <typename Request> ZSDK_Error requireRequestWithCallback(const Request* request)
{
    return request && request->packetCallback ? ZSDK_OK : ZSDK_ERR_BAD_ARGUMENT;
}

// Compares the date and ignores the time: 00:00 and 23:59 of one day match, while 23:59 and 00:00
// a minute later do not.
bool sameCalendarDay(const ZSDK_DateTime& a, const ZSDK_DateTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

bool ZSDK_liveVideoPlay(ZSDK_LoginId id, ZSDK_LivePlayInfo* info, ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, Checks{requireRequestWithCallback(info)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.liveVideoPlay(info, r); });
}

bool ZSDK_liveVideoStop(ZSDK_LoginId id, int32_t playHandle, ZSDK_Result* result)
{
    // The handle goes on as given, so an unknown one is for the backend to judge.
    return integrator().onDevice(id, result, Checks{}, [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.liveVideoStop(playHandle, r);
    });
}

bool ZSDK_getArchiveAvailable(ZSDK_LoginId id, bool* available, ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, available)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.getArchiveAvailable(available, r); });
}

bool ZSDK_archiveSearch(ZSDK_LoginId id, ZSDK_ArchiveSearchInfo* info, ZSDK_Result* result)
{
    // A search covers one calendar day: a range over midnight is refused with the same code as a
    // null info, and the caller has to split it into a search per day.
    const ZSDK_Error check =
        info && sameCalendarDay(info->begin, info->end) ? ZSDK_OK : ZSDK_ERR_BAD_ARGUMENT;
    return integrator().onDevice(id, result, Checks{check}, [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.archiveSearch(info, r);
    });
}

bool ZSDK_archiveVideoPlay(ZSDK_LoginId id, ZSDK_ArchivePlayInfo* info, ZSDK_Result* result)
{
    return integrator().onDevice(
        id, result, Checks{requireRequestWithCallback(info)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.archiveVideoPlay(info, r); });
}

bool ZSDK_archiveVideoPlayControl(ZSDK_LoginId id, int32_t playHandle, const ZSDK_ArchivePlayControl* control,
                                  ZSDK_Result* result)
{
    // Command 0 is refused like a missing record; any other number is left to the backend. The
    // null test must come first because command is read through the pointer.
    const ZSDK_Error check = control && control->command != 0 ? ZSDK_OK : ZSDK_ERR_BAD_ARGUMENT;
    return integrator().onDevice(id, result, Checks{check}, [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.archiveVideoPlayControl(playHandle, control, r);
    });
}

bool ZSDK_archiveVideoStop(ZSDK_LoginId id, int32_t playHandle, ZSDK_Result* result)
{
    return integrator().onDevice(id, result, Checks{}, [&](BaseSdkInterface& b, ZSDK_Result* r) {
        return b.archiveVideoStop(playHandle, r);
    });
}

bool ZSDK_archiveVideoStartExport(ZSDK_LoginId id, ZSDK_ArchiveExportInfo* info, ZSDK_Result* result)
{
    // Unlike the plays, an export is not required to carry a callback here; the pointer test is
    // the whole check.
    return integrator().onDevice(
        id, result, Checks{requirePointers(ZSDK_ERR_BAD_ARGUMENT, info)},
        [&](BaseSdkInterface& b, ZSDK_Result* r) { return b.addArchiveVideoExportInfo(info, r); });
}

bool ZSDK_archiveVideoStopExport(ZSDK_LoginId id, int32_t exportHandle, ZSDK_Result* result)
{
    // Starting goes to the backend through onDevice, but stopping goes to the integrator's own
    // method, so a change to one path does not reach the other.
    return integrator().archiveVideoStopExport(id, exportHandle, result);
}
