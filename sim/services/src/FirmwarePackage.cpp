/*
 * Builds firmware packages from a description. The images and an Upgrade.json manifest go into a
 * zip, which is scrambled with a key and placed behind a header, a version and that key. Image
 * contents are generated from their names and zip timestamps are fixed, so with the same zlib the
 * same description gives the same bytes. Declared sizes have to be changed on the plain zip,
 * before it is scrambled, because they are found by their zip signatures.
 */
#include "zsim/services/FirmwarePackage.h"

#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <zlib.h>

namespace zsim::fwpkg {

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kDosTime = 0;
// The bits from 9 up count years from 1980, so 41 means 2021; bits 5 to 8 hold the month and the
// lowest five the day.
constexpr uint16_t kDosDate = (41 << 9) | (3 << 5) | 15; // 2021-03-15

// Zip fields are little-endian, so the low byte goes first whatever the host's own order.
void put16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04, the "PK" that starts a zip.
void put32(std::string& out, uint32_t value)
{
    put16(out, static_cast<uint16_t>(value & 0xffff));
    put16(out, static_cast<uint16_t>(value >> 16));
}

// Reads from the highest byte down. The cast to unsigned char matters: a byte of 0x80 or more
// could otherwise be sign-extended and set all the higher bits. The caller makes sure that four
// bytes are there.
uint32_t get32(const std::string& in, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

uint16_t get16(const std::string& in, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(in[at]) |
                                 (static_cast<unsigned char>(in[at + 1]) << 8));
}

void set32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Negative window bits ask zlib for a bare deflate stream without its own header and checksum,
// which is what zip method 8 expects.
std::string rawDeflate(const std::string& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Called before the result is tested, so zlib's memory is freed on failure too; total_out
    // lives in the struct and can still be read below.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

// Fills a buffer with repeatable bytes: the seed is hashed into a starting state, and each step
// then yields one byte. A larger size continues the same sequence.
std::string patternBytes(const std::string& seed, size_t size)
{
    std::string data(size, '\0');
    uint32_t state = 2166136261u;
    for (const char c : seed)
        state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    for (auto& byte : data) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after very few steps.
        byte = static_cast<char>(state >> 24);
    }
    return data;
}

} // namespace

// Writes each entry's local header and data to the zip and gathers its directory record
// separately, since the central directory has to follow all the entries.
std::string buildZip(const std::vector<ZipEntry>& entries)
{
    std::string zip;
    std::string central;
    for (const auto& entry : entries) {
        // A link's data is its target path, which is stored as it is even if deflate is set.
        const bool deflated = entry.deflate && !entry.symlink;
        const std::string stored = deflated ? rawDeflate(entry.data) : entry.data;
        // Zip checksums cover the uncompressed data, so this uses entry.data and not stored.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                                         static_cast<uInt>(entry.data.size())));
        // Taken before the local header is appended, because the directory record must point at
        // that header.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const uint16_t method = deflated ? 8 : 0;

        put32(zip, kLocalHeaderSignature);
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, method);
        put16(zip, kDosTime);
        put16(zip, kDosDate);
        put32(zip, crc);
        put32(zip, static_cast<uint32_t>(stored.size()));
        put32(zip, static_cast<uint32_t>(entry.data.size()));
        put16(zip, static_cast<uint16_t>(entry.name.size()));
        put16(zip, 0);
        zip += entry.name;
        zip += stored;

        put32(central, kCentralHeaderSignature);
        put16(central, entry.symlink ? (3 << 8) | 20 : 20); // made by Unix for links
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, static_cast<uint32_t>(stored.size()));
        put32(central, static_cast<uint32_t>(entry.data.size()));
        put16(central, static_cast<uint16_t>(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // Unix file modes sit in the upper 16 bits of this field. For a link, 0120777 octal is
        // 0xA1FF, giving 0xA1FF0000; the 3 in the "made by" field tells readers to look for a mode
        // here.
        put32(central, entry.symlink ? static_cast<uint32_t>(S_IFLNK | 0777) << 16 : 0);
        put32(central, offset);
        central += entry.name;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    put32(zip, kEndSignature);
    put16(zip, 0);
    put16(zip, 0);
    // The count appears twice: entries on this disk and entries in total, which are equal in a
    // one-part archive.
    put16(zip, static_cast<uint16_t>(entries.size()));
    put16(zip, static_cast<uint16_t>(entries.size()));
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

// Overwrites the uncompressed size in both the local header and the directory record, leaving
// data, checksum and compressed size alone, so the zip can claim a size that its data does not
// have. Returns false if no entry has that name.
bool setDeclaredSize(std::string& zip, const std::string& entryName, uint32_t size)
{
    bool changed = false;
    // Tries each byte position instead of following the zip's structure. The 46 bytes are the
    // fixed part of a directory record, so the fields read below lie inside the string.
    for (size_t at = 0; at + 46 <= zip.size(); ++at) {
        const uint32_t signature = get32(zip, at);
        if (signature == kLocalHeaderSignature && at + 30 <= zip.size()) {
            const uint16_t nameLength = get16(zip, at + 26);
            if (zip.compare(at + 30, nameLength, entryName) == 0 && nameLength == entryName.size()) {
                set32(zip, at + 22, size);
                changed = true;
            }
        } else if (signature == kCentralHeaderSignature) {
            const uint16_t nameLength = get16(zip, at + 28);
            if (zip.compare(at + 46, nameLength, entryName) == 0 && nameLength == entryName.size()) {
                set32(zip, at + 24, size);
                changed = true;
            }
        }
    }
    return changed;
}

// XORs with the key, repeated as often as needed. Applying it twice restores the data: 0x50 with
// key byte 0x0f gives 0x5f, and 0x5f with 0x0f gives 0x50 again.
std::string scramble(const std::string& data, const Key& key)
{
    std::string out(data);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ key[i % key.size()]);
    return out;
}

// Throws if OpenSSL fails or the digest does not fill the key exactly, so no partly filled key is
// returned.
Key md5(const std::string& data)
{
    Key digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("MD5 failed");
    return digest;
}

std::string md5Hex(const std::string& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : md5(data)) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xf]);
    }
    return text;
}

