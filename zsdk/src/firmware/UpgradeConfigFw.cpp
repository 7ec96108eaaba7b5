/*
 * Reads the JSON manifest of an unpacked package into the shared InputFile. read() loads the text
 * and parse() does the rest: it checks that the required keys exist, converts the values, orders
 * the firmware files and finally builds the descriptor text. Values of the wrong kind raise
 * exceptions that parse() turns into a traced failure. After a failure the InputFile may be partly
 * filled, and UnpackFw then discards it.
 */
#include "core/Json.h"
#include "core/Log.h"
#include "firmware/UnpackFw.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace zsdk::firmware {

namespace {

// Presence of these keys is checked before any value is converted. A key that parse() starts to
// read belongs here too, so that its absence is reported with the whole root object.
constexpr const char* kRequiredKeys[] = {
    "UDID",           "DEVICE_TYPE",   "DEVICE_MODEL",     "ORDERED_UPGRADE",      "FIRMWARE_BOARD",
    "FIRMWARE_STAMP", "FIRMWARE_DATE", "FIRMWARE_MODULES", "FIRMWARE_DESCRIPTION", "FIRMWARE_BOARD_ALIASES"};

// A value of the wrong kind; reported like an error of the JSON library.
struct ManifestError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

int32_t integerOf(const json::Value& value)
{
    const auto number = json::toInteger(value, json::TextIntegers::Allowed);
    if (!number)
        throw ManifestError("Not an integer");
    // Keeps the low 32 bits instead of refusing large numbers: 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*number)));
}

const json::Value& arrayOf(const json::Value& value)
{
    if (!value.is_array())
        throw ManifestError("Not an array");
    // Returns the caller's own value, not a copy, so the result is valid only as long as the
    // parsed document.
    return value;
}

// The calendar day of "YYYY-MM-DD" at 00:00 local time; empty for anything else.
std::optional<int64_t> localMidnight(const std::string& text)
{
    int year = 0, month = 0, day = 0, consumed = 0;
    // %n is not counted in the result, so three fields make a match. Comparing the consumed length
    // refuses trailing text: "2021-03-05x" consumes 10 of 11 characters. Single digits as in
    // "2021-3-5" pass.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 ||
        consumed != static_cast<int>(text.size()))
        return std::nullopt;
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    // Lets mktime() find out whether summer time applies on that day; a fixed 0 would put summer
    // dates an hour off midnight.
    date.tm_isdst = -1;
    const std::time_t time = std::mktime(&date);
    // mktime moves 2021-02-30 to March: such a date does not exist.
    if (time == static_cast<std::time_t>(-1) || date.tm_year != year - 1900 || date.tm_mon != month - 1 ||
        date.tm_mday != day)
        return std::nullopt;
    return static_cast<int64_t>(time);
}

std::string localDate(int64_t time)
{
    // Reverses localMidnight() and must use local time as well: in UTC, midnight east of Greenwich
    // would print as the day before.
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&value, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string descriptorOf(const InputFile& file)
{
    std::string text = "\nID_UDID " + std::to_string(file.udid) + "\nID_DEVICE_TYPE " +
                       std::to_string(file.deviceType) + "\nID_DEVICE_MODEL " + file.deviceModel +
                       "\nFIRMWARE_FILES \n";
    for (const auto& path : file.firmwareFiles)
        text += path + "\n ";
    text += "\nID_FIRMWARE_BOARD " + file.firmwareBoard + "\nID_FIRMWARE_STAMP " + file.firmwareStamp +
            "\nDATE " + localDate(file.date) + "\nID_FIRMWARE_MODULES " + file.firmwareModules +
            "\nID_FIRMWARE_DESCRIPTION " + file.firmwareDescription + "\nBOARD_ALIASES \n";
    for (const auto& alias : file.boardAliases)
        text += alias + "\n";
    return text;
}

} // namespace

