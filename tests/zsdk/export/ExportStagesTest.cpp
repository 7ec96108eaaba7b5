// Exports through the layer: the test backend downloads into the export's temporary file and the
// layer converts it into the target folder, reporting the stages on the backend's thread.
#include "../playback/LayerFixture.h"
#include "LayerTempFiles.h"
#include "MediaProbe.h"
#include "SmallFileSystem.h"
#include "core/Utils.h"
#include "export/ExportTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zsdk::test;
using zsdk::testing::TestBackendConfig;

namespace {

// Progress reports of the exports, told apart by their result records.
struct ProgressLog
{
    struct Report
    {
        int32_t stage;
        int progress;
    };

    static void onProgress(ZSDK_ArchiveExportStage stage, uint8_t progress, ZSDK_Result* result)
    {
        std::function<void(ZSDK_ArchiveExportStage)> hook;
        {
            std::lock_guard<std::mutex> lock(instance().mutex);
            instance().reports[result].push_back({stage, progress});
            hook = instance().onStage;
        }
        if (hook)
            hook(stage);
    }

    static ProgressLog& instance()
    {
        static ProgressLog log;
        return log;
    }

    std::vector<Report> of(ZSDK_Result* result)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports[result];
    }

    bool finished(ZSDK_Result* result)
    {
        const auto r = of(result);
        return !r.empty() && r.back().stage == ZSDK_EXPORT_FINISHED;
    }

    // Forgets the reports of a result record (a test's record may sit where an earlier test's was).
    void forget(ZSDK_Result* result)
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.erase(result);
    }

    void setHook(std::function<void(ZSDK_ArchiveExportStage)> hook)
    {
        std::lock_guard<std::mutex> lock(mutex);
        onStage = std::move(hook);
    }

    std::mutex mutex;
    std::map<ZSDK_Result*, std::vector<Report>> reports;
    // Runs on the reporting thread after each report (set by a test, cleared at its end).
    std::function<void(ZSDK_ArchiveExportStage)> onStage;
};

