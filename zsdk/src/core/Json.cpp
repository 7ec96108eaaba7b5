/*
 * Wraps nlohmann::json so that outside data is parsed, converted and written back with empty
 * results in place of exceptions. Callers usually go from parse() to member() and then to one of
 * the conversions. toText() falls back on dumpCompact() for values that are not strings.
 */
#include "core/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace zsdk::json {

std::optional<Value> parse(std::string_view text)
{
    // With exceptions off, a syntax error yields a discarded value, which the check below turns
    // into an empty optional.
    Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::string dumpCompact(const Value& value)
{
    // Containers are walked with a stack of our own: a value from outside may nest deeper than
    // the thread's stack allows a recursive serialiser to go. Scalars and keys are written by
    // the library, so the text is the same as its own compact dump.
    const auto scalarText = [](const Value& scalar) {
        return scalar.dump(-1, ' ', false, Value::error_handler_t::replace);
    };
    struct Frame
    {
        const Value* container;
        Value::const_iterator next;
        bool first;
    };
    std::string text;
    std::vector<Frame> open;
    // Writes a scalar at once, but for a container only the opening bracket; its elements follow
    // from the loop. For {"a":[1,2]} the stack grows to two frames, and each closing bracket is
    // written when its frame runs out.
    const auto enter = [&](const Value& element) {
        if (element.is_object() || element.is_array()) {
            text += element.is_object() ? '{' : '[';
            open.push_back(Frame{&element, element.cbegin(), true});
        } else {
            text += scalarText(element);
        }
    };
    enter(value);
    while (!open.empty()) {
        Frame& frame = open.back();
        const Value& container = *frame.container;
        if (frame.next == container.cend()) {
            text += container.is_object() ? '}' : ']';
            open.pop_back();
            continue;
        }
        if (!frame.first) {
            text += ',';
        }
        frame.first = false;
        // Advanced before enter(), because a push there may move the frames and leave the
        // reference dangling.
        const Value::const_iterator element = frame.next++;
        if (container.is_object()) {
            text += scalarText(Value(element.key()));
            text += ':';
        }
        enter(*element); // may grow the stack: frame is not used after this
    }
    return text;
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
    // Tested before is_number_integer(), which is also true for unsigned numbers. Values above the
    // signed range wrap: 18446744073709551615 becomes -1.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The limits are 2^63 and -2^63. The upper one is excluded because it does not fit into
        // int64_t, and casting a double outside the range is undefined.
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
        // The text must be used up: "-7" is accepted, while "7 ", " 7" and "1.5" are refused.
        if (error != std::errc() || end != last) {
            return std::nullopt;
        }
        return number;
    }
    return std::nullopt;
}

// Fractional numbers are refused, so 1 is true but 1.0 gives no value.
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
