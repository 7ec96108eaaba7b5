#pragma once

// Table lookups that turn a vendor library's numbers into the layer's. Each backend states its
// tables (error numbers, codecs, frame kinds, PTZ commands) and shares these lookups.

#include "zsdk/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace zsdk::backends {

// One vendor value and the layer's value for it.
template <typename Vendor, typename Layer> struct Mapping
{
    Vendor vendor;
    Layer layer;
};

// The layer's value of a vendor value, or `otherwise` when the table has none.
template <typename Vendor, typename Layer, std::size_t N>
constexpr Layer lookup(const std::array<Mapping<Vendor, Layer>, N>& table, Vendor value, Layer otherwise)
{
    for (const auto& entry : table)
        if (entry.vendor == value)
            return entry.layer;
    return otherwise;
}

// The vendor value of a layer value, or none.
template <typename Vendor, typename Layer, std::size_t N>
constexpr std::optional<Vendor> reverseLookup(const std::array<Mapping<Vendor, Layer>, N>& table, Layer value)
{
    for (const auto& entry : table)
        if (entry.layer == value)
            return entry.vendor;
    return std::nullopt;
}

// A closed range of vendor error numbers and the layer's code for them.
struct ErrorRange
{
    int32_t first;
    int32_t last;
    ZSDK_Error code;
};

// The code of the first range that holds the error, or `otherwise`.
template <std::size_t N>
constexpr ZSDK_Error mapVendorError(const std::array<ErrorRange, N>& table, int32_t error,
                                    ZSDK_Error otherwise)
{
    for (const auto& range : table)
        if (error >= range.first && error <= range.last)
            return range.code;
    return otherwise;
}

// A text field of a vendor record: up to its first NUL, never past the field.
inline std::string fixedText(const char* field, std::size_t size)
{
    const void* end = std::memchr(field, '\0', size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

} // namespace zsdk::backends
