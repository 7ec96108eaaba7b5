// Where an export is written decides how it may end. The folder the operator chose is checked before
// the download; a write that fails (no room) ends the export as failed, says so and leaves no file;
// exports of one range from two devices keep both files. Each case runs a family's backend through
// its stand-in against an in-process site, on small file systems this test mounts for itself, seen
// by its own process alone.
#include "ExportCheck.h"
#include "Poll.h"
#include "SiteFixture.h"
#include "SmallFileSystem.h"
#include "core/Utils.h"
#include "playback/PlayRegistries.h"
#include "zsdk/zsdk.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::SmallFileSystem;
using testsupport::waitFor;

// The file system every case writes into (the layer's private folder included), and why there is
// none when this process could not mount one.
struct Room
{
    std::unique_ptr<SmallFileSystem> fileSystem;
    std::string unavailable;
};

Room& room()
{
    static Room shared;
    return shared;
}

using testsupport::ExportLog;

// Twenty seconds inside yesterday's recording of channel 0 (01:00 to 01:30, 25 pictures a second).
constexpr int64_t kBegin = 3610;
constexpr int64_t kEnd = 3630;
constexpr int kPictures = (kEnd - kBegin) * 25;

class ExportSite : public ::testing::Test
{
protected:
    void startSite(int32_t protocol)
    {
        if (!room().fileSystem)
            GTEST_SKIP() << "no file system of the test's own: " << room().unavailable;
        protocol_ = protocol;
        nlohmann::json devices = nlohmann::json::array();
        int host = 2;
        for (const char* id : {"a", "b"}) {
            nlohmann::json device = zsim::testing::smallDevice(id, protocol, "recorder", 2, host++);
            device["archive"] = {
                {"plan", nlohmann::json::array({{{"channels", {0}}, {"begin", "01:00"}, {"end", "01:30"}}})}};
            devices.push_back(device);
        }
        site_ = std::make_unique<zsim::testing::RunningSite>(nlohmann::json{{"devices", devices}});
        ASSERT_TRUE(ZSDK_init(nullptr));
    }
    void TearDown() override
    {
        ExportLog::current() = nullptr;
        if (site_)
            ZSDK_cleanup(nullptr);
        if (room().fileSystem)
            room().fileSystem->freeRoom();
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
    }

    // An empty folder of this case on the shared file system.
    std::string caseFolder(const std::string& name)
    {
        folder_ = room().fileSystem->folder() + "/" + name;
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        return folder_;
    }

    ZSDK_LoginId login(const std::string& device)
    {
        ZSDK_LoginInfo info;
        info.connectString = site_->host(device) + ":" + std::to_string(site_->port(device));
        info.user = "admin";
        info.password = "secret";
        info.protocol = protocol_;
        ZSDK_Result result;
        EXPECT_TRUE(ZSDK_login(&info, &result)) << "code " << result.code << " vendor " << result.vendorCode;
        return info.loginId;
    }

    ZSDK_DateTime yesterdayAt(int64_t secondOfDay)
    {
        const int64_t seconds =
            (site_->device("a").deviceTimeUs() / 1000000 / 86400 - 1) * 86400 + secondOfDay;
        return zsdk::timeToNetTime(seconds);
    }

    // Starts the export of the twenty seconds into `folder`; `answer` holds the start's result.
    bool startExport(ZSDK_LoginId id, const std::string& folder, ExportLog& reports,
                     ZSDK_Result& exportResult, ZSDK_Result& answer)
    {
        ExportLog::current() = &reports;
        ZSDK_ArchiveExportInfo request;
        request.begin = yesterdayAt(kBegin);
        request.end = yesterdayAt(kEnd);
        request.result = &exportResult;
        request.progressCallback = &ExportLog::callback;
        request.targetFolder = folder;
        return ZSDK_archiveVideoStartExport(id, &request, &answer);
    }

    // Every entry of the folder, hidden ones too, by name.
    static std::vector<fs::path> entriesOf(const std::string& folder)
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder))
            entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    static int picturesIn(const fs::path& file)
    {
        AVCodecID codec = AV_CODEC_ID_NONE;
        return backendtest::videoFramesIn(file.string(), &codec);
    }

    zsim::Device& device(const std::string& id) { return site_->device(id); }
    const SmallFileSystem& fileSystem() { return *room().fileSystem; }

private:
    int32_t protocol_ = 0;
    std::unique_ptr<zsim::testing::RunningSite> site_;
    std::string folder_;
};

// How much room the file system has for the export.
enum class Space
{
    Enough,
    NoneFromTheStart,
    RunsOutHalfWay, // taken at the download's first report, given back when the conversion starts
};

