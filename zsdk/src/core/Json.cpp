#include "core/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zsdk::json {

std::optional<Value> parse(std::string_view text)
{
    Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::string dumpCompact(const Value& value)
{
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

const Value* member(const Value& object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

std::optional<int64_t> toInteger(const Value& value, TextIntegers text)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || number >= 9.2233720368547758e18 || number < -9.2233720368547758e18) {
            return std::nullopt;
        }
        return static_cast<int64_t>(std::trunc(number));
    }
    if (value.is_string() && text == TextIntegers::Allowed) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s.empty() || s[0] == '+') {
            return std::nullopt;
        }
        int64_t number = 0;
        const char* last = s.data() + s.size();
        const auto [end, error] = std::from_chars(s.data(), last, number);
        if (error != std::errc() || end != last) {
            return std::nullopt;
        }
        return number;
    }
    return std::nullopt;
}

std::optional<bool> toBool(const Value& value)
{
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.get<int64_t>() != 0;
    }
    return std::nullopt;
}

std::string toText(const Value& value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return dumpCompact(value);
}

} // namespace zsdk::json
