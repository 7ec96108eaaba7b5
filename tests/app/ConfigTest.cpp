#include "Config.h"

#include "ConfigSections.h"
#include "DeviceTree/ConfigTree.h"
#include "DeviceTree/Loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QJsonArray bigTree(int folders, int devicesPerFolder)
{
    QJsonArray tree;
    for (int f = 0; f < folders; ++f) {
        QJsonArray children;
        for (int d = 0; d < devicesPerFolder; ++d) {
            children.append(QJsonObject{
                {"Device", QJsonObject{{"name", QString("Device %1-%2").arg(f).arg(d)},
                                       {"udid", 1},
                                       {"deviceType", "DVR"},
                                       {"connectionType", "IP"},
                                       {"address", QString("10.%1.%2.1").arg(f % 250).arg(d % 250)},
                                       {"zentravoID", ""},
                                       {"mediaPort", 34567},
                                       {"login", "admin"},
                                       {"password", "pw"},
                                       {"channelCount", 4}}}});
        }
        tree.append(QJsonObject{
            {"Folder", QJsonObject{{"name", QString("Folder %1").arg(f)}, {"children", children}}}});
    }
    return tree;
}

class ConfigFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The predecessor's settings store of these tests is an empty folder of their own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        m_path = m_dir.filePath("config.dat");
    }
    QString setAsideFiles() const
    {
        return QDir(m_dir.path()).entryList({"config.dat.unreadable-*"}, QDir::Files).join(',');
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(ConfigFile, ScrambledRoundTripWithLargeTree)
{
    KeptCloudAccounts accounts;
    KeptVideoWindows windows;
    Config config;
    config.setCloudAccounts(&accounts);
    config.setVideoWindows(&windows);
    ASSERT_TRUE(config.treeStore().importConfigRoot(bigTree(100, 100)));
    accounts.load(QJsonArray{QJsonObject{{"email", "a@b.cd"}, {"password", "x"}}});
    windows.load(QJsonArray{QJsonObject{{"id", 0}}});
    config.setLanguage("de");
    config.setWindowGeometry(QRect(10, 20, 1024, 768));
    config.setWindowState(4);
    config.setSearchTime_s(12);
    config.setSnapshotsPath("/tmp/snaps");
    config.setShowWizard(false);
    config.setShowPreview(true);
    config.setAcceleration(false);
    config.setVideoPageChannelLimit(16);
    config.setMainMenuCollapsed(false);
    config.setNextUpdate(QDate(2021, 3, 24));
    config.setServerVersion("21.04.01");
    config.setUrlUpdate("https://example.invalid/x");
    config.setDevicePicker(-1);
    ASSERT_TRUE(config.saveToFile(m_path));

    const QByteArray content = readAll(m_path);
    EXPECT_TRUE(Config::isBase64(QString::fromLatin1(content)));
    EXPECT_FALSE(content.contains("admin"));
    EXPECT_EQ(QFile::permissions(m_path) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    KeptCloudAccounts accounts2;
    KeptVideoWindows windows2;
    Config loaded;
    loaded.setCloudAccounts(&accounts2);
    loaded.setVideoWindows(&windows2);
    ASSERT_TRUE(loaded.loadFromFile(m_path));
    EXPECT_EQ(loaded.language(), "de");
    EXPECT_EQ(loaded.windowGeometry(), QRect(10, 20, 1024, 768));
    EXPECT_EQ(loaded.windowState(), 4);
    EXPECT_EQ(loaded.searchTime_s(), 12);
    EXPECT_EQ(loaded.snapshotsPath(), "/tmp/snaps");
    EXPECT_FALSE(loaded.showWizard());
    EXPECT_TRUE(loaded.showPreview());
    EXPECT_FALSE(loaded.acceleration());
    EXPECT_EQ(loaded.videoPageChannelLimit(), 16);
    EXPECT_FALSE(loaded.isMainMenuCollapsed());
    EXPECT_TRUE(loaded.isMyDeviceMenuCollapsed());
    EXPECT_EQ(loaded.nextUpdate(), QDate(2021, 3, 24));
    EXPECT_EQ(loaded.serverVersion(), "21.04.01");
    EXPECT_EQ(loaded.urlUpdate(), "https://example.invalid/x");
    EXPECT_EQ(loaded.devicePicker(), -1); // as stored, the accounts being readable
    EXPECT_EQ(accounts2.save(), accounts.save());
    EXPECT_EQ(windows2.save(), windows.save());
    EXPECT_EQ(loaded.treeStore().toJson(), config.treeStore().toJson());
    EXPECT_EQ(loaded.treeStore().toJson().size(), 100);
}

TEST_F(ConfigFile, PlainJsonIsReadAndSavedScrambled)
{
    const char* forms[] = {
        R"({"config_encrypted": false, "config": {"configVersion": "0.0.4", "language": "fr", "searchTime_s": 9}})",
        R"({"configVersion": "0.0.4", "language": "fr", "searchTime_s": 9})"};
    for (const char* form : forms) {
        writeAll(m_path, form);
        Config config;
        ASSERT_TRUE(config.loadFromFile(m_path)) << form;
        EXPECT_EQ(config.language(), "fr");
        EXPECT_EQ(config.searchTime_s(), 9);
        ASSERT_TRUE(config.saveToFile(m_path));
        const QByteArray scrambled = QByteArray::fromBase64(readAll(m_path));
        const QByteArray text = Config::decryptConfig(scrambled);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(QJsonDocument::fromJson(text)["config"]["language"].toString(), "fr");
        EXPECT_TRUE(text.endsWith("}\n"));
        EXPECT_TRUE(text.contains("\n    \"config\": {")); // indented, four spaces
    }
    EXPECT_TRUE(setAsideFiles().isEmpty());
}

TEST_F(ConfigFile, DefaultsOfAbsentMembers)
{
    writeAll(m_path, R"({"config": {"configVersion": "0.0.4", "serverVersion": 5, "nextUpdate": "bad",
                                    "cloudAccounts": [{}]}})");
    Config config;
    config.setDefaultSnapshotsPath([] { return QStringLiteral("/default/snaps"); });
    ASSERT_TRUE(config.loadFromFile(m_path));
    EXPECT_EQ(config.windowState(), 2);
    EXPECT_FALSE(config.isMainMenuCollapsed());
    EXPECT_FALSE(config.isMyDeviceMenuCollapsed());
    EXPECT_EQ(config.serverVersion(), "21.03.21");
    EXPECT_FALSE(config.nextUpdate().isValid());
    EXPECT_EQ(config.devicePicker(), -1); // the accounts could not be read
    EXPECT_EQ(config.snapshotsPath(), "/default/snaps");
    EXPECT_EQ(config.searchTime_s(), 6);
    EXPECT_EQ(config.videoPageChannelLimit(), 4);
    const QByteArray text = Config::decryptConfig(QByteArray::fromBase64(config.toJson()));
    EXPECT_EQ(QJsonDocument::fromJson(text)["config"]["nextUpdate"].toString(), "");
}

