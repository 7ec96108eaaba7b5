#pragma once
// The LAN search as the simulator's discovery service answers it, for tests.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zsim::testing {

// One search of the family ("library", or a vendor family such as "NetSDK"): every answer in order
// until the closing reply (a library answer is its description, parsed). Empty when the service
// did not answer.
std::vector<nlohmann::json> searchAnswers(std::uint16_t discoveryPort, const std::string& family = "library");

} // namespace zsim::testing
