// The update check against the simulator's update server, and the start of the firmware tool
// with stand-in programs.
#include "AppUpdater.h"
#include "AppVersion.h"
#include "Config.h"
#include "FirmwareToolLauncher.h"
#include "zsim/services/UpdateService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QDate kToday(2026, 12, 14);

class UpdateServer
{
public:
    UpdateServer() : service(nlohmann::json{{"version", "21.04.02"}}) { service.start(); }
    QString infoUrl() const { return QString::fromStdString(service.infoUrl()); }
    QString base() const { return QUrl(infoUrl()).adjusted(QUrl::RemovePath).toString(); }

    zsim::services::UpdateService service;
};

struct FileCase
{
    const char* name;
    // "%BASE%" stands for the update server's own address.
    const char* body;
    int status;
    bool stored;         // the published version is stored
    const char* version; // the stored version afterwards
    bool offered;        // the offer is made (with the second line)
    bool dateMoved;      // the next check is a week ahead
};

class UpdateFiles : public ::testing::TestWithParam<FileCase>
{};

TEST_P(UpdateFiles, StoreWhatTheServerPublishesAndOfferOnlyANewVersion)
{
    const FileCase& c = GetParam();
    UpdateServer server;
    const QString body = QString::fromLatin1(c.body).replace("%BASE%", server.base());
    server.service.setInfo(body.toStdString(), c.status);
    Config config;
    config.setServerVersion(appVersion());
    AppUpdater updater(&config, appVersion());
    updater.setInfoUrl(QUrl(server.infoUrl()));
    updater.setNetworkAccessible([] { return true; });
    QSignalSpy offers(&updater, &AppUpdater::updateOffered);
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);

    EXPECT_TRUE(updater.scheduleCheck(kToday));
    ASSERT_TRUE(finished.wait(10000));
    QTest::qWait(50); // an interval in which no second end may come
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(server.service.infoRequests(), 1);
    EXPECT_EQ(config.serverVersion(), QString::fromLatin1(c.version));
    EXPECT_EQ(offers.size(), c.offered ? 1 : 0);
    const QString secondLine = body.split('\n', Qt::SkipEmptyParts).value(1).trimmed();
    if (c.offered) {
        EXPECT_EQ(offers.at(0).at(0).toString(), secondLine);
        EXPECT_EQ(config.urlUpdate(), secondLine);
        EXPECT_TRUE(updater.newerVersionStored());
    } else {
        EXPECT_EQ(config.urlUpdate(), QString());
    }
    EXPECT_EQ(config.nextUpdate(), c.dateMoved ? kToday.addDays(7) : QDate());
    EXPECT_FALSE(updater.isChecking());
}

