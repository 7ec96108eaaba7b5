/*
 * Gives main the list of service factories that it puts into the site's options before the site is
 * built and started.
 */
#include "ServiceTable.h"

#include "zsim/discovery/DiscoveryService.h"
#include "zsim/persons/PersonDatabaseService.h"
#include "zsim/services/SimCloudService.h"
#include "zsim/services/UpdateService.h"

std::vector<zsim::ServiceFactory> siteServices()
{
    // Each service folder adds its factory here, e.g. {zsim::makeCloudService}.
    return {zsim::services::makeCloudService, zsim::discovery::makeDiscoveryService,
            zsim::persons::makePersonDatabaseService, zsim::services::makeUpdateService};
}