// The layout has fixed offsets: header at 0, version at 21, key at 24 and scrambled zip from 40.
// Unless a key is given, it is the MD5 of the plain zip, so a reader can unscramble the data and
// check it against the key.
std::string buildPackage(const std::string& zip, const PackageOptions& options)
{
    const Key key = options.key ? *options.key : md5(zip);
    std::string header = options.header;
    // resize both pads and cuts: a short header gets spaces, and a version "12" becomes "120".
    // Without it the key would move.
    header.resize(21, ' ');
    std::string version = options.version;
    version.resize(3, '0');
    return header + version + std::string(key.begin(), key.end()) + scramble(zip, key);
}

nlohmann::json manifestJson(const ManifestSpec& spec)
{
    nlohmann::json ordered = nlohmann::json::array();
    for (const auto& image : spec.images)
        ordered.push_back({{"ORDER", image.order}, {"FILENAME", image.name}});
    return {{"UDID", spec.udid},
            {"DEVICE_TYPE", spec.deviceType},
            {"DEVICE_MODEL", spec.model},
            {"ORDERED_UPGRADE", ordered},
            {"FIRMWARE_BOARD", spec.board},
            {"FIRMWARE_STAMP", spec.stamp},
            {"FIRMWARE_DATE", spec.date},
            {"FIRMWARE_MODULES", spec.modules},
            {"FIRMWARE_DESCRIPTION", spec.description},
            {"FIRMWARE_BOARD_ALIASES", spec.aliases}};
}

// The manifest's FILENAME and the zip entry's name come from the same field, so each listed image
// can be found in the archive.
std::string buildFirmwarePackage(const ManifestSpec& spec)
{
    std::vector<ZipEntry> entries{{"Upgrade.json", manifestJson(spec).dump(2)}};
    for (const auto& image : spec.images)
        entries.push_back({image.name, image.data});
    return buildPackage(buildZip(entries));
}

// Missing fields keep the defaults of a fresh ManifestSpec, but "images" is required. JSON errors,
// including wrong types, come out as invalid_argument.
ManifestSpec manifestSpecFromJson(const nlohmann::json& description)
{
    try {
        ManifestSpec spec;
        spec.udid = description.value("udid", spec.udid);
        spec.deviceType = description.value("deviceType", spec.deviceType);
        spec.model = description.value("model", spec.model);
        spec.board = description.value("board", spec.board);
        spec.stamp = description.value("stamp", spec.stamp);
        spec.date = description.value("date", spec.date);
        spec.modules = description.value("modules", spec.modules);
        spec.description = description.value("description", spec.description);
        spec.aliases = description.value("aliases", spec.aliases);
        for (const auto& image : description.at("images")) {
            const std::string name = image.at("name").get<std::string>();
            const size_t size = image.value("size", size_t{4096});
            // Images without an order all get 1. The name seeds the content, so the description
            // needs to give no more than a name and, if 4096 bytes do not suit, a size.
            spec.images.push_back({name, image.value("order", 1), patternBytes(name, size)});
        }
        return spec;
    } catch (const nlohmann::json::exception& error) {
        throw std::invalid_argument(std::string("firmware package description: ") + error.what());
    }
}

} // namespace zsim::fwpkg
