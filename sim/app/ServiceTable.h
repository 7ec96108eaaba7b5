#pragma once
// The services that the program starts with a site: one row per service folder.

#include "zsim/Service.h"

#include <vector>

std::vector<zsim::ServiceFactory> siteServices();
