/*
 * Tests unpacking of firmware packages into a work folder: which files appear, how the images are
 * ordered, what descriptor text is built, and which malformed packages are refused with what log
 * message. Most tests start from a manifest, turn it into zip entries, zip them and wrap the zip
 * as a package; the fixture then writes the bytes to package.bin and runs UnpackFw on it. Log
 * output is gathered in trace, where the failing cases look for their message.
 */
#include "core/Log.h"
#include "firmware/UnpackFw.h"
#include "zsim/services/FirmwarePackage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace fwpkg = zsim::fwpkg;
using zsdk::firmware::UnpackFw;

namespace {

// Order 2 is listed first, so a correct result has to be sorted by order and can't just copy the
// listing.
fwpkg::ManifestSpec twoImages()
{
    fwpkg::ManifestSpec spec;
    spec.images = {{"fw_b.bin", 2, "image b"}, {"fw_a.bin", 1, "image a"}};
    return spec;
}

// An empty manifestText stands for the manifest generated from spec. Other text goes in unchanged,
// which lets a test pair a broken manifest with intact images.
std::vector<fwpkg::ZipEntry> entriesOf(const fwpkg::ManifestSpec& spec, const std::string& manifestText = {})
{
    std::vector<fwpkg::ZipEntry> entries{
        {"Upgrade.json", manifestText.empty() ? fwpkg::manifestJson(spec).dump() : manifestText}};
    for (const auto& image : spec.images)
        entries.push_back({image.name, image.data});
    return entries;
}

class UnpackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "unpack-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // work sits one level below root, so an entry such as ../evil.bin would land in root,
        // where filesOutsideWork looks.
        work = root / "work";
        fs::create_directory(work);
        // The sink holds this, so TearDown must clear it before the fixture is destroyed.
        zsdk::setTraceSink([this](const std::string& line) { trace += line; });
    }
    void TearDown() override
    {
        zsdk::setTraceSink({});
        fs::remove_all(root);
    }

    // The file name is fixed, so a second call in one test replaces the earlier package.
    std::string writePackage(const std::string& bytes)
    {
        const fs::path path = root / "package.bin";
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // takeFile is called even after a failed unpack, so that tests can check that no result is
    // handed out. The unpacked files stay in work after the unpacker is destroyed, and tests read
    // them there.
    bool unpack(const std::string& bytes, std::unique_ptr<zsdk::firmware::InputFile>* file = nullptr)
    {
        UnpackFw unpacker(work.string(), writePackage(bytes));
        const bool done = unpacker.unpack();
        if (file)
            *file = unpacker.takeFile();
        return done;
    }

    // Nothing was written anywhere but the work folder.
    std::vector<std::string> filesOutsideWork() const
    {
        std::vector<std::string> outside;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto relative = fs::relative(entry.path(), root);
            // The first path component decides: work/xor.data begins with work and is left out,
            // while evil.bin is reported.
            if (relative != "package.bin" && relative != "work" && *relative.begin() != "work")
                outside.push_back(relative.string());
        }
        return outside;
    }

    fs::path root;
    fs::path work;
    std::string trace;
};

