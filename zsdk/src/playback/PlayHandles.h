#pragma once

#include "core/InternalApi.h"

#include <cstdint>

namespace zsdk {

// Issues the play, export and upgrade handles of the whole process from one counter: every handle is
// non-zero and never handed out twice, so a late vendor callback or a stale caller handle finds
// nothing rather than someone else's record, and a live handle can never name an archive play.
// Returns 0 once the 32-bit range is used up (after about two billion starts).
ZSDK_INTERNAL int32_t issuePlayHandle();

} // namespace zsdk