INSTANTIATE_TEST_SUITE_P(
    Variants, UpdateFiles,
    ::testing::Values(
        FileCase{"SameVersion", "21.03.21\n%BASE%/d.html\n", 200, true, "21.03.21", false, true},
        FileCase{"NewerVersion", "21.04.02\n%BASE%/downloads/z.html\n", 200, true, "21.04.02", true, false},
        // Line ends written as CRLF say the same as LF ones: no offer of the same version.
        FileCase{"SameVersionCrlf", "21.03.21\r\n%BASE%/d.html\r\n", 200, true, "21.03.21", false, true},
        FileCase{"NewerVersionCrlf", "21.04.02\r\n%BASE%/d.html\r\n", 200, true, "21.04.02", true, false},
        FileCase{"EmptyLinesDoNotCount", "\n21.04.02\n\n%BASE%/d.html\n\n", 200, true, "21.04.02", true,
                 false},
        FileCase{"ThreeLines", "21.04.02\n%BASE%/d.html\nextra\n", 200, false, "21.03.21", false, false},
        FileCase{"OneLine", "21.04.02\n", 200, false, "21.03.21", false, false},
        FileCase{"NotFound", "", 404, false, "21.03.21", false, false},
        // A download address on another server is only taken over https.
        FileCase{"HttpsElsewhere", "21.04.02\nhttps://downloads.example.com/zentravo.deb\n", 200, true,
                 "21.04.02", true, false},
        FileCase{"HttpElsewhere", "21.04.02\nhttp://downloads.example.com/zentravo.deb\n", 200, false,
                 "21.03.21", false, false},
        FileCase{"LocalFile", "21.04.02\nfile:///etc/passwd\n", 200, false, "21.03.21", false, false},
        FileCase{"OtherScheme", "21.04.02\nsmb://127.0.0.1/share/setup\n", 200, false, "21.03.21", false,
                 false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(UpdateSchedule, NoRequestBeforeTheDateAndNoneWithoutANetwork)
{
    UpdateServer server;
    Config config;
    AppUpdater updater(&config, appVersion());
    updater.setInfoUrl(QUrl(server.infoUrl()));
    updater.setNetworkAccessible([] { return true; });

    // Not due: nothing is asked, the stored version still counts.
    config.setNextUpdate(kToday.addDays(1));
    config.setServerVersion("21.04.02");
    EXPECT_TRUE(updater.scheduleCheck(kToday));
    EXPECT_FALSE(updater.isChecking());
    EXPECT_TRUE(updater.newerVersionStored());

    // No network: no check, and the stored version is not looked at either.
    config.setNextUpdate(kToday);
    updater.setNetworkAccessible([] { return false; });
    EXPECT_FALSE(updater.scheduleCheck(kToday));
    EXPECT_FALSE(updater.isChecking());
    QTest::qWait(200); // an interval in which no request may go out
    EXPECT_EQ(server.service.infoRequests(), 0);

    // Due on the date itself.
    updater.setNetworkAccessible([] { return true; });
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    EXPECT_TRUE(updater.scheduleCheck(kToday));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(server.service.infoRequests(), 1);
    EXPECT_EQ(config.serverVersion(), "21.04.02");
}

TEST(UpdateSchedule, AnUnreachableServerEndsTheCheckOnceAndStoresNothing)
{
    Config config;
    config.setServerVersion(appVersion());
    AppUpdater updater(&config, appVersion());
    // Port 9 of the loopback address: nothing listens there.
    updater.setInfoUrl(QUrl("http://127.0.0.1:9/Zentravo/Win/Zentravo.info"));
    updater.setNetworkAccessible([] { return true; });
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    QSignalSpy offers(&updater, &AppUpdater::updateOffered);
    EXPECT_TRUE(updater.scheduleCheck(kToday));
    ASSERT_TRUE(finished.wait(15000));
    QTest::qWait(50); // an interval in which no second end may come
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_EQ(config.serverVersion(), appVersion());
    EXPECT_FALSE(config.nextUpdate().isValid());
}

TEST(UpdateSchedule, ACancelledCheckEndsWithoutAnAnswer)
{
    UpdateServer server;
    Config config;
    config.setServerVersion(appVersion());
    AppUpdater updater(&config, appVersion());
    updater.setInfoUrl(QUrl(server.infoUrl()));
    updater.setNetworkAccessible([] { return true; });
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    QSignalSpy offers(&updater, &AppUpdater::updateOffered);
    ASSERT_TRUE(updater.scheduleCheck(kToday));
    EXPECT_TRUE(updater.isChecking());
    updater.cancelCheck();
    EXPECT_FALSE(updater.isChecking());
    QTest::qWait(300); // an interval in which the cancelled check may report nothing
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_EQ(config.serverVersion(), appVersion());
}

TEST(UpdateAddresses, EmptyStoredVersionIsNothingNewerAndOnlyTrustedAddressesOpen)
{
    Config config;
    AppUpdater updater(&config, appVersion());
    updater.setInfoUrl(QUrl("http://127.0.0.1:18083/Zentravo/Win/Zentravo.info"));
    config.setServerVersion(QString());
    EXPECT_FALSE(updater.newerVersionStored());
    config.setServerVersion(appVersion());
    EXPECT_FALSE(updater.newerVersionStored());

    const struct
    {
        const char* stored;
        bool opens;
    } cases[] = {{"https://downloads.example.com/z.deb", true},
                 {"http://127.0.0.1:18083/downloads/z.html", true},
                 {"http://127.0.0.1:18084/downloads/z.html", false},
                 {"http://downloads.example.com/z.deb", false},
                 {"file:///home/user/.bashrc", false},
                 {"javascript:alert(1)", false},
                 {"", false}};
    for (const auto& c : cases) {
        config.setUrlUpdate(QString::fromLatin1(c.stored));
        EXPECT_EQ(updater.trustedDownloadUrl().isValid(), c.opens) << c.stored;
    }
}

// ---- the firmware tool

class FirmwareTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        launcher.setOutputFolder(dir.path());
        setWaitLimit(1500);
    }
    void TearDown() override
    {
        for (qint64 pid : started)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    // A stand-in tool: a shell script with this body; it notes its arguments first.
    QString tool(const QString& body)
    {
        const QString path = dir.filePath(QStringLiteral("tool%1").arg(++tools));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            ("#!/bin/sh\necho \"$@\" > \"" + dir.filePath("arguments") + "\"\n" + body + "\n").toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    void setWaitLimit(int msecs)
    {
        waitLimitMs = msecs;
        launcher.setWaitLimit(msecs);
    }
    // Runs the tool and waits for the launcher's end, longer than its wait limit: a wait that runs to
    // its limit ends here as TimedOut, after the limit, and fails the checks on its outcome and time.
    FirmwareToolLauncher::Outcome run(const QString& program, qint64* elapsedMs = nullptr)
    {
        launcher.setProgram(program);
        QSignalSpy finished(&launcher, &FirmwareToolLauncher::finished);
        QElapsedTimer clock;
        clock.start();
        const auto first = launcher.start("de");
        if (first != FirmwareToolLauncher::Outcome::Started)
            return first;
        started.push_back(launcher.lastPid());
        EXPECT_TRUE(finished.wait(waitLimitMs + 10000));
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return finished.isEmpty() ? FirmwareToolLauncher::Outcome::NotStarted
                                  : finished.at(0).at(0).value<FirmwareToolLauncher::Outcome>();
    }
    static bool running(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 && !zombie(pid); }
    static bool zombie(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    }

    QTemporaryDir dir;
    FirmwareToolLauncher launcher;
    std::vector<qint64> started;
    int tools = 0;
    int waitLimitMs = 0;
};

// A wait that ends early is told from one that runs out by a limit no busy machine comes near, and
// that run() outwaits.
constexpr int kLongWaitLimitMs = 20000;

TEST_F(FirmwareTool, ReadyTextEndsTheWaitAndTheToolOutlivesItsLauncher)
{
    setWaitLimit(kLongWaitLimitMs);
    qint64 elapsed = 0;
    EXPECT_EQ(run(tool("echo '#fwtool_is_started#'\nexec sleep 60"), &elapsed),
              FirmwareToolLauncher::Outcome::Started);
    EXPECT_LT(elapsed, kLongWaitLimitMs);
    QFile arguments(dir.filePath("arguments"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll().trimmed(), "-lang=de");
    const qint64 pid = launcher.lastPid();
    EXPECT_FALSE(launcher.isWaiting());
    {
        // What quitting the client does to its objects: the tool keeps running.
        FirmwareToolLauncher another;
        another.setProgram(launcher.program());
        another.setOutputFolder(dir.path());
        another.setWaitLimit(60000);
        ASSERT_EQ(another.start("en"), FirmwareToolLauncher::Outcome::Started);
        started.push_back(another.lastPid());
    }
    QTest::qWait(300); // an interval in which nothing may stop the tools
    EXPECT_TRUE(running(pid));
    EXPECT_TRUE(running(started.back()));
}

TEST_F(FirmwareTool, WaitEndsForAToolThatIsSilentEndsEarlyOrSpeaksInPieces)
{
    qint64 elapsed = 0;
    EXPECT_EQ(run(tool("exec sleep 60"), &elapsed), FirmwareToolLauncher::Outcome::TimedOut);
    EXPECT_GE(elapsed, 1400);

    setWaitLimit(kLongWaitLimitMs);
    EXPECT_EQ(run(tool("exit 3"), &elapsed), FirmwareToolLauncher::Outcome::Ended);
    EXPECT_LT(elapsed, kLongWaitLimitMs);

    // The ready text split across two writes is still the ready text.
    EXPECT_EQ(run(tool("printf '#fwtool_is'\nsleep 0.4\nprintf '_started#\\n'\nexec sleep 60"), &elapsed),
              FirmwareToolLauncher::Outcome::Started);
    EXPECT_LT(elapsed, kLongWaitLimitMs);

    // The ready text just before the tool ends counts.
    EXPECT_EQ(run(tool("echo '#fwtool_is_started#'; exit 0")), FirmwareToolLauncher::Outcome::Started);
}

TEST_F(FirmwareTool, MissingToolAndASecondStartWhileWaiting)
{
    EXPECT_EQ(run(dir.filePath("no-such-tool")), FirmwareToolLauncher::Outcome::Missing);
    EXPECT_EQ(run(dir.path()), FirmwareToolLauncher::Outcome::Missing);
    QFile plain(dir.filePath("not-executable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(run(plain.fileName()), FirmwareToolLauncher::Outcome::Missing);

    launcher.setProgram(tool("exec sleep 60"));
    QSignalSpy finished(&launcher, &FirmwareToolLauncher::finished);
    ASSERT_EQ(launcher.start("en"), FirmwareToolLauncher::Outcome::Started);
    started.push_back(launcher.lastPid());
    EXPECT_EQ(launcher.start("en"), FirmwareToolLauncher::Outcome::Busy);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.size(), 1);
}

} // namespace
