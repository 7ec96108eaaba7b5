#include "ServiceTable.h"

std::vector<zsim::ServiceFactory> siteServices()
{
    // Each service folder adds its factory here, e.g. {zsim::makeCloudService}.
    return {};
}
