#pragma once

// The family descriptors: one row per protocol (1, 3, 4, 6, 7, 9). A row holds what its family's
// backend has made known so far; a family without a backend yet has its identity only (name and
// default port, from the wire floor's rows that the stand-ins and the simulator read too).

#include "common/Family.h"
#include "core/InternalApi.h"

namespace zsdk::backends {

// The row of a protocol; nullptr for a protocol without one.
ZSDK_INTERNAL const FamilyDescriptor* findFamilyDescriptor(int32_t protocol);

} // namespace zsdk::backends
