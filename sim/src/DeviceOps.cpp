// The maintenance and settings operations of a simulated device, on its semantic state.

#include "DeviceInternal.h"

namespace zsim {

using nlohmann::json;
using namespace detail;

std::optional<json> Device::handleMaintenance(const std::string& op, const json& request,
                                              const EventSink& event)
{
    (void)op, (void)request, (void)event;
    return std::nullopt;
}

json Device::setSettings(const std::string& section, const json& value)
{
    std::lock_guard lock(stateMutex_);
    if (!sections_.contains(section))
        return failure("no_section");
    sections_[section] = value;
    return {{"ok", true}};
}

json Device::digitalChannels() const
{
    return json::array();
}

} // namespace zsim
