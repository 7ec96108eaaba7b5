// The search library's device description: the reading table (codes 0, 42, 43), the record left
// unchanged on failure, the firmware stamp, the log lines and the mapping of result numbers.
#include "search/DeviceDescription.h"

#include "core/Log.h"

#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using zsdk::search::parseDeviceJSON;
using zsdk::search::repairTrailingCommas;

// The baseline that parses successfully; most cases change a detail of it. Its UDID 1 matches the
// single SUPPORTED_SDK entry, which is where port 34567 comes from. DEVICE_DNS2 is present but
// empty on purpose: an empty value is accepted there, while a missing key is an error.
json goodDescription()
{
    return json::parse(
        R"({"DEVICE_CONFIG":{"DEVICE_TYPE":1,"DEVICE_MODEL":"NVR-8","FIRMWARE_DATE":"2021-03-15",
      "FIRMWARE_STAMP":"S7","FIRMWARE_MODULES":"M","FIRMWARE_BOARD":"B1"},
      "SUPPORTED_SDK":[{"UDID":1,"DATA":{"PORT":34567}}],
      "DEVICE_MAC_ADDR":"00:1a:2b:3c:4d:5e","DEVICE_IP_ADDR":"127.0.0.21","UDID":1,"WIRED_IFACE":true,
      "DEVICE_IP_MASK":"255.0.0.0","DEVICE_IP_GW":"127.0.0.1","DEVICE_DNS1":"127.0.0.1","DEVICE_DNS2":""})");
}

// One row of the reading table. The text is a function, so the very large inputs are built only
// when their case runs. The check is called only for rows that expect ZSDK_OK, and rows without
// one get a default that does nothing.
struct Case
{
    const char* name;
    std::function<std::string()> text;
    ZSDK_Error code;
    std::function<void(const ZSDK_Search_DeviceInfo&)> check = [](const ZSDK_Search_DeviceInfo&) {};
};

// Applies the edit to a fresh baseline on every call, so no case can disturb another. The result
// is compact JSON from dump(), so a case that needs malformed text has to build it by hand.
std::function<std::string()> edited(std::function<void(json&)> edit)
{
    return [edit] {
        json description = goodDescription();
        edit(description);
        return description.dump();
    };
}