struct RoomCase
{
    const char* name;
    int32_t protocol;
    Space space;
    // The code of a download that ran out of room: the layer's own for the files the layer writes;
    // a library that writes the file itself ends its download with its own file error (38 with its
    // number), and no file either.
    ZSDK_Error outOfRoom = ZSDK_ERR_EXPORT_NO_ROOM;
    int32_t outOfRoomVendor = 0;
};

class ExportRoom : public ExportSite, public ::testing::WithParamInterface<RoomCase>
{};

// Whenever a write failed the export is reported failed, with no room as its cause, and no file nor
// part of one is left; with room the file holds every picture of the range.
TEST_P(ExportRoom, AFailedWriteIsAFailureAndLeavesNoFile)
{
    const RoomCase& c = GetParam();
    startSite(c.protocol);
    if (IsSkipped())
        return;
    const std::string folder = caseFolder(c.name);
    const ZSDK_LoginId id = login("a");
    ASSERT_NE(id, nullptr);
    ExportLog reports;
    std::atomic<bool> filled{false};
    if (c.space == Space::NoneFromTheStart) {
        ASSERT_TRUE(fileSystem().fill());
    }
    if (c.space == Space::RunsOutHalfWay) {
        // Only the writes between the download's first report and the conversion meet a full disk:
        // the conversion itself would have room again.
        reports.onReport = [&](int stage) {
            if (stage == ZSDK_EXPORT_DOWNLOADING && !filled.exchange(true))
                fileSystem().fill();
            if (stage == ZSDK_EXPORT_CONVERTING)
                fileSystem().freeRoom();
        };
    }
    ZSDK_Result exportResult{};
    ZSDK_Result answer{};
    const bool started = startExport(id, folder, reports, exportResult, answer);
    if (started) {
        ASSERT_TRUE(waitFor([&] { return reports.finished.load(); }, 30s)) << "the export did not end";
    }
    ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; })) << "the export ended itself";
    const std::vector<fs::path> entries = entriesOf(folder);

    if (c.space == Space::Enough) {
        ASSERT_TRUE(started) << answer.code;
        EXPECT_EQ(reports.last(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100}));
        EXPECT_EQ(exportResult.code, ZSDK_OK);
        ASSERT_EQ(entries.size(), 1u) << "the file, and nothing else";
        EXPECT_EQ(entries[0].extension(), ".avi");
        EXPECT_EQ(picturesIn(entries[0]), kPictures);
    } else {
        if (c.space == Space::RunsOutHalfWay) {
            ASSERT_TRUE(started) << "there was room at the start: " << answer.code;
            EXPECT_TRUE(filled.load()) << "the download made no report to take the room at";
        }
        // Told at the start (the folder has no room), or at the end of the export, with its cause.
        if (started) {
            EXPECT_EQ(reports.last(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 0}));
            EXPECT_EQ(exportResult.code, c.outOfRoom);
            EXPECT_EQ(exportResult.vendorCode, c.outOfRoomVendor);
        } else {
            EXPECT_EQ(answer.code, ZSDK_ERR_EXPORT_NO_ROOM);
        }
        EXPECT_TRUE(entries.empty()) << "left behind: " << entries.front();
    }
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Families, ExportRoom,
                         ::testing::Values(RoomCase{"NetSDK_Enough", 1, Space::Enough},
                                           RoomCase{"NetSDK_NoneFromTheStart", 1, Space::NoneFromTheStart},
                                           RoomCase{"NetSDK_RunsOutHalfWay", 1, Space::RunsOutHalfWay},
                                           RoomCase{"P2P_Enough", 3, Space::Enough},
                                           RoomCase{"P2P_NoneFromTheStart", 3, Space::NoneFromTheStart},
                                           RoomCase{"P2P_RunsOutHalfWay", 3, Space::RunsOutHalfWay},
                                           RoomCase{"zlnetsdk_Enough", 6, Space::Enough},
                                           RoomCase{"zlnetsdk_NoneFromTheStart", 6, Space::NoneFromTheStart},
                                           RoomCase{"zlnetsdk_RunsOutHalfWay", 6, Space::RunsOutHalfWay,
                                                    ZSDK_ERR_EXPORT, static_cast<int32_t>(0x8000000Bu)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Family
{
    const char* name;
    int32_t protocol;
};

class ExportTwoDevices : public ExportSite, public ::testing::WithParamInterface<Family>
{};

// Channel 1 of the same range from two recorders into one folder: two files, each whole; the second
// keeps the name's form with a number added.
TEST_P(ExportTwoDevices, TheSameRangeGivesTwoWholeFiles)
{
    startSite(GetParam().protocol);
    if (IsSkipped())
        return;
    const std::string folder = caseFolder(std::string("two-") + GetParam().name);
    for (const char* recorder : {"a", "b"}) {
        const ZSDK_LoginId id = login(recorder);
        ASSERT_NE(id, nullptr);
        ExportLog reports;
        ZSDK_Result exportResult{};
        ZSDK_Result answer{};
        ASSERT_TRUE(startExport(id, folder, reports, exportResult, answer)) << answer.code;
        ASSERT_TRUE(waitFor([&] { return reports.finished.load(); }, 30s)) << recorder;
        EXPECT_EQ(reports.last(), (std::pair<int, int>{ZSDK_EXPORT_FINISHED, 100})) << recorder;
        ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
        ExportLog::current() = nullptr;
        EXPECT_TRUE(ZSDK_logout(id, nullptr));
    }
    const std::vector<fs::path> entries = entriesOf(folder);
    ASSERT_EQ(entries.size(), 2u) << "one export replaced the other";
    // By name, " (2)" comes before ".avi".
    EXPECT_EQ(entries[0].filename().string(), entries[1].stem().string() + " (2).avi");
    for (const fs::path& file : entries)
        EXPECT_EQ(picturesIn(file), kPictures) << file;
}

INSTANTIATE_TEST_SUITE_P(Families, ExportTwoDevices,
                         ::testing::Values(Family{"NetSDK", 1}, Family{"P2P", 3}, Family{"zlnetsdk", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// What is wrong with the target folder.
enum class Folder
{
    ReadOnly,     // on a read-only file system
    CannotBeMade, // missing, in a read-only folder
    Full,
};

struct FolderCase
{
    const char* name;
    int32_t protocol;
    Folder folder;
    ZSDK_Error code;
};

class ExportFolder : public ExportSite, public ::testing::WithParamInterface<FolderCase>
{};

// A folder that cannot take the file is told by the start, with its cause, before any download.
TEST_P(ExportFolder, IsRefusedBeforeTheDownloadStarts)
{
    const FolderCase& c = GetParam();
    startSite(c.protocol);
    if (IsSkipped())
        return;
    const SmallFileSystem readOnly(fileSystem().folder() + "/read-only-" + c.name, 1 << 20, true);
    ASSERT_TRUE(readOnly.mounted()) << readOnly.error();
    std::string folder;
    switch (c.folder) {
    case Folder::ReadOnly:
        folder = readOnly.folder();
        break;
    case Folder::CannotBeMade:
        folder = readOnly.folder() + "/clips";
        break;
    case Folder::Full:
        folder = caseFolder(c.name);
        ASSERT_TRUE(fileSystem().fill());
        break;
    }
    const ZSDK_LoginId id = login("a");
    ASSERT_NE(id, nullptr);
    ExportLog reports;
    ZSDK_Result exportResult{};
    ZSDK_Result answer{};
    EXPECT_FALSE(startExport(id, folder, reports, exportResult, answer)) << "the download started";
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(device("a").activeStreams(), 0) << "the device was asked for the download";
    EXPECT_EQ(zsdk::exports().size(), 0u);
    // A refused start ends nothing: it makes no report.
    EXPECT_EQ(reports.last(), (std::pair<int, int>{-1, -1}));
    if (c.folder == Folder::Full) {
        EXPECT_TRUE(entriesOf(folder).empty());
    }
    ASSERT_TRUE(waitFor([] { return zsdk::exports().size() == 0; }));
    EXPECT_TRUE(ZSDK_logout(id, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Families, ExportFolder,
    ::testing::Values(FolderCase{"NetSDK_ReadOnly", 1, Folder::ReadOnly, ZSDK_ERR_EXPORT_FOLDER},
                      FolderCase{"NetSDK_CannotBeMade", 1, Folder::CannotBeMade, ZSDK_ERR_EXPORT_FOLDER},
                      FolderCase{"NetSDK_Full", 1, Folder::Full, ZSDK_ERR_EXPORT_NO_ROOM},
                      FolderCase{"P2P_ReadOnly", 3, Folder::ReadOnly, ZSDK_ERR_EXPORT_FOLDER},
                      FolderCase{"P2P_Full", 3, Folder::Full, ZSDK_ERR_EXPORT_NO_ROOM}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The file systems are mounted in a mount namespace of this process's own, taken before any thread
// starts; the layer's private folder goes onto the shared one too, so that every file an export
// writes meets its room.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Room& shared = room();
    shared.unavailable = testsupport::enterPrivateMounts();
    if (shared.unavailable.empty()) {
        std::string folder = ::testing::TempDir() + "export-room-XXXXXX";
        if (::mkdtemp(folder.data())) {
            auto fileSystem = std::make_unique<SmallFileSystem>(folder, 32u << 20);
            if (fileSystem->mounted()) {
                const std::string runtime = folder + "/run";
                ::mkdir(runtime.c_str(), 0700);
                ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                shared.fileSystem = std::move(fileSystem);
            } else {
                shared.unavailable = "no tmpfs: " + fileSystem->error();
            }
        } else {
            shared.unavailable = "no folder for it";
        }
    }
    const int failed = RUN_ALL_TESTS();
    shared.fileSystem.reset();
    return failed;
}
