#include "DevicePort.h"

namespace {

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
};

} // namespace

std::shared_ptr<DevicePort> DevicePort::library()
{
    static const auto port = std::make_shared<LibraryPort>();
    return port;
}