// Passes text through unchanged, for input that a JSON object could not be dumped to, such as
// trailing commas or no JSON at all.
std::function<std::string()> raw(std::string text)
{
    return [text] { return text; };
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"Complete", edited([](json&) {}), ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) {
             EXPECT_EQ(d.udid, 1);
             EXPECT_EQ(d.deviceType, 1);
             EXPECT_EQ(d.model, "NVR-8");
             // Built from the parts in a fixed order: U with UDID 1, B with board B1, C with
             // modules M, and S with stamp S7.
             EXPECT_EQ(d.fwVersion, "U.1.B.B1.C.M.S.S7");
             EXPECT_EQ(d.fwDate, "2021-03-15");
             EXPECT_TRUE(d.wiredIface);
             EXPECT_EQ(d.mac, "00:1A:2B:3C:4D:5E") << "stored upper-cased";
             EXPECT_EQ(d.ip, "127.0.0.21");
             EXPECT_EQ(d.port, 34567);
             EXPECT_EQ(d.netmask, "255.0.0.0");
             EXPECT_EQ(d.gateway, "127.0.0.1");
             EXPECT_EQ(d.dns1, "127.0.0.1");
             EXPECT_EQ(d.dns2, "");
             EXPECT_TRUE(d.isZentravoDevice);
         }},
        {"TrailingCommaBeforeLineEndIsRepaired",
         raw(R"({"DEVICE_CONFIG":{"DEVICE_TYPE":2,"DEVICE_MODEL":"C","FIRMWARE_DATE":"d","FIRMWARE_STAMP":"s",
            "FIRMWARE_MODULES":"m","FIRMWARE_BOARD":"b",
           },"SUPPORTED_SDK":[{"UDID":7,"DATA":{"PORT":9988}},
           ],"DEVICE_MAC_ADDR":"aa:bb:cc:dd:ee:ff","DEVICE_IP_ADDR":"127.0.0.5","UDID":7,"WIRED_IFACE":1,
           "DEVICE_IP_MASK":"m","DEVICE_IP_GW":"g","DEVICE_DNS1":"a","DEVICE_DNS2":"b",
           })"),
         ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) {
             EXPECT_EQ(d.port, 9988);
             EXPECT_EQ(d.deviceType, 2);
         }},
        {"CommaDirectlyBeforeBraceFails",
         [] {
             std::string text = goodDescription().dump();
             // The last character is the closing brace, so the text now ends in ",}" with no blank
             // between. The repair acts only when a blank follows the comma, so the parser still
             // meets the comma and refuses the text.
             text.insert(text.size() - 1, ",");
             return text;
         },
         ZSDK_ERR_SEARCH_DESCRIPTION},
        // A text field nested some 100 000 levels deep is read as its compact text, without a crash.
        {"DeeplyNestedModelIsText",
         [] {
             std::string text = goodDescription().dump();
             // The 7 characters replaced are the five of the model name plus its two quotes, so
             // the brackets become a bare JSON array and not a string.
             text.replace(text.find("\"NVR-8\""), 7, std::string(100000, '[') + std::string(100000, ']'));
             return text;
         },
         ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) {
             EXPECT_EQ(d.model, std::string(100000, '[') + std::string(100000, ']'));
         }},
        {"CommaAndBlanksInsideAModelNameStay",
         edited([](json& d) { d["DEVICE_CONFIG"]["DEVICE_MODEL"] = "NVR, ]X"; }), ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.model, "NVR, ]X"); }},
        {"EscapedQuoteDoesNotEndTheString",
         edited([](json& d) { d["DEVICE_CONFIG"]["DEVICE_MODEL"] = "say \"a\", }"; }), ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.model, "say \"a\", }"); }},
        {"HundredThousandBlanksAfterATrailingComma",
         [] {
             std::string text = goodDescription().dump();
             // The same place as in the case without a blank, but here blanks follow the comma, so
             // the repair must look past all 100000 of them to find the brace and drop the comma.
             text.insert(text.size() - 1, "," + std::string(100000, ' '));
             return text;
         },
         ZSDK_OK, [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.model, "NVR-8"); }},
        {"HundredThousandBlanksAndNoClosingBrace", [] { return "{\"UDID\":1," + std::string(100000, ' '); },
         ZSDK_ERR_SEARCH_DESCRIPTION},
        {"ManyCommasAndBlanks",
         [] {
             // Every comma but the last is followed by blanks and another comma, so at most the
             // last one can be repaired. What remains still starts with "[," and is not JSON.
             std::string text = "[";
             for (int i = 0; i < 50000; ++i)
                 text += ",  ";
             return text + "]";
         },
         ZSDK_ERR_SEARCH_DESCRIPTION},
        {"NotJson", raw("not json"), ZSDK_ERR_SEARCH_DESCRIPTION},
        {"EmptyText", raw(""), ZSDK_ERR_SEARCH_DESCRIPTION},
        {"EmptyMacEvenWithoutUdid", edited([](json& d) {
             // With the UDID gone as well, the address code can only come out if the empty address
             // is noticed before the UDID is read.
             d["DEVICE_MAC_ADDR"] = "";
             d.erase("UDID");
         }),
         ZSDK_ERR_SEARCH_NO_ADDRESS},
        {"EmptyIp", edited([](json& d) { d["DEVICE_IP_ADDR"] = ""; }), ZSDK_ERR_SEARCH_NO_ADDRESS},
        {"MissingMac", edited([](json& d) { d.erase("DEVICE_MAC_ADDR"); }), ZSDK_ERR_SEARCH_DESCRIPTION},
        {"MissingDeviceConfigBeforeAddressCheck", edited([](json& d) {
             // The reverse order check: the missing DEVICE_CONFIG must win over the empty IP
             // address, so the configuration is read before the addresses are judged.
             d.erase("DEVICE_CONFIG");
             d["DEVICE_IP_ADDR"] = "";
         }),
         ZSDK_ERR_SEARCH_DESCRIPTION},
        {"MissingDns2", edited([](json& d) { d.erase("DEVICE_DNS2"); }), ZSDK_ERR_SEARCH_DESCRIPTION},
        {"MissingBoard", edited([](json& d) { d["DEVICE_CONFIG"].erase("FIRMWARE_BOARD"); }),
         ZSDK_ERR_SEARCH_DESCRIPTION},
        {"Port80BecomesTenThousand", edited([](json& d) {
             // UDID 4 skips the first entry and picks the second, whose port 80 is reported as
             // 10000. A result of 1 would mean the first entry was taken without comparing.
             d["UDID"] = 4;
             d["SUPPORTED_SDK"] =
                 json::parse(R"([{"UDID":1,"DATA":{"PORT":1}},{"UDID":4,"DATA":{"PORT":80}}])");
         }),
         ZSDK_OK, [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.port, 10000); }},
        {"NoEntryForTheUdidGivesPortZero", edited([](json& d) {
             // A list without a matching entry is not an error: the description is still accepted
             // and the port is 0.
             d["UDID"] = 4;
             d["SUPPORTED_SDK"] = json::parse(R"([{"UDID":1,"DATA":{"PORT":34567}}])");
         }),
         ZSDK_OK, [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.port, 0); }},
        {"EntryWithoutUdidBeforeTheMatchFails", edited([](json& d) {
             // The search compares entries in order and needs the UDID of each one it reaches, so
             // the first entry fails the whole description although the second would match.
             d["SUPPORTED_SDK"] = json::parse(R"([{"DATA":{"PORT":1}},{"UDID":1,"DATA":{"PORT":2}}])");
         }),
         ZSDK_ERR_SEARCH_DESCRIPTION},
        {"EntriesAfterTheMatchAreNotRead", edited([](json& d) {
             // The search stops at the first match, so the malformed second entry is never reached
             // and port 2 is kept.
             d["SUPPORTED_SDK"] = json::parse(R"([{"UDID":1,"DATA":{"PORT":2}},{"broken":true}])");
         }),
         ZSDK_OK, [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.port, 2); }},
        {"SupportedSdkNotAnArray", edited([](json& d) { d["SUPPORTED_SDK"] = json::object(); }),
         ZSDK_ERR_SEARCH_DESCRIPTION},
        {"WiredZeroIsFalse", edited([](json& d) { d["WIRED_IFACE"] = 0; }), ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) { EXPECT_FALSE(d.wiredIface); }},
        {"WiredTextFails", edited([](json& d) { d["WIRED_IFACE"] = "x"; }), ZSDK_ERR_SEARCH_DESCRIPTION},
        {"UdidAsText", edited([](json& d) {
             // Integers may arrive as text. The UDID "4" must match the entry's "4", the port
             // "36123" becomes 36123, and the firmware stamp carries the converted number.
             d["UDID"] = "4";
             d["SUPPORTED_SDK"] = json::parse(R"([{"UDID":"4","DATA":{"PORT":"36123"}}])");
         }),
         ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) {
             EXPECT_EQ(d.udid, 4);
             EXPECT_EQ(d.port, 36123);
             EXPECT_EQ(d.fwVersion, "U.4.B.B1.C.M.S.S7");
         }},
        {"UdidNotAnInteger", edited([](json& d) { d["UDID"] = "4x"; }), ZSDK_ERR_SEARCH_DESCRIPTION},
        {"NonTextValuesAreReadAsTheirJsonText", edited([](json& d) { d["DEVICE_IP_MASK"] = 24; }), ZSDK_OK,
         [](const ZSDK_Search_DeviceInfo& d) { EXPECT_EQ(d.netmask, "24"); }},
    };
    return table;
}