class RecordingCloud : public KeptCloudAccounts
{
public:
    std::vector<int> shown;
    bool initCloudDeviceTree(int index) override
    {
        shown.push_back(index);
        return false;
    }
};

TEST_F(ConfigFile, ReadableAccountsShowFirstCloudTree)
{
    writeAll(m_path, R"({"config": {"configVersion": "0.0.4",
                         "cloudAccounts": [{"email": "a@b.cd", "password": "p"}], "deviceTree": []}})");
    RecordingCloud cloud;
    Config config;
    config.setCloudAccounts(&cloud);
    ASSERT_TRUE(config.loadFromFile(m_path));
    EXPECT_EQ(config.devicePicker(), 0);
    EXPECT_EQ(cloud.shown, std::vector<int>{0});
}

TEST_F(ConfigFile, BackupOfOlderVersionIsMadeOnce)
{
    struct Case
    {
        const char* version;
        const char* backupName;
    };
    const Case cases[] = {{R"("configVersion": "0.0.3",)", "config_0.0.3.dat"},
                          {"", "config_.dat"},
                          {R"("configVersion": "/../../evil",)", "config_unknown.dat"}};
    for (const auto& c : cases) {
        const QByteArray first = QByteArray("{\"config\": {") + c.version + "\"language\": \"de\"}}";
        writeAll(m_path, first);
        Config config;
        ASSERT_TRUE(config.loadFromFile(m_path)) << c.backupName;
        EXPECT_EQ(readAll(m_dir.filePath(c.backupName)), first);
        writeAll(m_path, QByteArray("{\"config\": {") + c.version + "\"language\": \"it\"}}");
        ASSERT_TRUE(config.loadFromFile(m_path));
        EXPECT_EQ(readAll(m_dir.filePath(c.backupName)), first) << "a second start keeps the first copy";
    }
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).absoluteFilePath("../evil.dat")));
}

