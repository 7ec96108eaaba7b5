#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Writes firmware packages: a 40-byte header (text, version, 16-byte key) followed by a ZIP archive
// combined byte by byte with the key. Valid packages for the simulated firmware service and
// deliberately broken ones for tests.
namespace zsim::fwpkg {

using Key = std::array<uint8_t, 16>;

struct ZipEntry
{
    std::string name;
    std::string data;
    bool deflate = true;
    // Marks the entry as a symbolic link (Unix mode in the external attributes); data is the link target.
    bool symlink = false;
};

// An archive with the entries in order; names are written exactly as given.
std::string buildZip(const std::vector<ZipEntry>& entries);

// Overwrites the uncompressed size that the local and central headers of an entry declare.
bool setDeclaredSize(std::string& zip, const std::string& entryName, uint32_t size);

std::string scramble(const std::string& data, const Key& key);

Key md5(const std::string& data);
std::string md5Hex(const std::string& data);

struct PackageOptions
{
    std::string header = "ZSDK-FIRMWARE-PACKAGE";
    std::string version = "001";
    // The MD5 of the archive when not given.
    std::optional<Key> key;
};

std::string buildPackage(const std::string& zip, const PackageOptions& options = {});

struct ImageSpec
{
    std::string name;
    int order = 1;
    std::string data;
};

struct ManifestSpec
{
    int udid = 1;
    int deviceType = 1;
    std::string model = "NVR-8";
    std::vector<ImageSpec> images;
    std::string board = "B1";
    std::string stamp = "S7";
    std::string date = "2021-03-15";
    std::string modules = "M";
    std::string description = "test";
    std::vector<std::string> aliases = {"B1A", "B1B"};
};

nlohmann::json manifestJson(const ManifestSpec& spec);

// A complete, valid package: "Upgrade.json" and every image.
std::string buildFirmwarePackage(const ManifestSpec& spec);

// Reads a package description as the site file gives it ("udid", "deviceType", "model", "board",
// "stamp", "date", "modules", "description", "aliases", "images": [{"name", "order", "size"}]);
// image bytes are a repeatable pattern. Throws std::invalid_argument on a bad description.
ManifestSpec manifestSpecFromJson(const nlohmann::json& description);

} // namespace zsim::fwpkg