// Collects every log line written during a test, so that the tests can check both the order and
// the exact wording of the log.
class DescriptionReading : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        zsdk::setLogSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    // The sink captures this fixture, so it has to be replaced before the fixture is destroyed; a
    // later log line would otherwise reach a dead object.
    void TearDown() override { zsdk::setLogSink({}); }

    // Returns a copy taken under the lock, so the caller can examine it while the sink may still
    // be adding lines.
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Runs one table row. The record starts with a marker in its model, which must survive a failure,
// and the log is checked for successes and failures alike.
TEST_P(DescriptionReading, GivesTheCodeAndChangesTheRecordOnlyOnSuccess)
{
    const Case& c = GetParam();
    ZSDK_Search_DeviceInfo record;
    record.model = "untouched";
    // Starts with an error code and vendor code 7, so the checks for ZSDK_OK and for vendor code 0
    // pass only if the parser really writes the result.
    ZSDK_Result result{ZSDK_ERR_FAILED, 7, 1};
    const std::string text = c.text();
    const bool ok = parseDeviceJSON(text, record, &result);
    EXPECT_EQ(result.code, c.code) << text;
    EXPECT_EQ(ok, c.code == ZSDK_OK);
    EXPECT_EQ(result.vendorCode, 0);
    if (c.code == ZSDK_OK) {
        c.check(record);
    } else {
        EXPECT_EQ(record.model, "untouched");
        EXPECT_FALSE(record.isZentravoDevice);
    }
    const auto logged = lines();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "#ZSDK# " + text + "\n") << "the raw text is logged first";
    if (c.code == ZSDK_ERR_SEARCH_DESCRIPTION) {
        // Searching from position 0 only tests for the prefix. The rest of the line is the reason
        // for the error, which is left open here.
        EXPECT_EQ(logged.back().rfind("#ZSDK# SearchWorker::parseDeviceJSON() JSON parse error: ", 0), 0u);
    }
}