TEST_F(ConfigFile, NextUpdateKeepsItsText)
{
    writeAll(m_path, R"({"config": {"configVersion": "0.0.4", "nextUpdate": "21.03.24"}})");
    Config config;
    ASSERT_TRUE(config.loadFromFile(m_path));
    EXPECT_EQ(config.nextUpdate(), QDate(2021, 3, 24));
    const QByteArray text = Config::decryptConfig(QByteArray::fromBase64(config.toJson()));
    EXPECT_EQ(QJsonDocument::fromJson(text)["config"]["nextUpdate"].toString(), "21.03.24");
}

struct UnreadableCase
{
    const char* name;
    std::function<QByteArray(const QByteArray& goodFile)> content;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableFile : public ConfigFile, public testing::WithParamInterface<UnreadableCase>
{};

TEST_P(UnreadableFile, IsKeptAsideAndNeverOverwritten)
{
    // A good file written by the program, then damaged as the case says.
    {
        Config writer;
        writer.setLanguage("de");
        writer.treeStore().importConfigRoot(bigTree(1, 3));
        ASSERT_TRUE(writer.saveToFile(m_path));
    }
    const QByteArray damaged = GetParam().content(readAll(m_path));
    writeAll(m_path, damaged);

    Config config;
    config.setLanguage("en");
    EXPECT_FALSE(config.loadFromFile(m_path));
    EXPECT_EQ(config.language(), "en") << "settings keep their values";
    EXPECT_FALSE(config.configEncrypted());
    const QString aside = config.setAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(readAll(aside), damaged);
    EXPECT_FALSE(QFile::exists(m_path));

    // The next save writes a readable file and the damaged one stays as it was.
    ASSERT_TRUE(config.saveToFile(m_path));
    EXPECT_EQ(readAll(aside), damaged);
    Config again;
    EXPECT_TRUE(again.loadFromFile(m_path));
    EXPECT_EQ(again.language(), "en");
}

INSTANTIATE_TEST_SUITE_P(
    ConfigFile, UnreadableFile,
    testing::Values(UnreadableCase{"BadJson", [](const QByteArray&) { return QByteArray("{\"config\": {"); }},
                    UnreadableCase{"BadBase64",
                                   [](const QByteArray&) { return QByteArray("@@@@not base64@@"); }},
                    UnreadableCase{"TrailingNewline", [](const QByteArray& good) { return good + "\n"; }},
                    UnreadableCase{"ScrambledTextDoesNotCheckOut",
                                   [](const QByteArray& good) {
                                       QByteArray raw = QByteArray::fromBase64(good);
                                       raw[40] = static_cast<char>(raw[40] ^ 0x01);
                                       return raw.toBase64();
                                   }},
                    UnreadableCase{"EncryptedFlag",
                                   [](const QByteArray&) {
                                       return QByteArray(R"({"config_encrypted": true, "config": {"a": 1}})");
                                   }},
                    UnreadableCase{"ArrayRoot", [](const QByteArray&) { return QByteArray("[1, 2]"); }},
                    UnreadableCase{"Empty", [](const QByteArray&) { return QByteArray(); }},
                    UnreadableCase{"ShortKey", [](const QByteArray&) { return QByteArray("QUJD"); }}));

TEST_F(ConfigFile, ExistingFileThatCannotBeOpenedIsKeptAside)
{
    // A folder in the file's place cannot be opened for reading, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(m_path));
    writeAll(m_path + "/inside", "user data");
    Config config;
    config.setLanguage("en");
    EXPECT_FALSE(config.loadFromFile(m_path));
    const QString aside = config.setAsidePath();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(readAll(aside + "/inside"), "user data");

    ASSERT_TRUE(config.saveToFile(m_path));
    EXPECT_EQ(readAll(aside + "/inside"), "user data");
    Config again;
    EXPECT_TRUE(again.loadFromFile(m_path));
    EXPECT_EQ(again.language(), "en");
}

TEST_F(ConfigFile, AccountsOfAnEarlierLoadAreNeverWrittenBack)
{
    const char* const laterFiles[] = {R"({"config": {"configVersion": "0.0.4", "cloudAccounts": []}})",
                                      R"({"config": {"configVersion": "0.0.4", "cloudAccounts": [{}]}})",
                                      R"({"config": {"configVersion": "0.0.4", "cloudAccounts": 7}})"};
    for (const char* later : laterFiles) {
        Config config; // one object across loads, as across the cycles of a restart
        writeAll(m_path, R"({"config": {"configVersion": "0.0.4",
                             "cloudAccounts": [{"email": "a@b.cd", "password": "p"}]}})");
        ASSERT_TRUE(config.loadFromFile(m_path));
        writeAll(m_path, later);
        config.loadFromFile(m_path);
        EXPECT_EQ(config.devicePicker(), -1) << later;
        const QByteArray text = Config::decryptConfig(QByteArray::fromBase64(config.toJson()));
        EXPECT_EQ(QJsonDocument::fromJson(text)["config"]["cloudAccounts"].toArray().size(), 0) << later;
    }
}

