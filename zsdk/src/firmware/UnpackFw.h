// Firmware package unpacking: the 40-byte header, the scrambled ZIP behind it, the entries and
// the manifest "Upgrade.json".
#pragma once

#include "core/InternalApi.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zsdk::firmware {

// What a package holds, as its manifest describes it.
struct ZSDK_INTERNAL InputFile
{
    std::string workFolder;
    std::string packagePath;
    int32_t udid = 0;
    int32_t deviceType = 0;
    std::string deviceModel;
    std::string firmwareModules;
    std::string firmwareBoard;
    std::string firmwareStamp;
    int64_t date = 0; // the firmware day at 00:00 local time
    std::string firmwareDescription;
    std::vector<std::string> boardAliases;
    std::vector<std::string> firmwareFiles; // full paths of the images found, in ascending order
    std::string descriptor;

    virtual ~InputFile() = default;
};

// A name an entry or the manifest may give a file: one plain component, so that every file
// lands inside the work folder.
ZSDK_INTERNAL bool isSafeFileName(const std::string& name);

// Package to "xor.data", then "xor.data" to "temp.zip".
class ZSDK_INTERNAL BinaryFw
{
public:
    explicit BinaryFw(InputFile& file);
    virtual ~BinaryFw() = default;
    bool process();
    bool readImage();
    bool unscramble();

private:
    std::string archiveFilePath_;
    std::string xorFilePath_;
    std::array<uint8_t, 16> key_{};
    InputFile& file_;
};

// Every entry of "temp.zip" into the work folder.
class ZSDK_INTERNAL ArchiveFw
{
public:
    explicit ArchiveFw(InputFile& file);
    virtual ~ArchiveFw() = default;
    bool extract();

private:
    InputFile& file_;
    std::string archiveFilePath_;
};

// The manifest into the InputFile, and its descriptor text.
class ZSDK_INTERNAL UpgradeConfigFw
{
public:
    UpgradeConfigFw(InputFile& file, std::string configFilePath);
    virtual ~UpgradeConfigFw() = default;
    bool read();
    bool parse(const std::string& text);

private:
    InputFile& file_;
    std::string configFilePath_;
};

class ZSDK_INTERNAL UnpackFw
{
public:
    UnpackFw(const std::string& workFolder, const std::string& packagePath);
    virtual ~UnpackFw() = default;

    // Runs every step; on success the package description can be taken with takeFile().
    bool unpack();
    std::unique_ptr<InputFile> takeFile() { return std::move(file_); }

private:
    std::unique_ptr<InputFile> file_;
};

// Unpacks into a new folder "unpack-XXXXXX" inside workFolder; the first firmware file, or empty.
ZSDK_INTERNAL std::optional<std::string> unpackIntoOwnFolder(const std::string& workFolder,
                                                             const std::string& packagePath);

// "work/name" for a plain name.
ZSDK_INTERNAL std::string pathInFolder(const std::string& folder, const std::string& name);

} // namespace zsdk::firmware
