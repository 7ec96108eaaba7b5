#pragma once

#include "backend/BackendContext.h"
#include "common/Family.h"

#include <cstddef>
#include <cstdint>

namespace zsdk::backends {

// The length of a family's wait by name: its entry of the layer's time-out table, or its fixed
// length (which the backend's context may replace); the table's general entry for a name the family
// has no row for.
inline int32_t familyWaitMs(const FamilyDescriptor& family, const zsdk::BackendContext& context,
                            const char* name)
{
    const TimeoutRow* row = family.timeout(name);
    if (!row)
        return context.timeoutEntryMs(0);
    return row->layerEntry >= 0 ? context.timeoutEntryMs(static_cast<std::size_t>(row->layerEntry))
                                : context.fixedWaitMs(row->name, row->fixedMs);
}

} // namespace zsdk::backends