TEST_F(ConfigFile, NoFileAndNoPredecessorGivesDefaults)
{
    Config config;
    EXPECT_TRUE(config.loadFromFile(m_path));
    EXPECT_TRUE(config.showWizard());
    EXPECT_EQ(config.language(), "");
    EXPECT_TRUE(config.treeStore().toJson().isEmpty());
    EXPECT_TRUE(setAsideFiles().isEmpty());
}

// What the log says of the file: a first start is no error; a file that is there and cannot be
// read is one.
struct LoadLogCase
{
    const char* name;
    std::function<void(const QString& path)> prepare;
    const char* says; // a line that names the file says this; "" when the log may be silent
    bool mentionsError;
};

void PrintTo(const LoadLogCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadLog : public ConfigFile, public testing::WithParamInterface<LoadLogCase>
{
protected:
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    static void capture(QtMsgType, const QMessageLogContext&, const QString& message) { lines() << message; }
};

TEST_P(LoadLog, SaysAnErrorOnlyForAFileThatIsThere)
{
    const LoadLogCase& c = GetParam();
    c.prepare(m_path);
    lines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(&LoadLog::capture);
    Config config;
    config.loadFromFile(m_path);
    qInstallMessageHandler(previous);
    const QString log = lines().join('\n');
    EXPECT_EQ(log.contains("error", Qt::CaseInsensitive), c.mentionsError) << log.toStdString();
    if (*c.says != '\0') {
        EXPECT_TRUE(std::any_of(lines().cbegin(), lines().cend(), [&](const QString& line) {
            return line.contains(c.says) && line.contains(m_path);
        })) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ConfigFile, LoadLog,
    testing::Values(LoadLogCase{"FirstStart", [](const QString&) {}, "No configuration file yet", false},
                    LoadLogCase{"ReadableFile",
                                [](const QString& path) {
                                    Config written;
                                    ASSERT_TRUE(written.saveToFile(path));
                                },
                                "", false},
                    // A folder in the file's place cannot be opened for reading, whoever runs the test.
                    LoadLogCase{"ThereButNotReadable",
                                [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); },
                                "Open file error", true}));

TEST_F(ConfigFile, PredecessorSettingsAreImported)
{
    {
        QSettings legacy(QSettings::NativeFormat, QSettings::UserScope, "Zentravo", "Quillbrook");
        legacy.beginGroup("qb");
        legacy.setValue("lang", "ru");
        legacy.setValue("wizzard", 1);
        legacy.setValue("SettAutoStartLiveView", false);
        legacy.setValue("SettPreferQualityHigh", true);
        legacy.setValue("VideoPageChannelLimit", 9);
        legacy.setValue("DeviceTree",
                        QString::fromUtf8(
                            R"([{"Folder": {"name": "Дом", "children": [{"Device": {"name": "NVR",
                                          "deviceType": "DVR", "connectionType": "IP", "address": "10.0.0.9",
                                          "zentravoID": "", "mediaPort": 80, "login": "a", "password": "b"}}]}}])"));
    }
    Config config;
    EXPECT_TRUE(config.loadFromFile(m_path));
    EXPECT_EQ(config.language(), "ru");
    EXPECT_FALSE(config.showWizard());
    EXPECT_FALSE(config.showLiveView());
    EXPECT_TRUE(config.highQuality());
    EXPECT_TRUE(config.acceleration());
    EXPECT_EQ(config.videoPageChannelLimit(), 9);
    const QJsonArray tree = config.treeStore().toJson();
    ASSERT_EQ(tree.size(), 1);
    EXPECT_EQ(tree[0]["Folder"]["name"].toString(), QString::fromUtf8("Дом"));
    EXPECT_EQ(tree[0]["Folder"]["children"][0]["Device"]["udid"].toInt(), 0);

    // Written once, the file is read from then on.
    config.setLanguage("it");
    ASSERT_TRUE(config.saveToFile(m_path));
    Config next;
    EXPECT_TRUE(next.loadFromFile(m_path));
    EXPECT_EQ(next.language(), "it");
}