class ExportStages : public LayerWithTestBackend
{
protected:
    void SetUp() override
    {
        LayerWithTestBackend::SetUp();
        std::string pattern = (fs::temp_directory_path() / "zsdk-export-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        LayerWithTestBackend::TearDown();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    ZSDK_ArchiveExportInfo request(ZSDK_Result* result, uint8_t channel = 0)
    {
        ZSDK_ArchiveExportInfo info;
        info.channel = channel;
        info.begin = dateTime(2021, 3, 21, 9, 5);
        info.end = dateTime(2021, 3, 21, 9, 35);
        info.result = result;
        info.progressCallback = &ProgressLog::onProgress;
        info.targetFolder = folder + "/clips";
        return info;
    }

    // Starts the export of `info` on `id` and runs `atConversion` inside its "converting" report, with
    // the export's handle once the start has given it back (a short download may report before).
    // True when the export then made its last report.
    bool exportHoldingItsConversion(ZSDK_LoginId id, ZSDK_ArchiveExportInfo& info,
                                    const std::function<void(int32_t handle)>& atConversion)
    {
        std::promise<int32_t> startReturned;
        const std::shared_future<int32_t> exportHandle = startReturned.get_future().share();
        ProgressLog::instance().setHook([&](ZSDK_ArchiveExportStage stage) {
            if (stage == ZSDK_EXPORT_CONVERTING &&
                exportHandle.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                atConversion(exportHandle.get());
        });
        const bool started = ZSDK_archiveVideoStartExport(id, &info, nullptr);
        startReturned.set_value(info.exportHandle);
        const bool finished =
            started && waitFor([&] { return ProgressLog::instance().finished(info.result); });
        ProgressLog::instance().setHook({});
        return finished;
    }

    std::string folder;
};

TEST_F(ExportStages, DownloadConvertAndFinishWithAPlayableFile)
{
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login({}, stats);
    ZSDK_Result exportResult{77, 77, 0};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ZSDK_Result result{};
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, &result));
    EXPECT_NE(info.exportHandle, 0);
    ASSERT_TRUE(waitFor([&] { return ProgressLog::instance().finished(&exportResult); }));

    const auto reports = ProgressLog::instance().of(&exportResult);
    ASSERT_GE(reports.size(), 3u);
    int last = -1;
    size_t i = 0;
    for (; i < reports.size() && reports[i].stage == ZSDK_EXPORT_DOWNLOADING; ++i) {
        EXPECT_GE(reports[i].progress, last) << "percentages only grow";
        last = reports[i].progress;
    }
    EXPECT_EQ(last, 100);
    ASSERT_EQ(reports.size(), i + 2);
    EXPECT_EQ(reports[i].stage, ZSDK_EXPORT_CONVERTING);
    EXPECT_EQ(reports[i].progress, 0);
    EXPECT_EQ(reports[i + 1].stage, ZSDK_EXPORT_FINISHED);
    EXPECT_EQ(reports[i + 1].progress, 100);
    EXPECT_EQ(exportResult.code, 0);

    const std::string file = folder + "/clips/1_202103210905_0935.avi";
    const MediaProbe probe = probeMedia(file);
    ASSERT_TRUE(probe.opened) << file;
    EXPECT_EQ(probe.videoPackets, 250);
    EXPECT_EQ(probe.keyPackets, 10);
    EXPECT_NEAR(probe.durationSeconds, 10.0, 0.04 + 1e-9);

    // The export ended itself: its handle is gone, and so is its temporary file.
    ASSERT_TRUE(waitFor([&] { return stats->exportStops == 1; }));
    EXPECT_FALSE(ZSDK_archiveVideoStopExport(id, info.exportHandle, &result));
    EXPECT_EQ(result.code, 7);
    EXPECT_EQ(testsupport::exportTemporaryFileCount(folder + "/clips"), 0u);
}

TEST_F(ExportStages, ADownloadWithoutPicturesFinishesWithCode39)
{
    TestBackendConfig config;
    config.exportHeaderOnly = true;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login(config, stats);
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, nullptr));
    ASSERT_TRUE(waitFor([&] { return ProgressLog::instance().finished(&exportResult); }));
    const auto reports = ProgressLog::instance().of(&exportResult);
    EXPECT_EQ(reports.back().progress, 0);
    EXPECT_EQ(reports[reports.size() - 2].stage, ZSDK_EXPORT_CONVERTING);
    EXPECT_EQ(exportResult.code, 39);
    EXPECT_FALSE(fs::exists(folder + "/clips/1_202103210905_0935.avi"));
}

TEST_F(ExportStages, ExportsOfTwoDevicesAtOnceKeepTheirOwnFiles)
{
    TestBackendConfig config;
    config.exportChunkDelayMs = 1;
    std::shared_ptr<zsdk::testing::TestBackendStats> statsA, statsB;
    const ZSDK_LoginId a = login(config, statsA);
    const ZSDK_LoginId b = login(config, statsB);
    ZSDK_Result resultA{}, resultB{};
    ZSDK_ArchiveExportInfo infoA = request(&resultA, 0);
    ZSDK_ArchiveExportInfo infoB = request(&resultB, 1);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(a, &infoA, nullptr));
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(b, &infoB, nullptr));
    ASSERT_TRUE(waitFor([&] {
        return ProgressLog::instance().finished(&resultA) && ProgressLog::instance().finished(&resultB);
    }));
    EXPECT_EQ(resultA.code, 0);
    EXPECT_EQ(resultB.code, 0);
    for (const char* name : {"/clips/1_202103210905_0935.avi", "/clips/2_202103210905_0935.avi"}) {
        const MediaProbe probe = probeMedia(folder + name);
        EXPECT_EQ(probe.videoPackets, 250) << name;
    }
}

// Files of the operator's under the export's name stay as they are: a new export takes the next
// free name of the same form, and one whose conversion fails removes only what it wrote.
struct KeptFileCase
{
    const char* name;
    bool conversionFails;
    const char* written; // the new file's name; empty when none is written
};

