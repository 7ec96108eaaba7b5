#pragma once

// The descriptor of one device family: what a family differs in, as tables. The layer, the backends
// and (through the identity row) the stand-ins and the simulator read the same rows; the rows are in
// backends/Families.h, one per protocol.

#include "common/VendorTables.h"
#include "zsdk/play.h"
#include "zwire/Families.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zsdk::backends {

// A constant table of a descriptor: a view of a constexpr array.
template <typename T> struct Table
{
    const T* rows = nullptr;
    std::size_t size = 0;

    constexpr const T* begin() const { return rows; }
    constexpr const T* end() const { return rows + size; }
    constexpr bool empty() const { return size == 0; }
};

template <typename T, std::size_t N> constexpr Table<T> tableOf(const std::array<T, N>& rows)
{
    return Table<T>{rows.data(), N};
}

// One wait of a family, by name: either an entry of the layer's time-out table (settable through
// ZSDK_setTimeout) or a fixed number of milliseconds.
struct TimeoutRow
{
    const char* name;
    int32_t layerEntry; // index into the layer's table; -1 for a fixed wait
    int32_t fixedMs;

    static constexpr TimeoutRow entry(const char* name, int32_t index) { return {name, index, 0}; }
    static constexpr TimeoutRow fixed(const char* name, int32_t ms) { return {name, -1, ms}; }
};

// How a family's devices offer a feature: always, or as the device's records say (the backend's
// own check). A feature without a row is never offered.
enum class FeatureRule
{
    Always,
    AskDevice,
};

// One feature of the family's table. ZSDK_getSupported answers yes only for a feature this build's
// backend serves; the row of one it does not serve yet says what the device would offer, and the
// work that builds the feature turns `served` on.
struct FeatureRow
{
    int32_t feature;
    FeatureRule rule;
    bool served;
};

using CodeMapping = Mapping<int32_t, int32_t>;

struct FamilyDescriptor
{
    const zwire::Family* identity; // protocol, name, default port
    Table<TimeoutRow> timeouts;
    Table<ErrorRange> loginErrors; // the login's vendor error numbers
    ZSDK_Error otherLoginError;    // the code of a login error without a row
    Table<CodeMapping> codecs;     // vendor coding -> ZSDK_Codec
    Table<CodeMapping> frameKinds; // vendor frame type -> ZSDK_FrameKind; empty: the type is the kind
    Table<CodeMapping> ptz;        // vendor PTZ command -> layer PTZ command
    Table<FeatureRow> features;
    // The vendor numbers of a call's failure that mean the device no longer takes the login: the
    // session is unknown to it, or the login's control connection failed.
    Table<int32_t> lostLoginErrors;
    // The vendor number of a request the device did not answer within its wait.
    int32_t noAnswerError;

    constexpr int32_t protocol() const { return identity->protocol; }
    constexpr uint16_t defaultPort() const { return identity->defaultPort; }
    constexpr const char* name() const { return identity->name; }

    constexpr const TimeoutRow* timeout(std::string_view name) const
    {
        for (const TimeoutRow& row : timeouts) {
            if (name == row.name)
                return &row;
        }
        return nullptr;
    }
    constexpr const FeatureRow* feature(int32_t number) const
    {
        for (const FeatureRow& row : features) {
            if (row.feature == number)
                return &row;
        }
        return nullptr;
    }
    constexpr ZSDK_Error loginError(int32_t vendorError) const
    {
        for (const ErrorRange& range : loginErrors) {
            if (vendorError >= range.first && vendorError <= range.last)
                return range.code;
        }
        return otherLoginError;
    }
    constexpr bool losesLogin(int32_t vendorError) const
    {
        for (const int32_t number : lostLoginErrors) {
            if (number == vendorError)
                return true;
        }
        return false;
    }
    constexpr bool answeredNothing(int32_t vendorError) const { return vendorError == noAnswerError; }
    constexpr int32_t codec(int32_t vendorCoding) const { return lookupIn(codecs, vendorCoding, 0); }
    constexpr int32_t frameKind(int32_t vendorType) const
    {
        return frameKinds.empty() ? vendorType : lookupIn(frameKinds, vendorType, ZSDK_FRAME_NONE);
    }
    // The vendor command of a layer PTZ command; -1 when the family has none.
    constexpr int32_t vendorPtz(int32_t layerCommand) const
    {
        for (const CodeMapping& row : ptz) {
            if (row.layer == layerCommand)
                return row.vendor;
        }
        return -1;
    }

private:
    static constexpr int32_t lookupIn(Table<CodeMapping> table, int32_t vendor, int32_t otherwise)
    {
        for (const CodeMapping& row : table) {
            if (row.vendor == vendor)
                return row.layer;
        }
        return otherwise;
    }
};

} // namespace zsdk::backends
