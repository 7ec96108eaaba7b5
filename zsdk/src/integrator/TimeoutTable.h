#pragma once

#include "core/InternalApi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace zsdk {

// The nine time-outs (milliseconds) read by the backends and the LAN search without the
// integrator's lock. Kinds 0 to 6 of ZSDK_getTimeout reach seven of them.
class ZSDK_INTERNAL TimeoutTable
{
public:
    static constexpr std::size_t kEntries = 9;
    static constexpr std::array<int32_t, kEntries> kDefaults{10000, 5000, 10000, 30000, 3000,
                                                             100,   3000, 3000,  3000};
    // Index 1: copied into cloud relay requests.
    static constexpr std::size_t kRelayRequestIndex = 1;

    TimeoutTable();

    // The table index of a kind 0 to 6, or none for any other kind.
    static std::optional<std::size_t> indexOfKind(int32_t kind);

    int32_t at(std::size_t index) const;
    // The value of a kind; none for a kind outside 0 to 6.
    std::optional<int32_t> ofKind(int32_t kind) const;
    // Stores any value for a kind 0 to 6; false for any other kind.
    bool setKind(int32_t kind, int32_t valueMs);
    void restoreDefaults();

private:
    std::array<std::atomic<int32_t>, kEntries> values_;
};

} // namespace zsdk