TEST_F(ConfigFile, SaveFailsWhereTheFileCannotBeWritten)
{
    Config config;
    EXPECT_FALSE(config.saveToFile(m_dir.filePath("missing/folder/config.dat")));
    EXPECT_FALSE(config.saveToFile(m_dir.path())); // a folder
}

TEST_F(ConfigFile, ExistingFileBecomesOwnerOnly)
{
    writeAll(m_path, "{}");
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    Config config;
    ASSERT_TRUE(config.saveToFile(m_path));
    EXPECT_EQ(QFile::permissions(m_path) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(ConfigSettings, SignalsOnlyOnChange)
{
    Config config;
    QSignalSpy language(&config, &Config::languageChanged);
    QSignalSpy picker(&config, &Config::devicePickerChanged);
    QSignalSpy mainMenu(&config, &Config::mainMenuChanged);
    config.setLanguage("de");
    config.setLanguage("de");
    EXPECT_EQ(language.count(), 1);
    config.setDevicePicker(-1);
    config.setDevicePicker(-1);
    EXPECT_EQ(picker.count(), 2);
    config.setMainMenuCollapsed(false);
    EXPECT_EQ(mainMenu.count(), 0);
    EXPECT_FALSE(config.isMainMenuCollapsed());
}

TEST(ConfigSettings, Base64Test)
{
    struct Case
    {
        const char* text;
        bool base64;
    };
    const Case cases[] = {{"QUJD", true},    {"QUI=", true},  {"QQ==", true},  {"", false},    {"QUJ", false},
                          {"QUJD\n", false}, {"Q===", false}, {"QU=D", false}, {"QU-D", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Config::isBase64(c.text), c.base64) << c.text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
