// The lenient JSON conversions: they never throw and say when a value does not fit.
#include "core/Json.h"

#include <gtest/gtest.h>

namespace {

using zsdk::json::TextIntegers;
using zsdk::json::Value;

// One row of the conversion table. An empty value means the conversion must refuse, which is not
// the same as answering 0.
struct IntegerCase
{
    const char* json;
    TextIntegers text;
    std::optional<int64_t> value;
};

class JsonInteger : public ::testing::TestWithParam<IntegerCase>
{};

TEST_P(JsonInteger, Converts)
{
    const auto value = zsdk::json::parse(GetParam().json);
    ASSERT_TRUE(value) << GetParam().json;
    // Comparing optionals keeps a refusal apart from a converted 0: false must give 0, while null
    // must give nothing.
    EXPECT_EQ(zsdk::json::toInteger(*value, GetParam().text), GetParam().value) << GetParam().json;
}

// Fractions are cut towards zero, so -2.9 gives -2 and not -3. A text converts only when allowed
// and only as a whole: "-42" passes, while a plus sign, a trailing letter or an empty text is
// refused. 1e300 lies outside the 64-bit range. INT64_MAX must arrive exactly; a detour through
// double would round it up to 2^63.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonInteger,
    ::testing::Values(
        IntegerCase{"17", TextIntegers::Refused, 17}, IntegerCase{"-3", TextIntegers::Refused, -3},
        IntegerCase{"2.9", TextIntegers::Refused, 2}, IntegerCase{"-2.9", TextIntegers::Refused, -2},
        IntegerCase{"true", TextIntegers::Refused, 1}, IntegerCase{"false", TextIntegers::Refused, 0},
        IntegerCase{"\"42\"", TextIntegers::Refused, std::nullopt},
        IntegerCase{"\"42\"", TextIntegers::Allowed, 42}, IntegerCase{"\"-42\"", TextIntegers::Allowed, -42},
        IntegerCase{"\"+42\"", TextIntegers::Allowed, std::nullopt},
        IntegerCase{"\"4x\"", TextIntegers::Allowed, std::nullopt},
        IntegerCase{"\"\"", TextIntegers::Allowed, std::nullopt},
        IntegerCase{"null", TextIntegers::Allowed, std::nullopt},
        IntegerCase{"[1]", TextIntegers::Allowed, std::nullopt},
        IntegerCase{"{}", TextIntegers::Allowed, std::nullopt},
        IntegerCase{"1e300", TextIntegers::Refused, std::nullopt},
        IntegerCase{"9223372036854775807", TextIntegers::Refused, INT64_MAX}));

TEST(Json, BoolsAndTexts)
{
    EXPECT_EQ(zsdk::json::toBool(Value(true)), true);
    EXPECT_EQ(zsdk::json::toBool(Value(0)), false);
    EXPECT_EQ(zsdk::json::toBool(Value(-5)), true);
    // Neither a text nor a fractional number has a truth value here, not even the text "true".
    EXPECT_EQ(zsdk::json::toBool(Value("true")), std::nullopt);
    EXPECT_EQ(zsdk::json::toBool(Value(1.5)), std::nullopt);
    EXPECT_EQ(zsdk::json::toText(Value("abc")), "abc");
    EXPECT_EQ(zsdk::json::toText(Value(17)), "17");
    EXPECT_EQ(zsdk::json::toText(Value(true)), "true");
    // Object keys come out sorted, so b before a in the source becomes a before b.
    EXPECT_EQ(zsdk::json::toText(Value::parse(R"({"b":1,"a":[2]})")), R"({"a":[2],"b":1})");
}

TEST(Json, BadInputNeverThrows)
{
    EXPECT_FALSE(zsdk::json::parse("{\"a\":1,}"));
    EXPECT_FALSE(zsdk::json::parse(""));
    EXPECT_FALSE(zsdk::json::parse("{\"a\""));
    // Each of the two stray bytes is replaced by its own U+FFFD, which takes three bytes in UTF-8.
    const Value invalidUtf8 = std::string("a\xff\xfe");
    std::string text;
    EXPECT_NO_THROW(text = zsdk::json::dumpCompact(invalidUtf8));
    EXPECT_EQ(text, "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_NO_THROW(zsdk::json::toText(invalidUtf8));
}

TEST(Json, MemberLookup)
{
    const Value object = Value::parse(R"({"DEVICE_CONFIG":{"DEVICE_TYPE":1}})");
    const Value* config = zsdk::json::member(object, "DEVICE_CONFIG");
    ASSERT_NE(config, nullptr);
    EXPECT_NE(zsdk::json::member(*config, "DEVICE_TYPE"), nullptr);
    EXPECT_EQ(zsdk::json::member(*config, "MISSING"), nullptr);
    // A value that is not an object has no members, so the lookup answers null just as for a
    // missing key.
    EXPECT_EQ(zsdk::json::member(Value::array(), "x"), nullptr);
}

} // namespace

namespace {

// A value nested depth levels deep in arrays, around a text.
std::string nestedArrays(size_t depth)
{
    // Depth 2 gives [["x"]]; the length is twice the depth plus three characters.
    return std::string(depth, '[') + "\"x\"" + std::string(depth, ']');
}

} // namespace

TEST(Json, CompactTextIsTheLibrarysOwn)
{
    const char* texts[] = {
        R"({"b":[1,2.5,-3,true,null,{}],"a":{"k":"v\n\"q\"","e":[]},"c":1e300,"d":18446744073709551615})",
        R"([[],{},[[[]]],"\u0001",""])",
        R"("plain")",
        "12",
        "null",
    };
    for (const char* text : texts) {
        const auto value = zsdk::json::parse(text);
        ASSERT_TRUE(value) << text;
        // The library's dump is the yardstick, so spacing, escapes, number format and key order
        // must agree byte for byte.
        EXPECT_EQ(zsdk::json::dumpCompact(*value), value->dump()) << text;
    }
    // Bytes that are not UTF-8 are replaced, keys included.
    Value odd = Value::object();
    odd["k\xff"] = "v\xfe";
    EXPECT_EQ(zsdk::json::dumpCompact(odd), "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
}

TEST(Json, DeeplyNestedValueTurnsBackIntoText)
{
    // About 200 KB of brackets: far deeper than a recursive serialiser's stack allows.
    const std::string text = nestedArrays(100000);
    const auto value = zsdk::json::parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(zsdk::json::toText(*value), text);
}
