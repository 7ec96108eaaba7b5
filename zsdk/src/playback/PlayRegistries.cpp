#include "PlayRegistries.h"

#include <mutex>

namespace zsdk {

std::shared_ptr<LivePlayRegistry> makeLivePlayRegistry()
{
    return std::make_shared<LivePlayRegistry>();
}

// The registries live as long as the process: backends may still stop their plays while static
// objects are being destroyed at exit.
HandleRegistry<ArchivePlayInfo>& archivePlays()
{
    static auto* registry = new HandleRegistry<ArchivePlayInfo>();
    return *registry;
}

HandleRegistry<ExportInfo>& exports()
{
    static auto* registry = new HandleRegistry<ExportInfo>();
    return *registry;
}

HandleRegistry<FirmwareUpgradeInfo>& firmwareUpgrades()
{
    static auto* registry = new HandleRegistry<FirmwareUpgradeInfo>();
    return *registry;
}

namespace {

struct TickSourceFactorySlot
{
    std::mutex mutex;
    TickSourceFactory factory;
};

TickSourceFactorySlot& tickSourceFactorySlot()
{
    static auto* slot = new TickSourceFactorySlot();
    return *slot;
}

} // namespace

void setArchiveTickSourceFactory(TickSourceFactory factory)
{
    std::lock_guard<std::mutex> lock(tickSourceFactorySlot().mutex);
    tickSourceFactorySlot().factory = std::move(factory);
}

std::unique_ptr<TickSource> makeArchiveTickSource()
{
    std::lock_guard<std::mutex> lock(tickSourceFactorySlot().mutex);
    return tickSourceFactorySlot().factory ? tickSourceFactorySlot().factory() : nullptr;
}

} // namespace zsdk
