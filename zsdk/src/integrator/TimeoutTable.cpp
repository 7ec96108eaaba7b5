/*
 * Translates time-out kinds into slots of one table. Each slot is an atomic of its own, so a
 * reader running beside restoreDefaults can see some slots already reset and others not yet.
 */
#include "integrator/TimeoutTable.h"

namespace zsdk {

TimeoutTable::TimeoutTable()
{
    restoreDefaults();
}

std::optional<std::size_t> TimeoutTable::indexOfKind(int32_t kind)
{
    // Kind 1 lands on index 2 and kind 3 on index 5. Indexes 1 and 4 have no kind, so setKind
    // cannot reach them.
    static constexpr std::array<std::size_t, 7> kIndexOfKind{0, 2, 3, 5, 6, 7, 8};
    if (kind < 0 || kind >= static_cast<int32_t>(kIndexOfKind.size())) {
        return std::nullopt;
    }
    return kIndexOfKind[static_cast<std::size_t>(kind)];
}

int32_t TimeoutTable::at(std::size_t index) const
{
    return values_.at(index).load();
}

std::optional<int32_t> TimeoutTable::ofKind(int32_t kind) const
{
    const auto index = indexOfKind(kind);
    if (!index) {
        return std::nullopt;
    }
    return at(*index);
}

bool TimeoutTable::setKind(int32_t kind, int32_t valueMs)
{
    const auto index = indexOfKind(kind);
    if (!index) {
        return false;
    }
    values_[*index].store(valueMs);
    return true;
}

void TimeoutTable::restoreDefaults()
{
    for (std::size_t i = 0; i < kEntries; ++i) {
        values_[i].store(kDefaults[i]);
    }
}

} // namespace zsdk