class ExportKeepsFiles : public ExportStages, public ::testing::WithParamInterface<KeptFileCase>
{};

TEST_P(ExportKeepsFiles, ThatAreThereAlready)
{
    TestBackendConfig config;
    config.exportHeaderOnly = GetParam().conversionFails;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login(config, stats);
    const std::vector<std::string> kept = {"1_202103210905_0935.avi", "1_202103210905_0935 (2).avi"};
    fs::create_directories(folder + "/clips");
    for (const std::string& name : kept)
        std::ofstream(folder + "/clips/" + name) << "the operator's " << name;
    ZSDK_Result exportResult{};
    ProgressLog::instance().forget(&exportResult);
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, nullptr));
    ASSERT_TRUE(waitFor([&] { return ProgressLog::instance().finished(&exportResult); }));
    EXPECT_EQ(exportResult.code, GetParam().conversionFails ? ZSDK_ERR_EXPORT_CONVERT : ZSDK_OK);
    for (const std::string& name : kept) {
        std::ifstream file(folder + "/clips/" + name);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text == "the operator's " + name) << name << " was replaced or removed";
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/clips"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    if (*GetParam().written)
        expected.push_back(GetParam().written);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "a file replaced, a part left, or none written";
    if (*GetParam().written) {
        EXPECT_EQ(probeMedia(folder + "/clips/" + GetParam().written).videoPackets, 250);
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportKeepsFiles,
                         ::testing::Values(KeptFileCase{"Converted", false, "1_202103210905_0935 (3).avi"},
                                           KeptFileCase{"ConversionFails", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A process of the test's own: one that has ended (and been reaped, so its id runs nothing), or one
// that runs until the object goes.
class ChildProcess
{
public:
    enum Kind
    {
        Ended,
        Running,
    };
    explicit ChildProcess(Kind kind) : pid_(::fork())
    {
        if (pid_ == 0) {
            if (kind == Running) {
                for (;;)
                    ::pause();
            }
            ::_exit(0);
        }
        if (pid_ > 0 && kind == Ended) {
            ::waitpid(pid_, nullptr, 0);
            running_ = false;
        }
    }
    ~ChildProcess()
    {
        if (pid_ > 0 && running_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::string pid() const { return std::to_string(pid_); }

private:
    pid_t pid_;
    bool running_ = true;
};

// Why this process cannot give a child a PID namespace of its own; empty when it can.
std::string pidNamespaceUnavailable()
{
    const pid_t child = ::fork();
    if (child < 0)
        return std::strerror(errno);
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWPID) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWPID) == 0 ? 0 : errno);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return std::string("unshare: ") + std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : EINVAL);
}

// A program run as `unshare --pid --fork` runs it: the first process of a PID namespace of its own,
// where this process's id is no process or another one. Killed when the object goes.
class ClientInOwnPidNamespace
{
public:
    explicit ClientInOwnPidNamespace(const std::vector<std::string>& command)
    {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const std::string uidMap = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
        const std::string gidMap = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
        const std::string deny = "deny";
        // Only calls that are safe in the child of a process with threads, up to the program's start.
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        if (::unshare(CLONE_NEWPID) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0 ||
                !testsupport::detail::writeProcessFile("/proc/self/setgroups", deny) ||
                !testsupport::detail::writeProcessFile("/proc/self/uid_map", uidMap) ||
                !testsupport::detail::writeProcessFile("/proc/self/gid_map", gidMap))
                ::_exit(kNoNamespace);
        }
        const pid_t first = ::fork();
        if (first == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execv(argv[0], argv.data());
            ::_exit(kNoProgram);
        }
        if (first < 0)
            ::_exit(kNoNamespace);
        int status = 0;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ~ClientInOwnPidNamespace()
    {
        if (pid_ > 0 && !ended()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ClientInOwnPidNamespace(const ClientInOwnPidNamespace&) = delete;
    ClientInOwnPidNamespace& operator=(const ClientInOwnPidNamespace&) = delete;

    bool ended()
    {
        std::lock_guard lock(mutex_);
        if (pid_ <= 0 || status_)
            return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_.has_value();
    }
    bool waitForEnd(std::chrono::steady_clock::duration limit)
    {
        return waitFor([this] { return ended(); }, limit);
    }
    // The program's exit code; -1 while it runs or when it could not start.
    int exitCode()
    {
        std::lock_guard lock(mutex_);
        return status_.value_or(-1);
    }

    static constexpr int kNoNamespace = 125;
    static constexpr int kNoProgram = 127;

private:
    std::mutex mutex_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The part files of processes other than this one in `folder`.
std::size_t otherPartFiles(const std::string& folder)
{
    std::size_t count = 0;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(folder, error)) {
        const std::string name = file.path().filename().string();
        if (name.rfind('.', 0) == 0 && name.find(".part.") != std::string::npos)
            ++count;
    }
    return count - testsupport::exportTemporaryFileCount(folder);
}

// A client that was killed or crashed mid-export leaves its hidden part files in the folder. Their
// names carry where they were made (machine, boot and process namespace) and the process id: the next
// export into the folder removes those of processes of this origin that no longer run, and any that
// nobody wrote for a day, whoever made them (another computer sharing the folder, or a client from
// before the origin was written). Every other file stays.
TEST_F(ExportStages, TheNextExportRemovesOnlyPartFilesThatAreSurelyAbandoned)
{
    const ChildProcess ended(ChildProcess::Ended);
    const ChildProcess running(ChildProcess::Running);
    ASSERT_NE(ended.pid(), "-1");
    ASSERT_NE(running.pid(), "-1");
    const std::string self = std::to_string(::getpid());
    const std::string here = zsdk::localPartFileOrigin();
    ASSERT_EQ(here.size(), 10u);
    std::string elsewhere = here;
    elsewhere[0] = here[0] == 'a' ? 'b' : 'a';
    const auto tag = [](const std::string& origin, const std::string& pid, const char* handle) {
        return (origin.empty() ? "" : origin + "-") + pid + "-0x" + handle;
    };
    constexpr int kFresh = 0;
    constexpr int kDayLess = 23;
    constexpr int kDayMore = 25;
    struct Left
    {
        std::string name;
        int hoursQuiet;
        bool kept;
    };
    const std::vector<Left> left = {
        // Made here by a process that ended.
        {".1_202103210905_0935." + tag(here, ended.pid(), "00000007") + ".part.h264", kFresh, false},
        {".1_202103210905_0935." + tag(here, ended.pid(), "00000007") + ".part.avi", kFresh, false},
        {".3_202103200100_0130." + tag(here, ended.pid(), "0000002A") + ".part.mp4", kFresh, false},
        // Made here by a process that runs, this one included: until nobody wrote it for a day.
        {".1_202103210905_0935." + tag(here, running.pid(), "00000007") + ".part.h264", kDayLess, true},
        {".1_202103210905_0935." + self + "-0x7FFFFFF0.part.avi", kFresh, true},
        {".1_202103210905_0935." + tag(here, self, "7FFFFFF0") + ".part.avi", kFresh, true},
        {".2_202103210905_0935." + tag(here, running.pid(), "00000008") + ".part.h264", kDayMore, false},
        // Made elsewhere (the id is another machine's or namespace's), or before the origin was
        // written: only the quiet time tells.
        {".1_202103210905_0935." + tag(elsewhere, ended.pid(), "00000007") + ".part.h264", kFresh, true},
        {".1_202103210905_0935." + tag(elsewhere, ended.pid(), "00000007") + ".part.avi", kDayLess, true},
        {".3_202103210905_0935." + tag(elsewhere, ended.pid(), "00000007") + ".part.avi", kDayMore, false},
        {".1_202103210905_0935." + tag("", ended.pid(), "00000009") + ".part.avi", kFresh, true},
        {".4_202103210905_0935." + tag("", ended.pid(), "00000009") + ".part.avi", kDayMore, false},
        // Not an export's part file, however old.
        {"1_202103210905_0935.avi", kDayMore, true},
        {".notes." + ended.pid() + ".part", kDayMore, true},
        {"." + tag(here, ended.pid(), "00000007") + ".part.avi", kDayMore, true},
        {".1_202103210905_0935." + tag(here, ended.pid(), "00000007") + ".part.avi.bak", kDayMore, true},
    };
    const std::string clips = folder + "/clips";
    fs::create_directories(clips);
    const std::time_t now = std::time(nullptr);
    for (const Left& file : left) {
        const std::string path = clips + "/" + file.name;
        std::ofstream(path) << "left behind";
        const struct timespec written = {now - file.hoursQuiet * 3600, 0};
        const struct timespec times[2] = {written, written};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << file.name;
    }
    // A folder named as a part file is not one.
    const std::string folderLikeAPart =
        ".2_202103210905_0935." + tag(here, ended.pid(), "00000009") + ".part.avi";
    fs::create_directory(clips + "/" + folderLikeAPart);

    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login({}, stats);
    ZSDK_Result exportResult{};
    ProgressLog::instance().forget(&exportResult);
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, nullptr));
    ASSERT_TRUE(waitFor([&] { return ProgressLog::instance().finished(&exportResult); }));
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    for (const Left& file : left)
        EXPECT_EQ(fs::exists(clips + "/" + file.name), file.kept)
            << file.name << ", not written for " << file.hoursQuiet << " h";
    EXPECT_TRUE(fs::is_directory(clips + "/" + folderLikeAPart));
}

// Another client exports into the same folder while this one does, from a PID namespace of its own (a
// sandboxed client; another computer sharing the folder is the same case): there this process's id
// names no process, or another one. Each export's start sweeps the folder; neither takes the other's
// running download, and all three files are whole.
TEST_F(ExportStages, AClientInAPidNamespaceOfItsOwnLeavesTheRunningExportsWhole)
{
    if (const std::string why = pidNamespaceUnavailable(); !why.empty())
        GTEST_SKIP() << "no PID namespace for the other client: " << why;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats, laterStats;
    const ZSDK_LoginId id = login({}, stats);
    const ZSDK_LoginId later = login({}, laterStats);
    const std::string clips = folder + "/clips";
    ZSDK_Result exportResult{}, laterResult{};
    ProgressLog::instance().forget(&exportResult);
    ProgressLog::instance().forget(&laterResult);
    ZSDK_ArchiveExportInfo info = request(&exportResult, 0);
    ZSDK_ArchiveExportInfo laterInfo = request(&laterResult, 2);
    std::unique_ptr<ClientInOwnPidNamespace> other;
    std::atomic<bool> otherStarted{false};
    std::atomic<bool> otherSeenWriting{false};
    std::atomic<bool> laterStarted{false};
    // Held in this export's first report, its part file written in the folder: the other client
    // starts (and sweeps) meanwhile; once its own part file is there, a later export of this client
    // starts (and sweeps) too.
    ProgressLog::instance().setHook([&](ZSDK_ArchiveExportStage stage) {
        if (stage != ZSDK_EXPORT_DOWNLOADING || otherStarted.exchange(true))
            return;
        other = std::make_unique<ClientInOwnPidNamespace>(
            std::vector<std::string>{ZSDK_EXPORT_CLIENT, clips, "1", "10"});
        otherSeenWriting =
            waitFor([&] { return otherPartFiles(clips) > 0 || other->ended(); }, 60s) && !other->ended();
        laterStarted = ZSDK_archiveVideoStartExport(later, &laterInfo, nullptr);
        other->waitForEnd(120s);
    });
    const bool started = ZSDK_archiveVideoStartExport(id, &info, nullptr);
    // The later export's start is known once this one finished (it starts inside this one's report).
    const bool finished =
        started && waitFor(
                       [&] {
                           return ProgressLog::instance().finished(&exportResult) &&
                                  (!laterStarted || ProgressLog::instance().finished(&laterResult));
                       },
                       180s);
    ProgressLog::instance().setHook({});
    ASSERT_TRUE(started);
    ASSERT_TRUE(finished);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(otherSeenWriting.load()) << "the other client's part file was not seen while it exported";
    EXPECT_TRUE(laterStarted.load());
    EXPECT_EQ(other->exitCode(), 0) << "the other client's export";
    EXPECT_EQ(exportResult.code, ZSDK_OK) << "this client's running export lost its download";
    EXPECT_EQ(laterResult.code, ZSDK_OK);
    for (const char* name : {"1_202103210905_0935.avi", "2_202103210905_0935.avi", "3_202103210905_0935.avi"})
        EXPECT_EQ(probeMedia(clips + "/" + name).videoPackets, 250) << name;
    EXPECT_EQ(testsupport::exportTemporaryFileCount(clips), 0u);
    EXPECT_EQ(otherPartFiles(clips), 0u);
}

TEST_F(ExportStages, AFailedStartPassesTheCodeAndRegistersNothing)
{
    TestBackendConfig config;
    config.exportStartFailureCode = 38;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login(config, stats);
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    info.exportHandle = 4242;
    ZSDK_Result result{};
    EXPECT_FALSE(ZSDK_archiveVideoStartExport(id, &info, &result));
    EXPECT_EQ(result.code, 38);
    EXPECT_EQ(info.exportHandle, 4242);
    EXPECT_EQ(zsdk::exports().size(), 0u);
}

TEST_F(ExportStages, StoppingARunningExportRemovesItsTemporaryFile)
{
    TestBackendConfig config;
    config.exportChunkDelayMs = 20;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login(config, stats);
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, nullptr));
    std::string tempPath;
    zsdk::exports().withRecord(info.exportHandle, [&](ExportInfo& e) { tempPath = e.exportTempFilePath(); });
    ASSERT_FALSE(tempPath.empty());
    EXPECT_TRUE(fs::exists(tempPath));
    ZSDK_Result result{};
    EXPECT_TRUE(ZSDK_archiveVideoStopExport(id, info.exportHandle, &result));
    EXPECT_FALSE(fs::exists(tempPath));
    EXPECT_FALSE(ProgressLog::instance().finished(&exportResult));
}