UpgradeConfigFw::UpgradeConfigFw(InputFile& file, std::string configFilePath)
    : file_(file), configFilePath_(std::move(configFilePath))
{
    traceLine("_configFilePath:" + configFilePath_);
}

bool UpgradeConfigFw::read()
{
    std::ifstream config(configFilePath_, std::ios::binary);
    if (!config) {
        traceLine("Open file error." + configFilePath_);
        return false;
    }
    std::ostringstream text;
    text << config.rdbuf();
    if (config.bad()) {
        traceLine("Error reading file: " + configFilePath_);
        return false;
    }
    return parse(text.str());
}

bool UpgradeConfigFw::parse(const std::string& text)
{
    // The result stays in this variable for the whole method because the references taken below
    // point into it.
    const std::optional<json::Value> parsed = json::parse(text);
    if (!parsed) {
        traceLine("json exception ");
        return false;
    }
    const json::Value& root = *parsed;
    for (const char* key : kRequiredKeys) {
        if (!json::member(root, key)) {
            traceLine("Invalid root object." + json::dumpCompact(root));
            return false;
        }
    }
    // Conversions below may throw from several depths; the single handler at the end keeps
    // exceptions from leaving parse().
    try {
        file_.udid = integerOf(root.at("UDID"));
        file_.deviceType = integerOf(root.at("DEVICE_TYPE"));
        file_.deviceModel = json::toText(root.at("DEVICE_MODEL"));

        // The map sorts by ORDER whatever the sequence in the manifest: entries 2, 10, 1 come out
        // as 1, 2, 10. This decides the result of unpackIntoOwnFolder(), which takes the first
        // file.
        std::map<int32_t, std::string> ordered;
        for (const json::Value& element : arrayOf(root.at("ORDERED_UPGRADE"))) {
            if (!json::member(element, "ORDER") || !json::member(element, "FILENAME")) {
                traceLine("Invalid value." + json::dumpCompact(element));
                return false;
            }
            const std::string name = json::toText(element.at("FILENAME"));
            // The manifest must not point at a file outside the work folder.
            if (!isSafeFileName(name)) {
                traceLine("Invalid value." + json::dumpCompact(element));
                return false;
            }
            // emplace() does not replace, so of two entries with the same ORDER the first is kept
            // and the second is dropped silently.
            ordered.emplace(integerOf(element.at("ORDER")), name);
        }
        file_.firmwareFiles.clear();
        for (const auto& [order, name] : ordered) {
            const std::string path = pathInFolder(file_.workFolder, name);
            traceLine("fwFilePath:" + path);
            // Opening the file is the test for its existence. A missing image is traced and left
            // out but does not fail the manifest, so the list can end up empty;
            // unpackIntoOwnFolder() checks for that.
            if (std::ifstream(path, std::ios::binary))
                file_.firmwareFiles.push_back(path);
            else
                traceLine("File is not exist:" + path);
        }
        file_.firmwareBoard = json::toText(root.at("FIRMWARE_BOARD"));
        file_.firmwareStamp = json::toText(root.at("FIRMWARE_STAMP"));
        const std::string dateText = json::toText(root.at("FIRMWARE_DATE"));
        const std::optional<int64_t> date = localMidnight(dateText);
        if (!date) {
            traceLine("Invalid date " + dateText);
            return false;
        }
        file_.date = *date;
        file_.firmwareModules = json::toText(root.at("FIRMWARE_MODULES"));
        file_.firmwareDescription = json::toText(root.at("FIRMWARE_DESCRIPTION"));
        for (const json::Value& alias : arrayOf(root.at("FIRMWARE_BOARD_ALIASES")))
            file_.boardAliases.push_back(json::toText(alias));
    } catch (const std::exception& error) {
        traceLine(std::string("json exception ") + error.what());
        return false;
    }
    // Built last because the text is assembled from the fields set above.
    file_.descriptor = descriptorOf(file_);
    return true;
}

} // namespace zsdk::firmware
