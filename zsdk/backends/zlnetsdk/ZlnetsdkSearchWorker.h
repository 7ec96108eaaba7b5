// zlnetsdk's search of the LAN search's vendor phase.
#pragma once

#include "search/BaseSearchWorker.h"
#include "zlnetsdk.h"

#include <functional>

namespace zsdk::search {

// The library calls of the search (ordinals 134 and 90); tests put scripted ones in their place.
struct ZSDK_INTERNAL ZlnetsdkSearchCalls
{
    std::function<int32_t(char* buffer, int32_t size, int32_t* returnedLength, int32_t waitMs)> search;
    std::function<uint32_t()> lastError;

    static ZlnetsdkSearchCalls linked();
};

class ZSDK_INTERNAL ZlnetsdkSearchWorker final : public VendorSearchWorker<ZlnetsdkSearchCalls>
{
public:
    using VendorSearchWorker::VendorSearchWorker;

    static constexpr int32_t kBufferSize = 39936;
    // The whole records within the returned length, never beyond the buffer.
    static std::vector<ZSDK_Search_DeviceInfo> devicesOf(const char* buffer, int32_t bufferSize,
                                                         int32_t returnedLength);

protected:
    void exec() override;

private:
};

} // namespace zsdk::search