TEST_F(ExportStages, TheConversionDoesNotHoldOffOtherExportCalls)
{
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login({}, stats);
    // While the layer converts, another window stops an export: that call must not wait for the remux.
    std::atomic<int> otherCallDone{-1};
    ProgressLog::instance().setHook([&](ZSDK_ArchiveExportStage stage) {
        if (stage != ZSDK_EXPORT_CONVERTING)
            return;
        auto other = std::async(std::launch::async, [&] {
            ZSDK_Result result{};
            ZSDK_archiveVideoStopExport(id, 0x7ffffff0, &result);
            return result.code;
        });
        otherCallDone = other.wait_for(std::chrono::seconds(2)) == std::future_status::ready ? 1 : 0;
    });
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, nullptr));
    const bool finished = waitFor([&] { return ProgressLog::instance().finished(&exportResult); });
    ProgressLog::instance().setHook({});
    ASSERT_TRUE(finished);
    EXPECT_EQ(otherCallDone.load(), 1) << "an exported call waited for the conversion";
    EXPECT_EQ(exportResult.code, 0);
}

TEST_F(ExportStages, AnExportIsStoppedOnlyThroughItsOwnLogin)
{
    TestBackendConfig config;
    config.exportChunkDelayMs = 20;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats, otherStats;
    const ZSDK_LoginId owner = login(config, stats);
    const ZSDK_LoginId other = login(config, otherStats);
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(owner, &info, nullptr));
    ZSDK_Result result{};
    EXPECT_FALSE(ZSDK_archiveVideoStopExport(other, info.exportHandle, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_HANDLE);
    EXPECT_NE(zsdk::exports().find(info.exportHandle), nullptr) << "another login's stop left it running";
    EXPECT_EQ(stats->exportStops + otherStats->exportStops, 0);
    EXPECT_TRUE(ZSDK_archiveVideoStopExport(owner, info.exportHandle, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(stats->exportStops, 1);
}

TEST_F(ExportStages, AnExportThatEndsInsideItsStartLeavesNothingRegistered)
{
    TestBackendConfig config;
    config.exportEndsInsideStart = true;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login(config, stats);
    const std::size_t before = zsdk::exports().size();
    ZSDK_Result exportResult{};
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ZSDK_Result result{7, 7, 7};
    EXPECT_TRUE(ZSDK_archiveVideoStartExport(id, &info, &result));
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(info.exportHandle, 0);
    EXPECT_EQ(zsdk::exports().size(), before) << "the registry let the record go";
    EXPECT_FALSE(ZSDK_archiveVideoStopExport(id, 0, &result));
    EXPECT_EQ(result.code, ZSDK_ERR_BAD_HANDLE);
    ZSDK_logout(id, nullptr);
    EXPECT_EQ(stats->exportStops, 0) << "nothing left to stop at the logout";
}

TEST_F(ExportStages, AReportRunsWithoutTheLayersLocks)
{
    // The user's callback waits for a lock of its own whose holder calls the layer meanwhile: here
    // another window starting an export of another device. Under a lock of the layer that call
    // would wait for the callback, and the callback for it.
    TestBackendConfig config;
    config.exportChunkDelayMs = 1;
    std::shared_ptr<zsdk::testing::TestBackendStats> stats, otherStats;
    const ZSDK_LoginId id = login(config, stats);
    const ZSDK_LoginId other = login(config, otherStats);
    ZSDK_Result otherResult{};
    ProgressLog::instance().forget(&otherResult);
    ZSDK_ArchiveExportInfo otherInfo = request(&otherResult, 1);
    std::atomic<int> otherCallDone{-1};
    std::atomic<bool> otherCallStarted{false};
    ProgressLog::instance().setHook([&](ZSDK_ArchiveExportStage stage) {
        // Once, in the first report (the other export's reports come through here as well).
        if (stage != ZSDK_EXPORT_DOWNLOADING || otherCallStarted.exchange(true))
            return;
        auto call = std::async(std::launch::async,
                               [&] { return ZSDK_archiveVideoStartExport(other, &otherInfo, nullptr); });
        otherCallDone = call.wait_for(std::chrono::seconds(2)) == std::future_status::ready ? 1 : 0;
    });
    ZSDK_Result exportResult{};
    ProgressLog::instance().forget(&exportResult);
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    ASSERT_TRUE(ZSDK_archiveVideoStartExport(id, &info, nullptr));
    const bool finished = waitFor([&] {
        return ProgressLog::instance().finished(&exportResult) &&
               ProgressLog::instance().finished(&otherResult);
    });
    ProgressLog::instance().setHook({});
    ASSERT_TRUE(finished);
    EXPECT_EQ(otherCallDone.load(), 1) << "a call into the layer waited for a running report";
}

// How a call ends an export whose download is making its last reports.
struct EndingCase
{
    const char* name;
    bool logout; // else the export's own stop
};

class ExportEndingMeanwhile : public ExportStages, public ::testing::WithParamInterface<EndingCase>
{};

TEST_P(ExportEndingMeanwhile, ReturnsOnlyAfterTheLastReportAndHoldsNoOtherDevice)
{
    std::shared_ptr<zsdk::testing::TestBackendStats> stats, otherStats;
    const ZSDK_LoginId id = login({}, stats);
    const ZSDK_LoginId other = login({}, otherStats);
    ZSDK_Result exportResult{};
    ProgressLog::instance().forget(&exportResult);
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    // While the download's end reports "converting", the user stops the export or logs out. That
    // call is held in the report until it returned or a bound passed.
    std::future<bool> call;
    std::atomic<bool> returnedInsideReport{false};
    std::atomic<bool> finishedBeforeReturn{false};
    // Meanwhile another window calls another device: the conversion of a long download may take
    // minutes, and that call must not wait for it.
    std::atomic<int> otherCallDone{-1};
    std::future<int32_t> otherCall;
    const bool finished = exportHoldingItsConversion(id, info, [&](int32_t handle) {
        call = std::async(std::launch::async, [&, handle] {
            ZSDK_Result result{};
            const bool answer = GetParam().logout ? ZSDK_logout(id, &result)
                                                  : ZSDK_archiveVideoStopExport(id, handle, &result);
            finishedBeforeReturn = ProgressLog::instance().finished(&exportResult);
            return answer;
        });
        returnedInsideReport = call.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
        // Kept outside the report: on a fault the call waits for the report, which must end.
        otherCall = std::async(std::launch::async, [&] {
            ZSDK_Result result{};
            ZSDK_archiveVideoStopExport(other, 0x7ffffff0, &result);
            return result.code;
        });
        otherCallDone = otherCall.wait_for(std::chrono::seconds(2)) == std::future_status::ready ? 1 : 0;
    });
    ASSERT_TRUE(finished);
    ASSERT_TRUE(call.valid());
    const bool answer = call.get();
    EXPECT_FALSE(returnedInsideReport.load()) << "the call returned while the export still reported";
    EXPECT_TRUE(finishedBeforeReturn.load()) << "the call returned before the export's last report";
    EXPECT_EQ(answer, GetParam().logout) << "a logout succeeds; the stop finds the export ended";
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    EXPECT_EQ(stats->exportStops, 1) << "the export ended once, with its backend alive";
    EXPECT_EQ(otherCallDone.load(), 1) << "another device's call waited for the export's conversion";
    EXPECT_EQ(otherStats->exportStops, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, ExportEndingMeanwhile,
                         ::testing::Values(EndingCase{"Stop", false}, EndingCase{"Logout", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// While a logout waits for its export's conversion, a call of the same login that would end the
// export too (its stop, a second logout) finds no login, but only once the export made its last
// report: until then the export still reports to the caller's record and callback.
class ExportLoggingOutMeanwhile : public ExportStages, public ::testing::WithParamInterface<EndingCase>
{};

TEST_P(ExportLoggingOutMeanwhile, ACallOfTheLoginReturnsOnlyAfterTheLastReport)
{
    std::shared_ptr<zsdk::testing::TestBackendStats> stats;
    const ZSDK_LoginId id = login({}, stats);
    ZSDK_Result exportResult{};
    ProgressLog::instance().forget(&exportResult);
    ZSDK_ArchiveExportInfo info = request(&exportResult);
    std::future<bool> logout;
    std::future<ZSDK_Result> call;
    std::atomic<bool> returnedInsideReport{false};
    std::atomic<bool> finishedBeforeReturn{false};
    const bool finished = exportHoldingItsConversion(id, info, [&](int32_t handle) {
        logout = std::async(std::launch::async, [&] { return ZSDK_logout(id, nullptr); });
        // The logout now waits for this conversion.
        logout.wait_for(std::chrono::milliseconds(300));
        call = std::async(std::launch::async, [&, handle] {
            ZSDK_Result result{};
            if (GetParam().logout)
                ZSDK_logout(id, &result);
            else
                ZSDK_archiveVideoStopExport(id, handle, &result);
            finishedBeforeReturn = ProgressLog::instance().finished(&exportResult);
            return result;
        });
        returnedInsideReport = call.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    });
    ASSERT_TRUE(finished);
    ASSERT_TRUE(logout.valid() && call.valid());
    EXPECT_TRUE(logout.get());
    EXPECT_EQ(call.get().code, ZSDK_ERR_NOT_LOGGED_IN);
    EXPECT_FALSE(returnedInsideReport.load()) << "the call returned while the export still reported";
    EXPECT_TRUE(finishedBeforeReturn.load()) << "the call returned before the export's last report";
    EXPECT_EQ(exportResult.code, ZSDK_OK);
    EXPECT_EQ(stats->exportStops, 1);
    EXPECT_EQ(stats->backendsDestroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, ExportLoggingOutMeanwhile,
                         ::testing::Values(EndingCase{"Stop", false}, EndingCase{"Logout", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
