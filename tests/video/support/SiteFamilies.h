#pragma once

#include <ostream>

// A device-protocol family of the simulated site, by the name its test rows carry.
struct Family
{
    const char* name;
    int protocol;
};

inline void PrintTo(const Family& family, std::ostream* out)
{
    *out << family.name;
}

// Every family, live.
inline constexpr Family kFamilies[] = {{"Netsdk", 1},   {"P2p", 3},   {"VideoNet", 4},
                                       {"Zlnetsdk", 6}, {"RsNet", 7}, {"IpcsdkNet", 9}};

// The families that play recordings (VideoNet has no archive).
inline constexpr Family kArchiveFamilies[] = {
    {"Netsdk", 1}, {"P2p", 3}, {"Zlnetsdk", 6}, {"RsNet", 7}, {"IpcsdkNet", 9}};