TEST_F(UnpackTest, ValidPackageGivesFilesInOrderAndTheDescriptor)
{
    std::unique_ptr<zsdk::firmware::InputFile> file;
    ASSERT_TRUE(unpack(fwpkg::buildPackage(fwpkg::buildZip(entriesOf(twoImages()))), &file)) << trace;
    const std::string w = work.string();
    ASSERT_EQ(file->firmwareFiles, (std::vector<std::string>{w + "/fw_a.bin", w + "/fw_b.bin"}));
    EXPECT_EQ(file->descriptor,
              "\nID_UDID 1\nID_DEVICE_TYPE 1\nID_DEVICE_MODEL NVR-8\nFIRMWARE_FILES \n" + w + "/fw_a.bin\n " +
                  w +
                  "/fw_b.bin\n \nID_FIRMWARE_BOARD B1\nID_FIRMWARE_STAMP S7\nDATE 2021-03-15\n"
                  "ID_FIRMWARE_MODULES M\nID_FIRMWARE_DESCRIPTION test\nBOARD_ALIASES \nB1A\nB1B\n");
    for (const char* name : {"xor.data", "temp.zip", "Upgrade.json", "fw_a.bin", "fw_b.bin"})
        EXPECT_TRUE(fs::exists(work / name)) << name;
    std::ifstream image(work / "fw_a.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(image), {}), "image a");
}

TEST_F(UnpackTest, DateIsLocalMidnightInEveryZone)
{
    const char* saved = std::getenv("TZ");
    // setenv may invalidate the pointer from getenv, so the value is copied before the zones
    // change.
    const std::string previous = saved ? saved : "";
    // The zones lie on both sides of UTC, up to 14 hours ahead. In Sao Paulo clocks jumped from
    // 00:00 to 01:00 on 2018-11-04, so that day has no local midnight, and a careless conversion
    // could print the day before.
    for (const char* zone : {"UTC", "America/Sao_Paulo", "Asia/Kolkata", "Pacific/Kiritimati"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        auto spec = twoImages();
        spec.date = "2018-11-04";
        std::unique_ptr<zsdk::firmware::InputFile> file;
        ASSERT_TRUE(unpack(fwpkg::buildPackage(fwpkg::buildZip(entriesOf(spec))), &file)) << zone;
        EXPECT_NE(file->descriptor.find("\nDATE 2018-11-04\n"), std::string::npos) << zone;
    }
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(UnpackTest, OrderRulesAndMissingImages)
{
    // Numbers may come as strings: UDID "4" gives 4, and ORDER "2" equals 2. Two images then share
    // order 2, and the first listed, two.bin, wins over fw_b.bin. gone.bin has no entry in the
    // archive, which is logged and skipped without failing the unpack.
    const std::string manifest =
        R"({"UDID":"4","DEVICE_TYPE":2,"DEVICE_MODEL":"M","ORDERED_UPGRADE":[{"ORDER":2,"FILENAME":"two.bin"},)"
        R"({"ORDER":"2","FILENAME":"fw_b.bin"},{"ORDER":1,"FILENAME":"one.bin"},{"ORDER":3,"FILENAME":"gone.bin"}],)"
        R"("FIRMWARE_BOARD":"B","FIRMWARE_STAMP":"S","FIRMWARE_DATE":"2021-03-15","FIRMWARE_MODULES":"M",)"
        R"("FIRMWARE_DESCRIPTION":"d","FIRMWARE_BOARD_ALIASES":[]})";
    const std::vector<fwpkg::ZipEntry> entries{
        {"Upgrade.json", manifest}, {"one.bin", "1"}, {"two.bin", "2"}, {"fw_b.bin", "b"}};
    std::unique_ptr<zsdk::firmware::InputFile> file;
    ASSERT_TRUE(unpack(fwpkg::buildPackage(fwpkg::buildZip(entries)), &file)) << trace;
    EXPECT_EQ(file->udid, 4);
    const std::string w = work.string();
    EXPECT_EQ(file->firmwareFiles, (std::vector<std::string>{w + "/one.bin", w + "/two.bin"}));
    EXPECT_NE(trace.find("File is not exist:" + w + "/gone.bin"), std::string::npos);
}

struct BadPackage
{
    const char* name;
    // A function, so the package is built when its test runs and not while the table is
    // initialised.
    std::function<std::string()> bytes;
    const char* message;
};

std::string validZip()
{
    return fwpkg::buildZip(entriesOf(twoImages()));
}

std::string withManifest(const std::string& manifest)
{
    return fwpkg::buildPackage(fwpkg::buildZip(entriesOf(twoImages(), manifest)));
}

std::string manifestWithout(const char* key)
{
    auto manifest = fwpkg::manifestJson(twoImages());
    manifest.erase(key);
    return manifest.dump();
}

std::string manifestWith(const char* key, const nlohmann::json& value)
{
    auto manifest = fwpkg::manifestJson(twoImages());
    manifest[key] = value;
    return manifest.dump();
}

std::string withEntry(const fwpkg::ZipEntry& extra)
{
    auto entries = entriesOf(twoImages());
    entries.insert(entries.begin(), extra);
    return fwpkg::buildPackage(fwpkg::buildZip(entries));
}

// The first cases cut the package at growing lengths to stop successive reads: 20 bytes end in the
// header, 23 in the version, 39 in the MD5 hash, and 40 satisfy all three but leave no archive.
// Test names come from the first column, so they must be unique and use just letters, digits and
// underscores.
const BadPackage kBadPackages[] = {
    {"empty", [] { return std::string(); }, "Error reading header from "},
    {"length_20", [] { return fwpkg::buildPackage(validZip()).substr(0, 20); }, "Error reading header from "},
    {"length_23", [] { return fwpkg::buildPackage(validZip()).substr(0, 23); },
     "Error reading version from "},
    {"length_39", [] { return fwpkg::buildPackage(validZip()).substr(0, 39); },
     "Error reading MD5 hash from "},
    {"header_only", [] { return fwpkg::buildPackage(validZip()).substr(0, 40); }, "Error opening archive:"},
    {"corrupt_zip_byte",
     [] {
         // The entries are stored uncompressed, so the run of 100 a's can be found in the zip
         // bytes. Changing its 51st byte leaves the zip structure readable but makes the data
         // disagree with the entry's checksum.
         std::string zip = fwpkg::buildZip({{"Upgrade.json", fwpkg::manifestJson(twoImages()).dump(), false},
                                            {"fw_a.bin", std::string(100, 'a'), false}});
         zip[zip.find(std::string(100, 'a')) + 50] = 'b';
         return fwpkg::buildPackage(zip);
     },
     "Archive error checking fw_a.bin"},
    {"wrong_key",
     [] {
         fwpkg::PackageOptions options;
         options.key = fwpkg::Key{};
         std::string package = fwpkg::buildPackage(validZip(), options);
         package[24] = 1;
         return package;
     },
     "Error opening archive:"},
    {"parent_entry",
     [] {
         return withEntry({"../evil.bin", "x"});
     },
     "unsafe entry name ../evil.bin"},
    {"absolute_entry",
     [] {
         return withEntry({"/tmp/evil.bin", "x"});
     },
     "unsafe entry name /tmp/evil.bin"},
    {"backslash_entry",
     [] {
         return withEntry({"..\\evil.bin", "x"});
     },
     "unsafe entry name"},
    {"sub_folder_entry",
     [] {
         return withEntry({"sub/fw.bin", "x"});
     },
     "unsafe entry name sub/fw.bin"},
    {"folder_entry",
     [] {
         return withEntry({"sub/", ""});
     },
     "unsafe entry name sub/"},
    {"dot_dot_entry",
     [] {
         return withEntry({"..", "x"});
     },
     "unsafe entry name .."},
    {"link_entry",
     [] {
         // The name is plain, so the refusal has to come from the entry's last flag and not from
         // its spelling.
         return withEntry({"link.bin", "/etc/passwd", false, true});
     },
     "unsafe entry name link.bin"},
    {"long_name",
     [] {
         // 300 characters exceed the 255 bytes that Linux file systems commonly allow, and this
         // surfaces as an archive error, not as an unsafe name.
         return withEntry({std::string(300, 'n'), "x"});
     },
     "Archive error: "},
    {"reserved_name",
     [] {
         // temp.zip is the unpacker's own copy of the archive in work, and an entry of that name
         // would collide with it.
         return withEntry({"temp.zip", "x"});
     },
     "unsafe entry name temp.zip"},
    // A few hundred bytes compressed: the manifest's log line turns the nesting back into text.
    {"deeply_nested_manifest",
     [] { return withManifest("{\"UDID\":" + std::string(100000, '[') + std::string(100000, ']') + "}"); },
     "Invalid root object.{\"UDID\":[[[["},
    {"huge_declared_size",
     [] {
         auto entries = entriesOf(twoImages());
         entries.push_back({"big.bin", "small", true});
         std::string zip = fwpkg::buildZip(entries);
         // 0xfffffff0 is 4294967280, 16 bytes short of 4 GiB, against five bytes of real data.
         fwpkg::setDeclaredSize(zip, "big.bin", 0xfffffff0u);
         return fwpkg::buildPackage(zip);
     },
     "implausible size of big.bin"},
    {"stored_size_lie",
     [] {
         auto entries = entriesOf(twoImages());
         entries.push_back({"big.bin", "small", false});
         std::string zip = fwpkg::buildZip(entries);
         // The opposite lie: five stored bytes are declared as three.
         fwpkg::setDeclaredSize(zip, "big.bin", 3);
         return fwpkg::buildPackage(zip);
     },
     "implausible size of big.bin"},
    {"manifest_parent_name",
     [] {
         // The named file does exist, since the fixture writes it beside work, so a check for
         // existence alone would accept it.
         return withManifest(manifestWith(
             "ORDERED_UPGRADE", nlohmann::json::array({{{"ORDER", 1}, {"FILENAME", "../package.bin"}}})));
     },
     "Invalid value."},
    {"manifest_absolute_name",
     [] {
         return withManifest(manifestWith(
             "ORDERED_UPGRADE", nlohmann::json::array({{{"ORDER", 1}, {"FILENAME", "/etc/passwd"}}})));
     },
     "Invalid value."},
    {"missing_aliases", [] { return withManifest(manifestWithout("FIRMWARE_BOARD_ALIASES")); },
     "Invalid root object."},
    {"missing_udid", [] { return withManifest(manifestWithout("UDID")); }, "Invalid root object."},
    {"missing_date", [] { return withManifest(manifestWithout("FIRMWARE_DATE")); }, "Invalid root object."},
    {"element_without_filename",
     [] {
         return withManifest(manifestWith("ORDERED_UPGRADE", nlohmann::json::array({{{"ORDER", 1}}})));
     },
     "Invalid value."},
    {"element_without_order",
     [] {
         return withManifest(
             manifestWith("ORDERED_UPGRADE", nlohmann::json::array({{{"FILENAME", "fw_a.bin"}}})));
     },
     "Invalid value."},
    {"ordered_not_array", [] { return withManifest(manifestWith("ORDERED_UPGRADE", "fw_a.bin")); },
     "json exception "},
    {"aliases_not_array", [] { return withManifest(manifestWith("FIRMWARE_BOARD_ALIASES", 5)); },
     "json exception "},
    {"udid_not_integer", [] { return withManifest(manifestWith("UDID", "one")); }, "json exception "},
    {"trailing_comma",
     [] {
         // The comma goes just before the closing brace, which strict JSON rejects.
         std::string text = fwpkg::manifestJson(twoImages()).dump();
         text.insert(text.size() - 1, ",");
         return withManifest(text);
     },
     "json exception "},
    {"bad_date", [] { return withManifest(manifestWith("FIRMWARE_DATE", "15.03.2021")); },
     "Invalid date 15.03.2021"},
    {"impossible_date", [] { return withManifest(manifestWith("FIRMWARE_DATE", "2021-02-30")); },
     "Invalid date"},
    {"no_manifest",
     [] {
         return fwpkg::buildPackage(fwpkg::buildZip({{"fw_a.bin", "a"}}));
     },
     "Open file error."},
};

// Takes the fixture from UnpackTest and adds the parameter through WithParamInterface, because
// TestWithParam would bring in a second Test base.
class MalformedPackages : public UnpackTest, public ::testing::WithParamInterface<BadPackage>
{};

TEST_P(MalformedPackages, FailWithTheirMessageAndWriteNothingOutside)
{
    std::unique_ptr<zsdk::firmware::InputFile> file;
    EXPECT_FALSE(unpack(GetParam().bytes(), &file));
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(trace.find(GetParam().message), std::string::npos) << trace;
    EXPECT_EQ(filesOutsideWork(), std::vector<std::string>{});
    // filesOutsideWork walks root alone, so the entry with an absolute path needs its own check.
    EXPECT_FALSE(fs::exists(fs::path("/tmp/evil.bin")));
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedPackages, ::testing::ValuesIn(kBadPackages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnpackTest, ScrambleRoundTripsWithAWrappingKey)
{
    fwpkg::Key key;
    // The key bytes differ from one another, so a shift in position would show. unpack isn't told
    // the key and has to get it through the package.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xA0 + i);
    const std::string zip = validZip();
    fwpkg::PackageOptions options;
    options.key = key;
    ASSERT_TRUE(unpack(fwpkg::buildPackage(zip, options))) << trace;
    std::ifstream archive(work / "temp.zip", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(archive), {}), zip);
    std::ifstream scrambled(work / "xor.data", std::ios::binary);
    const std::string payload(std::istreambuf_iterator<char>(scrambled), {});
    ASSERT_GT(payload.size(), 17u);
    // Byte 16 is combined with key[0] again, so the key repeats after 16 bytes: a zip byte of 0x0D
    // would be stored as 0x0D ^ 0xA0 = 0xAD.
    EXPECT_EQ(static_cast<uint8_t>(payload[16]), static_cast<uint8_t>(zip[16]) ^ key[0]);
}

TEST_F(UnpackTest, EveryCallUnpacksIntoAFolderOfItsOwn)
{
    const std::string package = writePackage(fwpkg::buildPackage(validZip()));
    const auto first = zsdk::firmware::unpackIntoOwnFolder(work.string(), package);
    const auto second = zsdk::firmware::unpackIntoOwnFolder(work.string(), package);
    ASSERT_TRUE(first && second);
    // The result is the first image's path, so its parent is the folder made for that call.
    EXPECT_NE(fs::path(*first).parent_path(), fs::path(*second).parent_path());
    EXPECT_EQ(fs::path(*first).parent_path().parent_path(), work);
    EXPECT_EQ(fs::path(*first).filename(), "fw_a.bin");

    // A package whose images are all missing names no file to upload.
    auto spec = twoImages();
    // The manifest still names both images, but the zip holds nothing else. This replaces
    // package.bin, so both unpacks above must come first.
    const std::string noImages = writePackage(
        fwpkg::buildPackage(fwpkg::buildZip({{"Upgrade.json", fwpkg::manifestJson(spec).dump()}})));
    EXPECT_FALSE(zsdk::firmware::unpackIntoOwnFolder(work.string(), noImages));
    EXPECT_FALSE(zsdk::firmware::unpackIntoOwnFolder((root / "missing").string(), package));
}

} // namespace
