#pragma once
// The device protocol families the simulator can stand for: one row each.

#include <cstdint>

namespace zsim {

struct Family
{
    int protocol;
    const char* name;
    std::uint16_t defaultPort;
};

// nullptr for a protocol number without a row.
const Family* findFamily(int protocol);

} // namespace zsim
