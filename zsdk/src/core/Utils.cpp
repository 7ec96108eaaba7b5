/*
 * Helpers for text, MAC and IPv4 addresses, calendar time, the temporary folder, and names used in
 * messages and exports. They report failure through their return value, such as an empty string,
 * 0, -1 or false, and not through an error code. Nearly all are stateless; the exception is
 * sdkTempFolder(), which picks a folder on its first call and keeps that path, and the functions
 * that create and remove the folder rely on it. Calendar conversions work in UTC, so the process's
 * time zone has no effect.
 */
#include "core/Utils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zsdk {

bool containsChar(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

bool containsAnyOf(std::string_view text, std::string_view chars)
{
    return text.find_first_of(chars) != std::string_view::npos;
}

bool containsWhitespace(std::string_view text)
{
    static constexpr char kWhitespace[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    // The length is passed explicitly because the array has no terminating zero.
    return containsAnyOf(text, std::string_view(kWhitespace, sizeof kWhitespace));
}

void removeChar(char c, std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text matches at each position without moving on, so the loop below would not
    // end.
    if (search.empty()) {
        return text;
    }
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        out.append(text, from, at - from);
        out += replacement;
        // Continues behind the match in the original text, so replacements are not searched again:
        // "aaa" with "aa" replaced by "b" gives "ba".
        from = at + search.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

StringList splitToList(const std::string& text, const std::string& delimiter)
{
    if (text.empty()) {
        return {};
    }
    if (delimiter.empty()) {
        return {text};
    }
    StringList pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + delimiter.size();
    }
    // The rest is added even when it is empty: "a,,b," gives "a", "", "b" and "". splitByStream
    // drops that last empty piece.
    pieces.push_back(text.substr(from));
    return pieces;
}

StringList splitByStream(const std::string& text, char delimiter)
{
    StringList pieces;
    std::istringstream stream(text);
    // getline reports no piece after a final delimiter, so "a,,b," gives "a", "" and "b".
    for (std::string piece; std::getline(stream, piece, delimiter);) {
        pieces.push_back(piece);
    }
    return pieces;
}

std::string toLower(std::string text)
{
    for (char& c : text) {
        // Changes ASCII letters only, whatever the locale, so bytes of UTF-8 text are left alone.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string toUpper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

StringList splitMac(const std::string& text)
{
    if (text.empty() || containsWhitespace(text)) {
        return {};
    }
    if (containsChar(text, ':')) {
        return splitByStream(text, ':');
    }
    if (containsChar(text, '-')) {
        return splitByStream(text, '-');
    }
    // Without separators only twelve characters can be cut into pairs: "001A2B3C4D5E" gives "00",
    // "1A" and so on, six pieces. Whether they are hexadecimal is left to isMacAddress.
    if (containsChar(text, '.') || text.size() != 12) {
        return {};
    }
    StringList parts;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        parts.push_back(text.substr(i, 2));
    }
    return parts;
}

bool isMacAddress(const std::string& text)
{
    const StringList parts = splitMac(text);
    if (parts.empty()) {
        return false;
    }
    return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        return part.size() == 2 && std::isxdigit(static_cast<unsigned char>(part[0])) &&
               std::isxdigit(static_cast<unsigned char>(part[1]));
    });
}

// Drops the separators and reads the rest as one hexadecimal number: "00:00:00:00:01:0A" becomes
// 0x10A, or 266. Text that is not hexadecimal to its end gives 0, the same as an address of zeros.
int64_t macToInt64(const std::string& text)
{
    std::string digits = text;
    removeChar(':', digits);
    removeChar('-', digits);
    if (digits.empty()) {
        return 0;
    }
    int64_t value = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, value, 16);
    if (error != std::errc() || end != last || digits[0] == '-') {
        return 0;
    }
    return value;
}