// The row's name becomes part of the test name, so GoogleTest needs it to be unique in the table
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DescriptionReading, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Uses the fixture only for its log capture. It is not instantiated from the table, so GetParam()
// must not be called here.
TEST_F(DescriptionReading, MissingAddressLogsBothTextsInQuotes)
{
    json description = goodDescription();
    description["DEVICE_MAC_ADDR"] = "";
    ZSDK_Search_DeviceInfo record;
    EXPECT_FALSE(parseDeviceJSON(description.dump(), record, nullptr)) << "a null result is allowed";
    EXPECT_EQ(lines().back(),
              "#ZSDK# SearchWorker::parseDeviceJSON() Invalid device info: \"\" \"127.0.0.21\"\n");
}

// The short form without a configuration holds just the number. With a configuration all parts are
// required, so an empty object throws instead of giving a partial stamp; a negative number is
// printed with its sign.
TEST(FirmwareStamp, FullAndShortForms)
{
    const json config = goodDescription()["DEVICE_CONFIG"];
    EXPECT_EQ(zsdk::search::buildFirmwareStamp(1, config), "U.1.B.B1.C.M.S.S7");
    EXPECT_EQ(zsdk::search::buildFirmwareStamp(-3, config), "U.-3.B.B1.C.M.S.S7");
    EXPECT_EQ(zsdk::search::buildFirmwareStamp(7), "U.7");
    EXPECT_THROW(zsdk::search::buildFirmwareStamp(1, json::object()), std::runtime_error);
}

// Numbers 1 to 5 map to the number plus 43, so 1 gives 44 and 5 gives 48. Zero is success, and the
// tested numbers outside that range, negative ones included, become the general failure. The
// original number is kept as the vendor code in each row, even where the code no longer tells it.
TEST(SearchResultToError, MapsOneToFiveAndKeepsTheNumber)
{
    const struct
    {
        int32_t number;
        ZSDK_Error code;
    } table[] = {{0, ZSDK_OK},
                 {1, 44},
                 {2, 45},
                 {3, 46},
                 {4, 47},
                 {5, 48},
                 {6, ZSDK_ERR_FAILED},
                 {9, ZSDK_ERR_FAILED},
                 {-1, ZSDK_ERR_FAILED}};
    for (const auto& row : table) {
        const ZSDK_Result result = zsdk::search::searchResultToError(row.number);
        EXPECT_EQ(result.code, row.code) << row.number;
        EXPECT_EQ(result.vendorCode, row.number);
        EXPECT_EQ(result.flag, 0);
    }
}

struct RepairCase
{
    const char* text;
    const char* repaired;
};

// A comma goes only when at least one blank and then a closing brace or bracket follow it outside
// a string; the blanks themselves stay. So "[1,\t\r\n ]" loses one character. The repair works on
// plain text and needs no valid JSON, as ", ]" shows. It must track quotes and backslashes,
// because the same characters inside a string are data.
TEST(TrailingCommaRepair, RemovesOnlyCommasBeforeBlanksAndAClosingSign)
{
    const RepairCase cases[] = {
        {"{\"a\":1,\n}", "{\"a\":1\n}"},
        {"[1,\t\r\n ]", "[1\t\r\n ]"},
        {"{\"a\":1,}", "{\"a\":1,}"},                          // no blank: left for the reader to refuse
        {"{\"a\":\"x, }\"}", "{\"a\":\"x, }\"}"},              // inside a string
        {"{\"a\":\"\\\", ]\", \n}", "{\"a\":\"\\\", ]\" \n}"}, // an escaped quote, then a real one
        {"[\"\\\\\", ]", "[\"\\\\\" ]"},                       // an escaped backslash ends the string
        {"{\"a\":\"open, }", "{\"a\":\"open, }"},              // a string that never ends
        {", ]", " ]"},
        {",", ","},
        {"", ""},
    };
    for (const RepairCase& c : cases)
        EXPECT_EQ(repairTrailingCommas(c.text), c.repaired) << c.text;
}

} // namespace
