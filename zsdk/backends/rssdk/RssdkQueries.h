#pragma once

// The per-channel list reads of libRSNet: every element arrives before RSNetQueryParam returns.

#include "RSNet.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zsdk::backends::rssdk {

inline RssdkChannelMask allChannels()
{
    RssdkChannelMask mask{};
    mask.size = sizeof mask;
    std::memset(mask.channels, 0xFF, sizeof mask.channels);
    return mask;
}

template <typename Record> struct ListReader
{
    std::vector<Record>* records;
    void* main;
    uint32_t mainSize;

    static void onMain(const void* record, void* user)
    {
        auto* self = static_cast<ListReader*>(user);
        std::memcpy(self->main, record, self->mainSize);
    }
    static void onElement(const void* record, void* user)
    {
        Record element;
        std::memcpy(&element, record, sizeof element);
        static_cast<ListReader*>(user)->records->push_back(element);
    }
};

// Reads a kind's elements (and its main record into `main` when given); false on failure, with the
// library's last error set.
template <typename Record>
bool queryList(RSHANDLE connection, uint32_t kind, std::vector<Record>& records, void* main = nullptr,
               uint32_t mainSize = 0, bool channelMask = true)
{
    const RssdkChannelMask mask = allChannels();
    ListReader<Record> reader{&records, main, mainSize};
    RssdkParamQuery query{};
    query.kind = kind;
    query.input = channelMask ? &mask : nullptr;
    query.mainSize = main ? mainSize : 0;
    query.mainCallback = main ? &ListReader<Record>::onMain : nullptr;
    query.elementSize = sizeof(Record);
    query.elementCallback = &ListReader<Record>::onElement;
    query.user = &reader;
    return RSNetQueryParam(connection, &query) != 0;
}

} // namespace zsdk::backends::rssdk
