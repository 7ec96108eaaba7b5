// The wire's JSON decoder: objects only, and no payload nested deeper than the stand-ins can copy.
#include "zwire/Wire.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using zwire::decodeJson;
using zwire::kMaxJsonDepth;

// The outer object counts as one level, so depth 3 gives {"v":[[1]]}. The depth must be at least
// 1, as depth - 1 is unsigned and would wrap at 0.
std::string nested(size_t depth, const std::string& inner = "1")
{
    return "{\"v\":" + std::string(depth - 1, '[') + inner + std::string(depth - 1, ']') + "}";
}

struct DecodeCase
{
    const char* name;
    std::string payload;
    bool decoded;
};

class WireDecodeJson : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(WireDecodeJson, ObjectsWithinTheDepthLimit)
{
    const std::string& payload = GetParam().payload;
    const auto body = decodeJson(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    EXPECT_EQ(body.has_value(), GetParam().decoded);
    if (body) {
        EXPECT_TRUE(body->is_object());
    }
}

// Each row becomes a test named by its first field, so names must be unique and made of letters,
// digits and underscores. Of the two rows with brackets in text, the first is one level deep
// despite its 1000 brackets, as they sit inside a string with an escaped quote. The other opens
// kMaxJsonDepth arrays within the object, one level too many, and the "]]]]" in its string must
// not be subtracted from that.
INSTANTIATE_TEST_SUITE_P(
    Table, WireDecodeJson,
    ::testing::Values(DecodeCase{"object", R"({"op":"login","user":"admin"})", true},
                      DecodeCase{"array", "[1,2]", false}, DecodeCase{"number", "7", false},
                      DecodeCase{"garbage", "{\"op\":", false}, DecodeCase{"empty", "", false},
                      DecodeCase{"at_the_limit", nested(kMaxJsonDepth), true},
                      DecodeCase{"one_deeper", nested(kMaxJsonDepth + 1), false},
                      // A reply that every copy of the stand-ins would recurse through.
                      DecodeCase{"very_deep", nested(100000), false},
                      DecodeCase{"brackets_in_text", "{\"v\":\"" + std::string(1000, '[') + "\\\"[\"}", true},
                      DecodeCase{"closing_in_text_does_not_hide_depth",
                                 "{\"v\":" + std::string(kMaxJsonDepth, '[') + "\"]]]]\"" +
                                     std::string(kMaxJsonDepth, ']') + "}",
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