bool parseIpv4(std::string& text, uint8_t out[4])
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    int count = 0;
    char* context = nullptr;
    // strtok_r overwrites the dots with zero bytes, so the caller's text is changed and must not
    // be used as an address afterwards.
    for (char* piece = strtok_r(text.data(), ".", &context); piece && count < 4;
         piece = strtok_r(nullptr, ".", &context)) {
        bytes[count++] = static_cast<uint8_t>(std::atoi(piece));
    }
    if (count < 4) {
        std::fill(out, out + 4, uint8_t{0});
        return false;
    }
    // Pieces are gathered in a local array first, so out holds either four parsed bytes or four
    // zeros, never a mixture.
    std::copy(bytes, bytes + 4, out);
    return true;
}

int64_t netTimeToTime(const ZSDK_DateTime& dateTime)
{
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    fields.tm_year = dateTime.year - 1900;
    fields.tm_mon = dateTime.month - 1;
    fields.tm_mday = dateTime.day;
    fields.tm_hour = dateTime.hour;
    fields.tm_min = dateTime.minute;
    fields.tm_sec = dateTime.second;
    const std::time_t value = timegm(&fields);
    // Dates before 1970 all give -1, including the year 0 of a zero date; runOn relies on this to
    // leave them alone.
    return value < 0 ? -1 : static_cast<int64_t>(value);
}

ZSDK_DateTime timeToNetTime(int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ZSDK_DateTime dateTime;
    if (!gmtime_r(&value, &parts))
        return dateTime;
    dateTime.year = static_cast<uint16_t>(parts.tm_year + 1900);
    dateTime.month = static_cast<uint8_t>(parts.tm_mon + 1);
    dateTime.day = static_cast<uint8_t>(parts.tm_mday);
    dateTime.hour = static_cast<uint8_t>(parts.tm_hour);
    dateTime.minute = static_cast<uint8_t>(parts.tm_min);
    dateTime.second = static_cast<uint8_t>(parts.tm_sec);
    return dateTime;
}

// Moves a clock reading forward by the time passed since it was taken: 23:59:59 read two seconds
// ago becomes 00:00:01 of the next day. The steady clock keeps changes of the system time out of
// the result.
ZSDK_DateTime runOn(const ZSDK_DateTime& dateTime, std::chrono::steady_clock::time_point since)
{
    const auto elapsed = std::chrono::steady_clock::now() - since;
    // Rounded to the nearest second, not cut: 1.6 s counts as 2 and 0.4 s as 0, which returns the
    // reading as it was.
    const int64_t seconds = std::chrono::round<std::chrono::seconds>(elapsed).count();
    const int64_t start = netTimeToTime(dateTime);
    if (seconds <= 0 || isZeroDateTime(dateTime) || start < 0)
        return dateTime;
    ZSDK_DateTime later = timeToNetTime(start + seconds);
    // The conversion from seconds does not fill these two fields, so they are carried over from
    // the original.
    later.reserved = dateTime.reserved;
    later.lastByte = dateTime.lastByte;
    return later;
}

bool isZeroDateTime(const ZSDK_DateTime& dateTime)
{
    return dateTime.year == 0 && dateTime.month == 0 && dateTime.day == 0 && dateTime.hour == 0 &&
           dateTime.minute == 0 && dateTime.second == 0 && dateTime.lastByte == 0;
}

// Places a time on the searched day's scale of 0 to 1440 minutes: 13:45 on that day is 825, an
// earlier day is clamped to 0 and a later one to 1440.
int32_t minuteOfDay(int64_t time, int searchedDay)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm fields{};
    if (!gmtime_r(&value, &fields)) {
        return 0;
    }
    const int day = fields.tm_mday;
    // Only the day of month is known, so a day across a month boundary is told apart by
    // its distance: the 28th or later next to a search on the 1st lies in the month
    // before, and the 1st next to a search on the 28th or later lies in the month after.
    const bool endOfPreviousMonth = searchedDay == 1 && day >= 28;
    const bool startOfNextMonth = day == 1 && searchedDay >= 28;
    if (day == searchedDay) {
        return fields.tm_hour * 60 + fields.tm_min;
    }
    if (day > searchedDay) {
        // With the 1st searched, a time on the 31st gives 0; with the 3rd searched, a time on the
        // 5th gives 1440.
        return endOfPreviousMonth ? 0 : 1440;
    }
    return startOfNextMonth ? 1440 : 0;
}

