#pragma once
// A minimal HTTP client for the simulator's control interface in tests.

#include <cstdint>
#include <string>

namespace zsim::testing {

struct HttpAnswer
{
    int status = 0; // 0: no answer
    std::string body;
};

HttpAnswer httpRequest(const std::string& host, std::uint16_t port, const std::string& method,
                       const std::string& path, const std::string& body = {});

} // namespace zsim::testing
