#pragma once

#include "ArchivePlayInfo.h"
#include "ExportInfo.h"
#include "FirmwareUpgradeInfo.h"
#include "HandleRegistry.h"
#include "LivePlayInfo.h"
#include "TickSource.h"
#include "core/InternalApi.h"

#include <functional>
#include <memory>

namespace zsdk {

// The live plays of one backend.
class LivePlayRegistry : public HandleRegistry<LivePlayInfo>
{};

ZSDK_INTERNAL std::shared_ptr<LivePlayRegistry> makeLivePlayRegistry();

// The process-wide registries of archive plays, exports and firmware uploads of every backend.
ZSDK_INTERNAL HandleRegistry<ArchivePlayInfo>& archivePlays();
ZSDK_INTERNAL HandleRegistry<ExportInfo>& exports();
ZSDK_INTERNAL HandleRegistry<FirmwareUpgradeInfo>& firmwareUpgrades();

// The tick source of each new archive play's pacing queue: null means the 20 ms timer. Tests install
// a factory of hand-driven sources; an empty factory restores the timer.
using TickSourceFactory = std::function<std::unique_ptr<TickSource>()>;
ZSDK_INTERNAL void setArchiveTickSourceFactory(TickSourceFactory factory);
ZSDK_INTERNAL std::unique_ptr<TickSource> makeArchiveTickSource();

} // namespace zsdk