namespace {

// A folder that only this user can enter: ours, a real directory, mode 0700.
bool isPrivateFolder(const std::string& path)
{
    struct stat info
    {};
    // lstat does not follow a symbolic link, so a link planted under this name fails the directory
    // test even if its target would pass.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 0777) == 0700;
}

std::string privateFolderUnder(const std::string& parent)
{
    const std::string path = parent + "/zsdk-" + std::to_string(geteuid());
    // An existing folder is no error yet; isPrivateFolder decides whether its owner and mode allow
    // using it.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return isPrivateFolder(path) ? path : std::string{};
}

// Tries the user's runtime folder, then the system's temporary folder, then a freshly named one
// there. An empty result means that none could be had.
std::string choosePrivateFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if (std::string path = privateFolderUnder(runtime); !path.empty()) {
            return path;
        }
    }
    std::error_code error;
    const std::string temp = std::filesystem::temp_directory_path(error).string();
    const std::string base = error || temp.empty() ? std::string("/tmp") : temp;
    if (std::string path = privateFolderUnder(base); !path.empty()) {
        return path;
    }
    // Someone else holds the predictable name: take a fresh one instead.
    std::string pattern = base + "/zsdk-XXXXXX";
    // mkdtemp replaces the X characters in place and creates the folder with mode 0700, so pattern
    // then holds the real name.
    if (mkdtemp(pattern.data())) {
        return pattern;
    }
    return {};
}

} // namespace

std::string sdkTempFolder()
{
    // Chosen once per process: a second choice could end in another mkdtemp folder, and files
    // already written would no longer be found. The trailing slash lets a file name be appended
    // directly.
    static const std::string folder = [] {
        const std::string path = choosePrivateFolder();
        return path.empty() ? std::string{} : path + "/ZSDK/";
    }();
    return folder;
}

std::string createSdkTempFolder()
{
    const std::string folder = sdkTempFolder();
    if (!folder.empty()) {
        // On a repeated call the folder already exists and mkdir fails harmlessly, so its result
        // is not looked at.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

void removeSdkTempFolder()
{
    const std::string folder = sdkTempFolder();
    if (folder.empty()) {
        return;
    }
    std::error_code ignored;
    // Removes the inner ZSDK folder but not its private parent, so createSdkTempFolder() can make
    // it again under the remembered path.
    std::filesystem::remove_all(folder, ignored);
}

int64_t fileSize(const std::string& path)
{
    struct stat info
    {};
    if (stat(path.c_str(), &info) != 0) {
        // -1 tells a file that cannot be examined from an empty one, whose size is 0.
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

bool writePacketDump(const void* data, std::size_t length, std::FILE* file)
{
    // Null data is accepted with length 0, where nothing is written and the result is true.
    if (!file || (!data && length > 0)) {
        return false;
    }
    return std::fwrite(data, 1, length, file) == length;
}

std::string handleToString(uint64_t handle)
{
    char text[24];
    // Pads to eight digits and grows for wider values: 42 becomes 0x0000002A. The longest text is
    // 2 + 16 characters and the terminator, 19 bytes, which fits the buffer.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(handle));
    return text;
}

std::string handleToString(const void* handle)
{
    return handleToString(reinterpret_cast<uintptr_t>(handle));
}

std::string resultToString(const ZSDK_Result& result)
{
    return std::to_string(result.code) + " " + std::to_string(result.vendorCode);
}

std::string exportFormatName(int32_t kind)
{
    switch (kind) {
    case 1:
        return "h264";
    case 2:
        return "avi";
    case 3:
        return "mp4";
    default:
        return {};
    }
}

int32_t codecFromName(const std::string& name)
{
    // Lowered first, so "H264" and "h264" give the same number; a name not listed gives 0.
    const std::string lower = toLower(name);
    if (lower == "h264") {
        return 27;
    }
    if (lower == "h265") {
        return 173;
    }
    if (lower == "jpeg") {
        return 7;
    }
    return 0;
}

} // namespace zsdk
