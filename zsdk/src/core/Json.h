// Lenient conversions over nlohmann::json (plain json: object members sorted). None of
// them throws; a value that cannot be converted gives an empty optional.
#pragma once

#include "core/InternalApi.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zsdk::json {

using Value = nlohmann::json;

enum class TextIntegers
{
    Refused, // only numbers and booleans are integers
    Allowed, // also a text holding a decimal integer with an optional leading "-"
};

// Parses a JSON text; empty on any syntax error.
ZSDK_INTERNAL std::optional<Value> parse(std::string_view text);
// Compact JSON text; bytes that are not UTF-8 are replaced, never thrown on.
ZSDK_INTERNAL std::string dumpCompact(const Value& value);
// The member of an object, or null when the value is no object or has no such member.
ZSDK_INTERNAL const Value* member(const Value& object, std::string_view key);

// An integer: a number (fractions truncated toward zero), a boolean (1 or 0), or where
// allowed a decimal text.
ZSDK_INTERNAL std::optional<int64_t> toInteger(const Value& value, TextIntegers text = TextIntegers::Refused);
// A boolean: true and false, or an integer (non-zero is true).
ZSDK_INTERNAL std::optional<bool> toBool(const Value& value);
// A text: a string's content, or the compact JSON text of any other value.
ZSDK_INTERNAL std::string toText(const Value& value);

} // namespace zsdk::json
