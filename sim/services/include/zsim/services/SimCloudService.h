#pragma once

#include "zsim/Service.h"

#include <memory>

namespace zsim::services {

// The site's remote services as one service of the simulator: made from the site's "cloud" and
// "firmware" sections; cloud devices named only by their MAC take protocol, model, address and
// port from the site's device with that MAC. Null when the site has neither section.
std::unique_ptr<zsim::Service> makeCloudService(const zsim::SiteConfig& site);

// The services configuration (see SiteServices) for a site.
nlohmann::json cloudServicesConfig(const zsim::SiteConfig& site);

} // namespace zsim::services
