/*
 * Checks how firmware packages are built, from the zip archive to the manifest. Archives are made
 * in memory, written to a temporary file and read back with minizip, so a reader other than the
 * builder judges the format. The package test takes the result apart by byte offsets and recovers
 * the archive with the key it finds there. The last tests cover the manifest's keys and the
 * reading of a package description from JSON.
 */
#include "zsim/services/FirmwarePackage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <minizip/unzip.h>

namespace fwpkg = zsim::fwpkg;

namespace {

// Failures come back as marker texts, so a comparison in a test prints what went wrong instead of
// showing just an empty string.
std::string readEntry(const std::string& zipPath, const std::string& name)
{
    unzFile zip = unzOpen(zipPath.c_str());
    if (!zip)
        return "<no archive>";
    std::string data;
    // The argument 1 asks minizip for a case-sensitive name match.
    if (unzLocateFile(zip, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buffer[4096];
        int n;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<size_t>(n));
        // minizip compares the checksum when an entry that was read to its end is closed, so
        // damaged data is noticed only here.
        if (unzCloseCurrentFile(zip) != UNZ_OK)
            data = "<crc error>";
    } else {
        data = "<missing>";
    }
    unzClose(zip);
    return data;
}

// The process id keeps parallel test runs apart and the random number separates calls within one
// run. The caller removes the file.
std::string writeTemp(const std::string& bytes)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("fwpkg-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".zip");
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TEST(FirmwarePackage, ZipIsReadableWithStoredAndDeflatedEntries)
{
    const std::string big(100000, 'x');
    const std::string zip = fwpkg::buildZip({{"a.bin", "hello", false}, {"b.bin", big, true}});
    const std::string path = writeTemp(zip);
    EXPECT_EQ(readEntry(path, "a.bin"), "hello");
    EXPECT_EQ(readEntry(path, "b.bin"), big);
    EXPECT_LT(zip.size(), big.size() / 10) << "deflated entries are compressed";
    std::filesystem::remove(path);
}

// The header is 21 bytes of name, 3 digits and the 16-byte MD5 of the plain archive, 40 bytes in
// all. The payload follows at the archive's own length. Scrambling is an XOR with the repeating
// key, so applying it a second time restores the archive.
TEST(FirmwarePackage, PackageHeaderKeyAndScrambledPayload)
{
    const std::string zip = fwpkg::buildZip({{"a.bin", std::string(40, 'z'), false}});
    const std::string package = fwpkg::buildPackage(zip);
    ASSERT_EQ(package.size(), 40 + zip.size());
    EXPECT_EQ(package.substr(0, 21), "ZSDK-FIRMWARE-PACKAGE");
    EXPECT_EQ(package.substr(21, 3), "001");
    const fwpkg::Key key = fwpkg::md5(zip);
    EXPECT_EQ(package.substr(24, 16), std::string(key.begin(), key.end()));
    EXPECT_EQ(fwpkg::scramble(package.substr(40), key), zip);
    // Byte 16 of the payload uses key byte 0 again.
    EXPECT_EQ(static_cast<uint8_t>(package[40 + 16]), static_cast<uint8_t>(zip[16]) ^ key[0]);
}

TEST(FirmwarePackage, DeclaredSizeOverrideMakesTheEntryFail)
{
    // Not const, because setDeclaredSize edits the archive in place. It returns false when no
    // entry has the given name.
    std::string zip = fwpkg::buildZip({{"a.bin", "hello", false}});
    EXPECT_TRUE(fwpkg::setDeclaredSize(zip, "a.bin", 0x7fffffff));
    EXPECT_FALSE(fwpkg::setDeclaredSize(zip, "b.bin", 1));
    const std::string path = writeTemp(zip);
    unzFile archive = unzOpen(path.c_str());
    ASSERT_NE(archive, nullptr);
    unz_file_info info;
    // unzOpen leaves the first entry selected, so a.bin needs no lookup.
    ASSERT_EQ(unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    EXPECT_EQ(info.uncompressed_size, 0x7fffffffu);
    unzClose(archive);
    std::filesystem::remove(path);
}

TEST(FirmwarePackage, ManifestHasEveryKey)
{
    fwpkg::ManifestSpec spec;
    spec.images = {{"fw_b.bin", 2, "b"}, {"fw_a.bin", 1, "a"}};
    const auto manifest = fwpkg::manifestJson(spec);
    for (const char* key :
         {"UDID", "DEVICE_TYPE", "DEVICE_MODEL", "ORDERED_UPGRADE", "FIRMWARE_BOARD", "FIRMWARE_STAMP",
          "FIRMWARE_DATE", "FIRMWARE_MODULES", "FIRMWARE_DESCRIPTION", "FIRMWARE_BOARD_ALIASES"})
        EXPECT_TRUE(manifest.contains(key)) << key;
    // The images are given with order 2 before order 1, and the manifest must keep that sequence
    // without sorting it.
    EXPECT_EQ(manifest.at("ORDERED_UPGRADE")[0].at("FILENAME"), "fw_b.bin");
}

// The description gives only a size, and the reader supplies that many bytes of data for the
// image. A udid of the wrong type is reported as std::invalid_argument.
TEST(FirmwarePackage, DescriptionFromJson)
{
    const auto spec = fwpkg::manifestSpecFromJson(
        nlohmann::json::parse(R"({"udid": 4, "images": [{"name": "x.bin", "order": 3, "size": 10}]})"));
    EXPECT_EQ(spec.udid, 4);
    ASSERT_EQ(spec.images.size(), 1u);
    EXPECT_EQ(spec.images[0].data.size(), 10u);
    EXPECT_THROW(fwpkg::manifestSpecFromJson(nlohmann::json::parse(R"({"udid": "x", "images": []})")),
                 std::invalid_argument);
}

} // namespace
