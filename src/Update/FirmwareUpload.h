#pragma once

#include <cstdint>
#include <functional>
#include <zsdk/firmware.h>
#include <zsdk/types.h>

// What the firmware information service's answer allows.
enum class FirmwareCatalogueAnswer
{
    Available,   // a download address: go on, whatever the status says
    NotFound,    // no address, and the service refused (status 2)
    NotReachable // no address, and no answer changed the status the caller preset
};

// The status a caller presets before the query; the layer leaves it alone when no answer came, and
// writes kFirmwareQueryRefused over it for a refusal.
constexpr int kFirmwareQueryPreset = 8;
constexpr int kFirmwareQueryRefused = 2;

// `answered` is the query's bool: a failed query offers no package, whatever address the reader
// left behind (an entry it refused still fills the address); its status tells a refusal from no
// answer.
FirmwareCatalogueAnswer firmwareCatalogueAnswer(const ZSDK_FirmwareVersionInfo& info, bool answered);

// The stage an upload state stands for. The layer names four stages; any other value means the
// upload went wrong, so that no wait is left open for a state nobody knows.
enum class FirmwareUploadStage
{
    Uploading, // 2: progress = percentage sent
    Upgrading, // 3: progress = the device's percentage
    Rebooting, // 5
    Finished,  // 99: the upload ended; its result record tells whether it went well
    Failed     // 4 and every value not named above
};

FirmwareUploadStage firmwareUploadStage(ZSDK_FirmwareStates state);

// Gives every firmware upload a handler of its own behind the layer's static state callback. The
// user data of an upload request is a token of this registry, not a pointer to an object: a state
// reported after the handler was removed (its owner gone, or the upload given up) finds nothing and
// is dropped, instead of reaching freed memory.
class FirmwareUploadRegistry
{
public:
    using Handler =
        std::function<void(ZSDK_FirmwareStates state, uint8_t progress, const ZSDK_Result* result)>;

    // The token to put into the request's user data.
    static void* add(Handler handler);
    // Once it returns, the handler runs no more and is destroyed: a call running on another thread
    // is waited for. A handler may remove itself.
    static void remove(void* token);
    // For the layer's state callback: runs the token's handler, one call at a time per upload.
    // Does nothing for an unknown or removed token.
    static void dispatch(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result, void* userData);
    // The layer's callback type, for a request whose user data is a token of this registry.
    static void callback(ZSDK_FirmwareStates state, uint8_t progress, ZSDK_Result* result, void* userData)
    {
        dispatch(state, progress, result, userData);
    }
};
