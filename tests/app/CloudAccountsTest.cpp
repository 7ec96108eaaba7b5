// The cloud accounts against the simulated cloud account service: sign-in with its refusals, the
// account trees filled folder by folder, the stored accounts and the stored choice.
#include "CloudAccountsManager.h"
#include "Config.h"
#include "DeviceTree/Loader.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "DeviceTree/SearchModel.h"
#include "DeviceTree/TreeProxies.h"
#include "GuiThreadLayerCalls.h"
#include "Poll.h"
#include "VideoWindowsController.h"
#include "cloud/LayerCloudClient.h"
#include "integrator/LayerServices.h"
#include "support/TreeFixture.h"
#include "zsdk/zsdk.h"
#include "zsim/services/SiteServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using nlohmann::json;

constexpr const char* kClientKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kFolderPath = "/restProtected/getUserDeviceListDirContent";

// Two usable accounts with trees of their own, and one account in each refused state; and an account
// whose recorders another account lists too, one of them deep in its folders.
json cloudConfig()
{
    return json::parse(R"({
      "cloud": {
        "clientKeys": ["0123456789abcdef0123456789abcdef"],
        "devices": [
          {"mac": "00:1A:2B:3C:4D:5E", "protocol": 1, "type": 1, "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:5F", "protocol": 9, "type": 2, "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:60", "protocol": 7, "type": 1, "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:61", "protocol": 1, "type": 1, "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:62", "protocol": 1, "type": 1, "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:63", "protocol": 1, "type": 1, "address": "127.0.0.1", "port": 1}
        ],
        "accounts": [
          {"email": "first@example.test", "password": "one", "role": "owner",
           "root": {"id": 17, "name": "Root",
                    "groups": [{"id": 18, "name": "Shop", "devices": [
                                  {"mac": "00:1A:2B:3C:4D:5F", "name": "Door cam", "login": "admin",
                                   "password": "campw", "cameras": [{"id": 21, "channel": 0}]}],
                                "groups": [{"id": 19, "name": "Back room"}]},
                               {"id": 20, "name": "Attic"}],
                    "devices": [{"mac": "00:1A:2B:3C:4D:5E", "name": "NVR", "login": "admin", "password": "devpw",
                                 "cameras": [{"id": 12, "channel": 3}]},
                                {"mac": "00:1A:2B:3C:4D:60", "name": "Bare", "login": "admin", "password": "x",
                                 "cameras": []}]}},
          {"email": "second@example.test", "password": "two", "role": "viewer",
           "root": {"id": 40, "name": "Root",
                    "devices": [{"mac": "00:1A:2B:3C:4D:5F", "name": "Second shop cam", "login": "admin",
                                 "password": "campw", "cameras": [{"id": 41, "channel": 0}]}]}},
          {"email": "gone@example.test", "password": "g", "role": "owner",
           "root": {"id": 50, "name": "Root",
                    "devices": [{"mac": "00:1A:2B:3C:4D:61", "name": "Deep NVR", "login": "admin", "password": "p61",
                                 "cameras": [{"id": 51, "channel": 2}]},
                                {"mac": "00:1A:2B:3C:4D:62", "name": "Top NVR", "login": "admin", "password": "p62",
                                 "cameras": [{"id": 52, "channel": 2}]},
                                {"mac": "00:1A:2B:3C:4D:63", "name": "Own NVR", "login": "admin", "password": "p63",
                                 "cameras": [{"id": 53, "channel": 2}]}]}},
          {"email": "left@example.test", "password": "l", "role": "viewer",
           "root": {"id": 60, "name": "Root",
                    "groups": [{"id": 61, "name": "Store",
                                "groups": [{"id": 62, "name": "Back", "devices": [
                                  {"mac": "00:1A:2B:3C:4D:61", "name": "Deep NVR", "login": "admin",
                                   "password": "p61", "cameras": [{"id": 51, "channel": 2}]}]}]}],
                    "devices": [{"mac": "00:1A:2B:3C:4D:62", "name": "Top NVR", "login": "admin", "password": "p62",
                                 "cameras": [{"id": 52, "channel": 2}]}]}},
          {"email": "off@example.test", "password": "x", "state": "disabled", "root": {"id": 30, "name": "Root"}},
          {"email": "new@example.test", "password": "x", "state": "inactive", "root": {"id": 31, "name": "Root"}}
        ]
      }
    })");
}

QJsonArray accountsJson(std::initializer_list<std::pair<const char*, const char*>> accounts)
{
    QJsonArray array;
    for (const auto& [email, password] : accounts)
        array.append(QJsonObject{{"email", email}, {"password", password}});
    return array;
}

// One client's worth of the application: configuration, trees and cloud accounts.
struct Client
{
    explicit Client(const QString& key = kClientKey)
    {
        config.setTreeStore(&trees);
        config.setCloudAccounts(&cloud);
        cloud.setClientKey(key);
    }
    ~Client()
    {
        config.setCloudAccounts(nullptr);
        config.setTreeStore(nullptr);
    }
    QString shown() { return treetest::describe(*trees.model()); }

    Config config;
    DeviceTree::Manager trees{&config};
    CloudAccountsManager cloud{&config, &trees};
};

class CloudAccounts : public ::testing::Test
{
protected:
    // Starts the layer on the simulated services, its requests given up after `requestTimeout`.
    void startLayer(std::chrono::seconds requestTimeout)
    {
        zsdk::cloud::CloudSettings settings;
        settings.cloudLoginBaseUrl = services->accountBaseUrl();
        settings.deviceManagementBaseUrl = services->managementBaseUrl();
        settings.firmwareInfoUrl = services->firmwareInfoUrl();
        settings.requestTimeout = requestTimeout;
        zsdk::setCloudClientFactory(
            [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
        ASSERT_TRUE(ZSDK_init(nullptr));
        ASSERT_TRUE(ZSDK_InitCloud("zentravo-cloud-local"));
    }
    void SetUp() override
    {
        services = std::make_unique<zsim::services::SiteServices>(cloudConfig());
        ASSERT_TRUE(services->start());
        ASSERT_NO_FATAL_FAILURE(startLayer(std::chrono::seconds(10)));
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("config.dat");
        // The test runs the client's part on this thread, which calls the layer off it only.
        GuiThreadLayerCalls::watch();
    }
    void TearDown() override
    {
        EXPECT_EQ(GuiThreadLayerCalls::describe(), "none") << "the layer calls made on the GUI thread";
        GuiThreadLayerCalls::unwatch();
        ZSDK_cleanup(nullptr);
        zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
    }

    // Loads a configuration of a local tree (by default one folder with one device), these accounts
    // and that choice.
    void loadInto(Client& client, const QJsonArray& accounts, int picker,
                  const QJsonArray& localTree = treetest::treeFromText("F:Home(D:@10.0.0.5)"))
    {
        QJsonObject settings{{"configVersion", Config::currentVersion},
                             {"cloudAccounts", accounts},
                             {"devicePickerNumber", picker},
                             {"deviceTree", localTree}};
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"config", settings}}).toJson());
        file.close();
        ASSERT_TRUE(client.config.loadFromFile(path) || picker >= 0);
        // The chosen account's tree comes off this thread.
        ASSERT_TRUE(waitForAccount(client));
    }
    // Processes this thread's events until no account's tree is on its way (a bound for a hung
    // service only).
    static bool waitForAccount(Client& client)
    {
        return pumpUntil([&] { return !client.cloud.openingAccount(); });
    }
    static bool pumpUntil(const std::function<bool()>& done, int limitMs = 60000)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QCoreApplication::processEvents();
            if (done())
                return true;
            if (waited.elapsed() > limitMs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Asks for the account's tree and waits for the answer: whether that account's tree is shown.
    static bool showAccount(Client& client, int row)
    {
        if (!client.cloud.initCloudDeviceTree(row))
            return false;
        return waitForAccount(client) && client.cloud.shownAccount() == row;
    }
    // Shows the only account, first@example.test, whose password then changes to "uno" at the service
    // (its session there stays good).
    void showAccountWhosePasswordChanged(Client& client)
    {
        loadInto(client, accountsJson({{"first@example.test", "one"}}), -1);
        ASSERT_TRUE(showAccount(client, 0));
        services->changeCloudPassword("first@example.test", "uno");
    }
    int folderRequests() { return int(services->journal().forPath(kFolderPath).size()); }
    // The sign-ins of that account the service received from the journal's entry `from` on.
    int signInsOf(const std::string& email, std::size_t from)
    {
        const auto signIns = services->journal().forPath("/rest/securityLogin");
        std::string encoded = email;
        encoded.replace(encoded.find('@'), 1, "%40");
        int count = 0;
        for (std::size_t i = from; i < signIns.size(); ++i)
            count += signIns[i].request.body.find(encoded) != std::string::npos ? 1 : 0;
        return count;
    }
    // Whether the layer's cloud session is the account's whose top folder this is (none, or
    // another account's, cannot list it).
    static bool sessionListsFolder(const char* groupId)
    {
        const GuiThreadLayerCalls::TestOwnCalls probe;
        ZSDK_CloudUserDeviceList list;
        const ZSDK_CloudUserInfo folder{"user", groupId};
        return ZSDK_cloud_getUserDeviceList(&list, &folder, nullptr);
    }
    // Deletes the account at that row, and waits for the reads of the other accounts' lists that
    // decide which of its devices go.
    static void deleteAccount(Client& client, int row)
    {
        client.cloud.model()->deleteAccount(row);
        // A bound for a hung service only: each read is a few loopback requests.
        ASSERT_TRUE(client.cloud.waitForWork(60000));
        QCoreApplication::processEvents();
    }
    // Opens a folder of the shown tree and waits for its content, which comes on this thread once
    // the service answered.
    static void openFolder(Client& client, const QModelIndex& index)
    {
        client.cloud.initCloudFolder(index);
        // A bound for a hung service only.
        ASSERT_TRUE(client.cloud.waitForWork(60000));
        QCoreApplication::processEvents();
    }
    QModelIndex shownIndex(Client& client, const QString& path)
    {
        // The tree view works on the filter proxy: the manager takes its indexes.
        const QModelIndex source = client.trees.model()->indexByPath(path);
        return client.trees.filterProxyModel()->mapFromSource(source);
    }

    std::unique_ptr<zsim::services::SiteServices> services;
    QTemporaryDir dir;
    QString path;
};

TEST_F(CloudAccounts, SignInShowsTheAccountsTopFolderSubFoldersFirstEachWithAPlaceholder)
{
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1);
    QSignalSpy picker(&client.config, &Config::devicePickerChanged);
    ASSERT_TRUE(showAccount(client, 0));
    EXPECT_EQ(client.trees.getRootType(), DeviceTree::RootType::Cloud);
    // Proxy order sorts folders first anyway; the model keeps the service's order.
    EXPECT_EQ(client.shown(), "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare");
    const auto* nvr = dynamic_cast<const DeviceTree::Device*>(client.trees.modelRoot().child(2));
    ASSERT_NE(nvr, nullptr);
    EXPECT_EQ(nvr->connectionType, DeviceTree::ConnectionType::MAC);
    EXPECT_EQ(nvr->address, "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(nvr->udid, DeviceTree::UDID::NETSDK);
    EXPECT_EQ(nvr->deviceType, DeviceTree::DeviceType::DVR);
    EXPECT_EQ(nvr->zentravoID, "12");
    EXPECT_EQ(nvr->channelCount, 3);
    EXPECT_EQ(nvr->login, "admin");
    EXPECT_EQ(nvr->password, "devpw");
    // A device without cameras keeps the defaults instead of reading a camera that is not there.
    const auto* bare = dynamic_cast<const DeviceTree::Device*>(client.trees.modelRoot().child(3));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->zentravoID, "");
    EXPECT_EQ(bare->channelCount, 1);
    const auto* shop = dynamic_cast<const DeviceTree::Folder*>(client.trees.modelRoot().child(0));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->groupId(), 18);
    EXPECT_EQ(client.config.devicePicker(), 0);
    ASSERT_FALSE(picker.isEmpty());
    EXPECT_EQ(picker.last().at(0).toInt(), 0);

    // The second account's tree replaces the first; the local tree comes back unchanged.
    ASSERT_TRUE(showAccount(client, 1));
    EXPECT_EQ(client.shown(), "D:Second shop cam");
    EXPECT_EQ(client.cloud.userInfo().userRole, "viewer");
    client.trees.getConfigRoot();
    EXPECT_EQ(client.shown(), "F:Home(D:10.0.0.5)");
    EXPECT_EQ(client.config.devicePicker(), -1);
    EXPECT_EQ(client.cloud.shownAccount(), -1);
}

struct RefusalCase
{
    const char* name;
    const char* email;
    const char* password;
    const char* clientKey;
    int scriptedServiceCode; // 0: the service answers itself
    const char* message; // a refusal the user can act on has a text of its own; any other says what failed
};

class CloudRefusals : public CloudAccounts, public ::testing::WithParamInterface<RefusalCase>
{};

TEST_P(CloudRefusals, ShowTheirTextAndLeaveTheShownTree)
{
    const RefusalCase& c = GetParam();
    Client client(QString::fromLatin1(c.clientKey));
    loadInto(client, accountsJson({{c.email, c.password}}), -1);
    const QString before = client.shown();
    if (c.scriptedServiceCode != 0)
        services->script().push("/rest/securityLogin",
                                zsim::services::HttpReply::json(
                                    "{\"error_code\":" + std::to_string(c.scriptedServiceCode) + "}"));
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);
    EXPECT_FALSE(showAccount(client, 0));
    if (*c.message) {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), QString::fromLatin1(c.message));
    } else {
        EXPECT_TRUE(messages.isEmpty());
    }
    EXPECT_EQ(client.trees.getRootType(), DeviceTree::RootType::Config);
    EXPECT_EQ(client.shown(), before);
    EXPECT_EQ(client.config.devicePicker(), -1);
}

// Without a translator the text id is the text.
INSTANTIATE_TEST_SUITE_P(
    Codes, CloudRefusals,
    ::testing::Values(
        RefusalCase{"NotActivated61", "new@example.test", "x", kClientKey, 0, "NOT ACTIVATED USER(nt)"},
        RefusalCase{"UnknownUser62", "nobody@example.test", "x", kClientKey, 0, "USER NOT EXIST(nt)"},
        RefusalCase{"BadPassword63", "first@example.test", "wrong", kClientKey, 0, "BAD CREDENTIAL(nt)"},
        RefusalCase{"UnknownError64", "first@example.test", "one", kClientKey, 208, "UNKNOWN ERROR(nt)"},
        RefusalCase{"BadClientKey65", "first@example.test", "one", "ffffffffffffffffffffffffffffffff", 0,
                    "INVALID API KEY(nt)"},
        RefusalCase{"Disabled66", "off@example.test", "x", kClientKey, 0, "DISABLED USER(nt)"},
        RefusalCase{"EmptyPassword59", "first@example.test", "", kClientKey, 0,
                    "The cloud account first@example.test could not be opened (nt)"},
        RefusalCase{"OtherServiceCode67", "first@example.test", "one", kClientKey, 2,
                    "The cloud account first@example.test could not be opened (nt)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CloudAccounts, OpeningAFolderFetchesItOnceAndReplacesWhatItHeld)
{
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    const int before = folderRequests();

    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(folderRequests(), before + 1);
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");
    const auto* door = dynamic_cast<const DeviceTree::Device*>(
        client.trees.model()->itemFromIndex(client.trees.model()->indexByPath("/Shop/Door cam")));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->address, "00:1A:2B:3C:4D:5F");
    EXPECT_EQ(door->udid, DeviceTree::UDID::HSSDK);

    // Opened again: fetched again, the first content removed first.
    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(folderRequests(), before + 2);
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");

    // An empty folder loses its placeholder; a device, an index of another model, or the local
    // tree fetch nothing.
    openFolder(client, shownIndex(client, "/Attic"));
    EXPECT_EQ(folderRequests(), before + 3);
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic,D:NVR,D:Bare");
    openFolder(client, shownIndex(client, "/NVR"));
    openFolder(client, client.trees.model()->indexByPath("/Shop"));
    client.trees.getConfigRoot();
    openFolder(client, shownIndex(client, "/Home"));
    EXPECT_EQ(folderRequests(), before + 3);
    EXPECT_EQ(client.shown(), "F:Home(D:10.0.0.5)");
}

// What the operator does while a folder's content is on its way.
enum class Meanwhile
{
    DeleteAnotherAccount,
    ShowAnotherAccount,
    DeleteShownAccount,
    ShowLocalTree
};

struct LateFolderCase
{
    const char* name;
    Meanwhile meanwhile;
    const char* shownAfter; // the shown tree once the answers came
};

void PrintTo(const LateFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class LateFolderContent : public CloudAccounts, public ::testing::WithParamInterface<LateFolderCase>
{};

// A folder's content is fetched off the GUI thread and lands on the folder it was asked for once
// the service answered, whatever the operator did meanwhile; unless the tree it was asked for is
// no longer shown (another account's, the local one, or its account deleted): then it is dropped.
TEST_P(LateFolderContent, LandsOnItsFolderOrIsDroppedWithItsTree)
{
    const LateFolderCase& c = GetParam();
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    // The first folder's request gets no answer for a while (then fails, which leaves the folder's
    // placeholder): the next one waits behind it.
    zsim::services::HttpReply stalled;
    stalled.delivery = zsim::services::HttpReply::Delivery::Stall;
    stalled.stallMs = 1000;
    services->script().push(kFolderPath, stalled);
    QSignalSpy opening(&client.cloud, &CloudAccountsManager::openingFolderChanged);
    const int before = folderRequests();
    client.cloud.initCloudFolder(shownIndex(client, "/Attic"));
    EXPECT_TRUE(client.cloud.openingFolder()) << "the page shows no wait";
    // The next folder is asked for once the first one's request is at the service: two fetches
    // queued at once may take the session in either order.
    ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > before; }))
        << "the first folder's request";
    client.cloud.initCloudFolder(shownIndex(client, "/Shop"));
    EXPECT_EQ(client.shown(), "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare")
        << "the folders changed before the answers";

    switch (c.meanwhile) {
    case Meanwhile::DeleteAnotherAccount:
        client.cloud.model()->deleteAccount(1);
        break;
    case Meanwhile::ShowAnotherAccount:
        ASSERT_TRUE(showAccount(client, 1));
        break;
    case Meanwhile::DeleteShownAccount:
        client.cloud.model()->deleteAccount(0);
        break;
    case Meanwhile::ShowLocalTree:
        client.trees.getConfigRoot();
        break;
    }
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(client.shown(), QString::fromLatin1(c.shownAfter));
    EXPECT_FALSE(client.cloud.openingFolder()) << "the wait stays after the answers";
    EXPECT_EQ(opening.count(), 2) << "the wait opens once and closes once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFolderContent,
    ::testing::Values(
        LateFolderCase{"another account deleted", Meanwhile::DeleteAnotherAccount,
                       "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare"},
        LateFolderCase{"another account shown", Meanwhile::ShowAnotherAccount, "D:Second shop cam"},
        LateFolderCase{"the shown account deleted", Meanwhile::DeleteShownAccount, "F:Home(D:10.0.0.5)"},
        LateFolderCase{"the local tree shown", Meanwhile::ShowLocalTree, "F:Home(D:10.0.0.5)"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(CloudAccounts, RestartSignsInToTheChosenAccountWhileTheConfigurationIsRead)
{
    {
        Client client;
        loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1);
        ASSERT_TRUE(showAccount(client, 1));
        ASSERT_TRUE(client.config.saveToFile(path));
    }
    Client restarted;
    ASSERT_TRUE(restarted.config.loadFromFile(path));
    ASSERT_TRUE(waitForAccount(restarted));
    EXPECT_EQ(restarted.trees.getRootType(), DeviceTree::RootType::Cloud);
    EXPECT_EQ(restarted.shown(), "D:Second shop cam");
    EXPECT_EQ(restarted.config.devicePicker(), 1);
    EXPECT_EQ(restarted.cloud.shownAccount(), 1);
    EXPECT_EQ(restarted.cloud.model()->rowCount(), 2);
    // The local tree was stored as it was, not the cloud tree.
    restarted.trees.getConfigRoot();
    EXPECT_EQ(restarted.shown(), "F:Home(D:10.0.0.5)");
}

TEST_F(CloudAccounts, DeletingAnAccountKeepsTheStoredChoiceOnItsAccount)
{
    Client client;
    loadInto(client,
             accountsJson(
                 {{"off@example.test", "x"}, {"first@example.test", "one"}, {"second@example.test", "two"}}),
             -1);
    ASSERT_TRUE(showAccount(client, 2));
    client.cloud.model()->setHighlighted(2);
    client.cloud.model()->deleteAccount(0);
    EXPECT_EQ(client.config.devicePicker(), 1);
    EXPECT_EQ(client.cloud.model()->highlightedRow(), 1);
    client.cloud.model()->deleteAccount(1);
    // The shown account went: the local tree is back and no account is chosen.
    EXPECT_EQ(client.config.devicePicker(), -1);
    EXPECT_EQ(client.trees.getRootType(), DeviceTree::RootType::Config);
    EXPECT_EQ(client.shown(), "F:Home(D:10.0.0.5)");
    ASSERT_TRUE(client.config.saveToFile(path));

    // A deletion below the shown account changes nothing; the next start shows the same account.
    ASSERT_TRUE(showAccount(client, 0));
    client.cloud.model()->addNewAccount("second@example.test", "two");
    client.cloud.model()->deleteAccount(1);
    EXPECT_EQ(client.config.devicePicker(), 0);
    ASSERT_TRUE(client.config.saveToFile(path));
    Client restarted;
    ASSERT_TRUE(restarted.config.loadFromFile(path));
    ASSERT_TRUE(waitForAccount(restarted));
    EXPECT_EQ(restarted.shown(), "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare");
}

TEST_F(CloudAccounts, StoredAccountsRoundTripAndABadListReadsNothing)
{
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1);
    client.cloud.model()->editAccount(1, "renamed@example.test", "pw2");
    client.cloud.model()->addNewAccount("third@example.test", "three");
    EXPECT_EQ(client.cloud.save(), accountsJson({{"first@example.test", "one"},
                                                 {"renamed@example.test", "pw2"},
                                                 {"third@example.test", "three"}}));
    ASSERT_TRUE(client.config.saveToFile(path));
    Client restarted;
    restarted.config.loadFromFile(path);
    EXPECT_EQ(restarted.cloud.save(), client.cloud.save());
    EXPECT_EQ(restarted.config.devicePicker(), -1);

    // An element that is no account object: nothing is read, the list stays.
    QJsonArray bad = accountsJson({{"a@example.test", "x"}});
    bad.append(QJsonValue(5));
    EXPECT_FALSE(restarted.cloud.load(bad));
    EXPECT_FALSE(restarted.cloud.load(QJsonArray()));
    EXPECT_EQ(restarted.cloud.model()->rowCount(), 3);
    // Rows outside the list change nothing.
    restarted.cloud.model()->editAccount(3, "x@example.test", "x");
    restarted.cloud.model()->deleteAccount(-1);
    EXPECT_EQ(restarted.cloud.save(), client.cloud.save());
    EXPECT_FALSE(showAccount(restarted, 3));
}

// Where the windows' connections go (the device controller in the program, whose disconnection cleans
// the window's cameras, logins and reconnections).
class WindowConnections : public DeviceTree::ItemConnector
{
public:
    void connectDevice(const DeviceTree::Device& device, int windowID) override
    {
        shown[windowID] = device.getName();
    }
    void connectView(const DeviceTree::View& view, int windowID) override
    {
        shown[windowID] = QStringLiteral("view of %1").arg(view.childCount());
    }
    void disconnectWindow(int windowID) override
    {
        shown.remove(windowID);
        disconnected.append(windowID);
    }
    QMap<int, QString> shown;
    QList<int> disconnected;
};

// The first device of the shown tree, folders first (an unopened folder's placeholder is none).
QModelIndex firstDevice(DeviceTree::Model& model, const QModelIndex& parent = QModelIndex())
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (!model.itemAsDevice(index).address.isEmpty())
            return index;
        const QModelIndex below = firstDevice(model, index);
        if (below.isValid())
            return below;
    }
    return {};
}

struct DeletionCase
{
    const char* name;
    int connectedFrom;     // the account whose tree gave the main window its device; -1: the local tree
    int shownAtDeletion;   // the account whose tree is shown when the deletions come; -1: the local tree
    std::vector<int> rows; // the rows deleted, one after the other
    int disconnectedAfter; // the deletion after which the main window lets its device go; -1: never
};

void PrintTo(const DeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class AccountDeletion : public CloudAccounts, public ::testing::WithParamInterface<DeletionCase>
{};

// A device of a deleted account is no longer the user's to watch or to configure: the main window lets
// it go (the device controller cleans the window and the settings, QML empties the page), whichever
// tree is shown; deleting any other account leaves it playing.
TEST_P(AccountDeletion, TheMainWindowLetsGoOfADeviceOfADeletedAccountOnly)
{
    const DeletionCase& c = GetParam();
    Client client;
    loadInto(client,
             accountsJson(
                 {{"first@example.test", "one"}, {"second@example.test", "two"}, {"left@example.test", "l"}}),
             -1);
    WindowConnections windows;
    client.trees.setItemConnector(&windows);
    QSignalSpy lost(&client.trees, SIGNAL(itemDisconnected(int)));
    EXPECT_TRUE(lost.isValid()) << "the tree tells QML of a window that lost its item";
    if (c.connectedFrom >= 0) {
        ASSERT_TRUE(showAccount(client, c.connectedFrom));
    }
    client.trees.connectItem(client.trees.model(), firstDevice(*client.trees.model()), 0);
    ASSERT_TRUE(windows.shown.contains(0));
    if (c.shownAtDeletion != c.connectedFrom) {
        if (c.shownAtDeletion >= 0) {
            ASSERT_TRUE(showAccount(client, c.shownAtDeletion));
        } else {
            client.trees.getConfigRoot();
        }
    }

    int disconnectedAfter = -1;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        deleteAccount(client, c.rows[i]);
        if (disconnectedAfter < 0 && !windows.shown.contains(0))
            disconnectedAfter = int(i);
    }
    EXPECT_EQ(disconnectedAfter, c.disconnectedAfter);
    EXPECT_EQ(lost.count(), c.disconnectedAfter >= 0 ? 1 : 0);
    if (!lost.isEmpty()) {
        EXPECT_EQ(lost.first().at(0).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountDeletion,
    ::testing::Values(DeletionCase{"its account while shown", 0, 0, {0}, 0},
                      DeletionCase{"its account while another is shown", 0, 1, {0}, 0},
                      DeletionCase{"its account while the local tree is shown", 0, -1, {0}, 0},
                      DeletionCase{"an account before its own, then its own", 1, 1, {0, 0}, 1},
                      DeletionCase{"an account after its own, then its own", 0, 0, {1, 0}, 1},
                      DeletionCase{"a local device and every account", -1, 0, {0, 0, 0}, -1}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Where a device of the account is shown when the account goes.
enum class Holder
{
    MainFromTree,      // the main window, connected from the account's tree row
    MainAfterRestart,  // the main window, given the device again by its restart's reconnection
    MainDuringRestart, // the main window let go for a restart; the reconnection comes after the deletion
    MainView,          // the main window showing a saved view with a channel of the device
    Extra,             // an extra window showing the device's channels
    ExtraView          // an extra window showing a saved view with a channel of the device
};

struct WithdrawalCase
{
    const char* name;
    Holder holder;
    int account;      // the account whose tree gives the device; -1: the local tree (the saved view)
    const char* path; // the device or the view in that tree
    int deleted;      // the account deleted
    bool letGo;       // the holder lets go of what it shows
    int extraLeft;    // the channels the extra window keeps; -1: no extra window holds it
};

void PrintTo(const WithdrawalCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr int kHolderWindow = 7;
constexpr int kBystanderWindow = 9;
constexpr const char* kNvrMac = "00:1A:2B:3C:4D:5E";

// The first account's recorder as the service lists it, and the local tree's own device.
DeviceTree::Device listedNvr()
{
    DeviceTree::Device nvr;
    nvr.setName("NVR");
    nvr.udid = DeviceTree::UDID::NETSDK;
    nvr.deviceType = DeviceTree::DeviceType::DVR;
    nvr.connectionType = DeviceTree::ConnectionType::MAC;
    nvr.address = kNvrMac;
    nvr.zentravoID = "12";
    nvr.channelCount = 3;
    nvr.login = "admin";
    nvr.password = "devpw";
    return nvr;
}

DeviceTree::Device localDevice()
{
    DeviceTree::Device device;
    device.setName("Hall");
    device.udid = DeviceTree::UDID::NETSDK;
    device.deviceType = DeviceTree::DeviceType::DVR;
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = "10.0.0.5";
    device.mediaPort = 34567;
    device.login = "admin";
    device.password = "pw";
    return device;
}

// A four-tile view showing the given channel of each device, in order.
std::unique_ptr<DeviceTree::View> viewOf(const QString& name,
                                         std::initializer_list<DeviceTree::Device> devices, int channelID)
{
    auto view = std::make_unique<DeviceTree::View>();
    view->setName(name);
    view->viewType = 4;
    for (const DeviceTree::Device& device : devices) {
        auto channel = std::make_unique<DeviceTree::ViewChannel>();
        channel->setName(device.getName());
        channel->setDevice(device);
        channel->channelID = channelID;
        channel->position = view->childCount();
        view->appendChild(std::move(channel));
    }
    return view;
}

// The local tree: a folder with the local device, and a saved view of one channel of the first
// account's recorder and one of the local device.
QJsonArray localTreeWithMixedView()
{
    DeviceTree::Root root(DeviceTree::RootType::Config);
    auto home = std::make_unique<DeviceTree::Folder>();
    home->setName("Home");
    home->appendChild(std::make_unique<DeviceTree::Device>(localDevice()));
    root.appendChild(std::move(home));
    root.appendChild(viewOf("Mixed", {listedNvr(), localDevice()}, 0));
    QJsonArray array;
    DeviceTree::Loader(&root).save(array);
    return array;
}

// The devices of an extra window's view, by address.
QStringList channelAddresses(const VideoWindowsController& windows, int windowID)
{
    QStringList addresses;
    const WindowItem* window = windows.getWindowItem(windowID);
    for (int row = 0; window && row < window->view().childCount(); ++row) {
        if (const auto* channel = dynamic_cast<const DeviceTree::ViewChannel*>(window->view().child(row)))
            addresses << channel->device.address;
    }
    return addresses;
}

// An extra window showing a tree item (a device's channels or a view's), connected.
void showInExtraWindow(Client& client, VideoWindowsController& extra, int windowID, const QString& path)
{
    extra.createWindowItem(windowID, QRect(0, 0, 800, 600));
    ASSERT_TRUE(
        extra.putTreeItem(windowID, client.trees.model(), client.trees.model()->indexByPath(path), true));
    extra.connectWindowView(windowID);
}

class AccountDeviceWithdrawal : public CloudAccounts, public ::testing::WithParamInterface<WithdrawalCase>
{};

// A device of a deleted account is no longer the operator's to watch: every window that shows it lets
// it go through the disconnection that cleans the window's cameras (and with them their
// reconnections), and its page hears of it; a restart's pending reconnection does not bring it back.
// The main window lets a saved view go whole; an extra window drops the device's channels from its
// own view and keeps the rest. Windows of other devices, and a device another account still lists,
// are not touched.
TEST_P(AccountDeviceWithdrawal, EveryWindowShowingADeviceOfADeletedAccountLetsItGo)
{
    const WithdrawalCase& c = GetParam();
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1,
             localTreeWithMixedView());
    WindowConnections windows;
    client.trees.setItemConnector(&windows);
    VideoWindowsController extra;
    extra.setConnector(&windows);
    // As the application root wires them.
    QObject::connect(&client.cloud, &CloudAccountsManager::devicesWithdrawn, &extra,
                     &VideoWindowsController::withdrawDevices);

    // The first account's tree with a folder opened: it lists its recorder, and the door camera
    // that the second account lists too.
    ASSERT_TRUE(showAccount(client, 0));
    openFolder(client, shownIndex(client, "/Shop"));
    client.trees.getConfigRoot();
    showInExtraWindow(client, extra, kBystanderWindow, "/Home/Hall");
    ASSERT_TRUE(windows.shown.contains(kBystanderWindow));

    if (c.account >= 0) {
        ASSERT_TRUE(showAccount(client, c.account));
    }
    const QModelIndex index = client.trees.model()->indexByPath(c.path);
    ASSERT_TRUE(index.isValid()) << c.path;
    const DeviceTree::Device record = client.trees.model()->itemAsDevice(index);
    const bool extraHolder = c.holder == Holder::Extra || c.holder == Holder::ExtraView;
    const int window = extraHolder ? kHolderWindow : 0;
    switch (c.holder) {
    case Holder::MainFromTree:
    case Holder::MainView:
        client.trees.connectItem(client.trees.model(), index, 0);
        break;
    case Holder::MainAfterRestart:
    case Holder::MainDuringRestart:
        client.trees.connectItem(client.trees.model(), index, 0);
        // The restart lets the window go; its reconnection uses its own record of the device, with
        // the account the device has now.
        client.trees.disconnectItem(0);
        if (c.holder == Holder::MainAfterRestart) {
            DeviceTree::Device restarted = record;
            restarted.password = "changed";
            client.trees.connectDevice(restarted, 0);
        }
        break;
    case Holder::Extra:
    case Holder::ExtraView:
        showInExtraWindow(client, extra, kHolderWindow, c.path);
        break;
    }
    if (c.holder != Holder::MainDuringRestart) {
        ASSERT_TRUE(windows.shown.contains(window));
    }
    const QStringList extraBefore = channelAddresses(extra, kHolderWindow);
    const QStringList bystanderBefore = channelAddresses(extra, kBystanderWindow);
    windows.disconnected.clear();
    QSignalSpy mainLost(&client.trees, &DeviceTree::Manager::itemDisconnected);
    QSignalSpy extraLost(&extra, &VideoWindowsController::windowChannelsWithdrawn);

    deleteAccount(client, c.deleted);
    if (c.holder == Holder::MainDuringRestart) {
        // The restarted device comes back after its restart time.
        DeviceTree::Device restarted = record;
        restarted.password = "changed";
        client.trees.connectDevice(restarted, 0);
        if (c.letGo) {
            // The window asked and waits: it hears that nothing comes.
            EXPECT_TRUE(mainLost.wait(2000));
        }
    }
    QCoreApplication::processEvents(); // whatever else was queued for the windows arrives

    EXPECT_EQ(windows.shown.contains(window), !c.letGo) << "window " << window;
    const bool disconnectedNow = windows.disconnected.contains(window);
    EXPECT_EQ(disconnectedNow, c.letGo && c.holder != Holder::MainDuringRestart)
        << "the window's cameras are cleaned exactly when it showed the device";
    QList<int> mainTold;
    for (const QList<QVariant>& signal : mainLost)
        mainTold << signal.at(0).toInt();
    QList<int> extraTold;
    for (const QList<QVariant>& signal : extraLost)
        extraTold << signal.at(0).toInt();
    EXPECT_EQ(mainTold, c.letGo && !extraHolder ? QList<int>{0} : QList<int>{});
    EXPECT_EQ(extraTold, c.letGo && extraHolder ? QList<int>{kHolderWindow} : QList<int>{});
    if (extraHolder) {
        const QStringList left = channelAddresses(extra, kHolderWindow);
        EXPECT_EQ(left.size(), c.extraLeft) << left.join(',').toStdString();
        if (c.letGo) {
            EXPECT_FALSE(left.contains(kNvrMac)) << left.join(',').toStdString();
        } else {
            EXPECT_EQ(left, extraBefore);
        }
    }
    // The window of another device goes on as it was.
    EXPECT_TRUE(windows.shown.contains(kBystanderWindow));
    EXPECT_FALSE(windows.disconnected.contains(kBystanderWindow));
    EXPECT_EQ(channelAddresses(extra, kBystanderWindow), bystanderBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountDeviceWithdrawal,
    ::testing::Values(
        WithdrawalCase{"main window from the tree", Holder::MainFromTree, 0, "/NVR", 0, true, -1},
        WithdrawalCase{"main window after a restart's reconnection", Holder::MainAfterRestart, 0, "/NVR", 0,
                       true, -1},
        WithdrawalCase{"main window whose restart returns after the deletion", Holder::MainDuringRestart, 0,
                       "/NVR", 0, true, -1},
        WithdrawalCase{"extra window", Holder::Extra, 0, "/NVR", 0, true, 0},
        WithdrawalCase{"view in the main window", Holder::MainView, -1, "/Mixed", 0, true, -1},
        WithdrawalCase{"view in an extra window", Holder::ExtraView, -1, "/Mixed", 0, true, 1},
        WithdrawalCase{"another account deleted, main window", Holder::MainFromTree, 0, "/NVR", 1, false, -1},
        WithdrawalCase{"another account deleted, extra window", Holder::Extra, 0, "/NVR", 1, false, 3},
        WithdrawalCase{"another account deleted, view", Holder::MainView, -1, "/Mixed", 1, false, -1},
        WithdrawalCase{"a device the remaining account lists too", Holder::MainFromTree, 1,
                       "/Second shop cam", 0, false, -1},
        WithdrawalCase{"another account deleted, restart returns", Holder::MainDuringRestart, 0, "/NVR", 1,
                       false, -1}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Who else holds the recorder of the deleted account.
enum class HeldBy
{
    ReadAccount,       // the remaining account lists it, and its list was read (signed in to it)
    UnreadAccount,     // the remaining account lists it deep in its folders, never signed in to
    LocalEntry,        // the operator added it by hand to the local tree, by its MAC address
    Nobody,            // only the deleted account listed it
    UnreadableAccount, // maybe a remaining account, whose list cannot be read now
    DeletedMeanwhile,  // the remaining account that lists it, deleted while the deletion's reads wait
};

struct HeldCase
{
    const char* name;
    HeldBy heldBy;
    const char* device; // the recorder, as the deleted account's top folder names it
    bool letGo;
};

enum class Shown
{
    MainWindow, // connected from a tree row (the local entry's own row when the local tree has one)
    ExtraView   // a saved view of the local tree with a channel of it, in an extra window
};

// A recorder of the deleted account as it lists it (and as a saved view's channel records it).
DeviceTree::Device goneRecorder(const char* name)
{
    static const QMap<QString, QPair<QString, QString>> recorders{{"Deep NVR", {"00:1A:2B:3C:4D:61", "51"}},
                                                                  {"Top NVR", {"00:1A:2B:3C:4D:62", "52"}},
                                                                  {"Own NVR", {"00:1A:2B:3C:4D:63", "53"}}};
    DeviceTree::Device recorder;
    recorder.setName(name);
    recorder.udid = DeviceTree::UDID::NETSDK;
    recorder.deviceType = DeviceTree::DeviceType::DVR;
    recorder.connectionType = DeviceTree::ConnectionType::MAC;
    recorder.address = recorders.value(name).first;
    recorder.zentravoID = recorders.value(name).second;
    recorder.channelCount = 2;
    recorder.login = "admin";
    return recorder;
}

// The local tree: the hall camera, the recorder's entry when the operator added it by hand, and a
// saved view of one channel of the recorder and one of the hall camera.
QJsonArray localTreeWith(const DeviceTree::Device& recorder, bool handAdded)
{
    DeviceTree::Root root(DeviceTree::RootType::Config);
    auto home = std::make_unique<DeviceTree::Folder>();
    home->setName("Home");
    home->appendChild(std::make_unique<DeviceTree::Device>(localDevice()));
    if (handAdded) {
        auto entry = std::make_unique<DeviceTree::Device>(recorder);
        entry->setName("Store recorder");
        entry->zentravoID.clear();
        entry->password = "typed";
        home->appendChild(std::move(entry));
    }
    root.appendChild(std::move(home));
    root.appendChild(viewOf("Saved", {recorder, localDevice()}, 1));
    QJsonArray array;
    DeviceTree::Loader(&root).save(array);
    return array;
}

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

void PrintTo(Shown shown, std::ostream* out)
{
    *out << (shown == Shown::MainWindow ? "main window" : "extra view");
}

class DeletedAccountsDevice : public CloudAccounts,
                              public ::testing::WithParamInterface<std::tuple<HeldCase, Shown>>
{};

// A deleted account's recorder goes only when nothing else holds it: no remaining account lists it
// (a list nobody read yet is read first, and one that cannot be read keeps it) and the local tree has
// no entry of it. A recorder held elsewhere keeps playing, keeps its saved view's channel, and a
// restart's reconnection of it is not refused.
TEST_P(DeletedAccountsDevice, GoesOnlyWhenNothingElseHoldsIt)
{
    const HeldCase& c = std::get<0>(GetParam());
    const Shown shown = std::get<1>(GetParam());
    const DeviceTree::Device recorder = goneRecorder(c.device);
    Client client;
    loadInto(
        client,
        accountsJson({{"gone@example.test", "g"}, {"first@example.test", "one"}, {"left@example.test", "l"}}),
        -1, localTreeWith(recorder, c.heldBy == HeldBy::LocalEntry));
    WindowConnections windows;
    client.trees.setItemConnector(&windows);
    VideoWindowsController extra;
    extra.setConnector(&windows);
    QObject::connect(&client.cloud, &CloudAccountsManager::devicesWithdrawn, &extra,
                     &VideoWindowsController::withdrawDevices);

    if (c.heldBy == HeldBy::ReadAccount) {
        ASSERT_TRUE(showAccount(client, 2));
    }
    ASSERT_TRUE(showAccount(client, 0));
    const int window = shown == Shown::MainWindow ? 0 : kHolderWindow;
    if (shown == Shown::MainWindow) {
        if (c.heldBy == HeldBy::LocalEntry) {
            client.trees.getConfigRoot();
        }
        const QString path =
            c.heldBy == HeldBy::LocalEntry ? "/Home/Store recorder" : QString("/") + c.device;
        const QModelIndex index = client.trees.model()->indexByPath(path);
        ASSERT_TRUE(index.isValid()) << path.toStdString();
        client.trees.connectItem(client.trees.model(), index, 0);
    } else {
        client.trees.getConfigRoot();
        showInExtraWindow(client, extra, kHolderWindow, "/Saved");
    }
    ASSERT_TRUE(windows.shown.contains(window));
    // The operator goes on to another account's tree: the reads of other accounts (the last one
    // read is not this one) leave it usable.
    ASSERT_TRUE(showAccount(client, 1));
    const QStringList savedBefore = channelAddresses(extra, kHolderWindow);
    windows.disconnected.clear();
    QSignalSpy mainLost(&client.trees, &DeviceTree::Manager::itemDisconnected);
    QSignalSpy extraLost(&extra, &VideoWindowsController::windowChannelsWithdrawn);

    if (c.heldBy == HeldBy::UnreadableAccount) {
        // A remaining account's sign-in, the first one the deletion makes, fails.
        services->script().push("/rest/securityLogin",
                                zsim::services::HttpReply::json("{\"error_code\":208}"));
    }
    if (c.heldBy == HeldBy::DeletedMeanwhile) {
        // The journal as the second deletion leaves it: no sign-in of its account may follow.
        std::size_t deletedAt = 0;
        QObject::connect(client.cloud.model(), &CloudAccountsModel::accountDeleted, &client.cloud,
                         [&](int, const CloudAccount& account) {
                             if (account.email == "left@example.test")
                                 deletedAt = services->journal().forPath("/rest/securityLogin").size();
                         });
        client.cloud.model()->deleteAccount(0);
        deleteAccount(client, 1);
        EXPECT_EQ(signInsOf("left@example.test", deletedAt), 0)
            << "the deleted account was signed in by a read queued before its deletion";
    } else {
        deleteAccount(client, 0);
    }
    EXPECT_EQ(client.cloud.model()->rowCount(), c.heldBy == HeldBy::DeletedMeanwhile ? 1 : 2);
    EXPECT_EQ(client.cloud.shownAccount(), 0);
    EXPECT_TRUE(sessionListsFolder("17")) << "the layer's session is not the shown account's";
    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");

    EXPECT_EQ(windows.shown.contains(window), !c.letGo) << "window " << window << " plays on";
    EXPECT_EQ(windows.disconnected.contains(window), c.letGo) << "window " << window << " was disconnected";
    EXPECT_EQ(mainLost.count(), c.letGo && shown == Shown::MainWindow ? 1 : 0);
    EXPECT_EQ(extraLost.count(), c.letGo && shown == Shown::ExtraView ? 1 : 0);
    if (shown == Shown::ExtraView) {
        QStringList expected = savedBefore;
        if (c.letGo)
            expected.removeAll(recorder.address);
        EXPECT_EQ(channelAddresses(extra, kHolderWindow), expected) << "the saved view's channels";
    }

    // The recorder restarts: its reconnection, with its record, comes back to the main window.
    client.trees.disconnectItem(0);
    mainLost.clear();
    DeviceTree::Device restarted = recorder;
    restarted.password = "changed";
    client.trees.connectDevice(restarted, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.shown.contains(0), !c.letGo) << "the restart's reconnection is taken";
    EXPECT_EQ(mainLost.count(), c.letGo ? 1 : 0) << "the restart's reconnection is refused";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeletedAccountsDevice,
    ::testing::Combine(
        ::testing::Values(HeldCase{"listed by an account whose list was read", HeldBy::ReadAccount, "Top NVR",
                                   false},
                          HeldCase{"listed by an account whose list was not read", HeldBy::UnreadAccount,
                                   "Deep NVR", false},
                          HeldCase{"added by hand to the local tree", HeldBy::LocalEntry, "Own NVR", false},
                          HeldCase{"listed only by the deleted account", HeldBy::Nobody, "Own NVR", true},
                          HeldCase{"maybe listed by an account whose list cannot be read",
                                   HeldBy::UnreadableAccount, "Own NVR", false},
                          HeldCase{"listed by an account deleted while the reads wait",
                                   HeldBy::DeletedMeanwhile, "Top NVR", true}),
        ::testing::Values(Shown::MainWindow, Shown::ExtraView)),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param).name) +
                           (std::get<1>(info.param) == Shown::MainWindow ? " main window" : " extra view");
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// The cloud service is slow to sign in: each of the next three sign-ins waits long. A deletion reads
// two remaining accounts' lists and signs the shown account in again; opening a folder of the shown
// account meanwhile waits for the read under way and its own sign-in, not for every read the deletion
// queued.
TEST_F(CloudAccounts, OpeningAFolderDuringADeletionsReadsWaitsForOneReadAtMost)
{
    Client client;
    loadInto(client,
             accountsJson({{"gone@example.test", "g"},
                           {"first@example.test", "one"},
                           {"second@example.test", "two"},
                           {"left@example.test", "l"}}),
             -1);
    ASSERT_TRUE(showAccount(client, 0));
    ASSERT_TRUE(showAccount(client, 1));
    const auto signIns = [this] { return services->journal().forPath("/rest/securityLogin").size(); };
    const std::size_t before = signIns();
    constexpr int kStallMs = 3000;
    for (int i = 0; i < 3; ++i) {
        zsim::services::HttpReply stalled;
        stalled.delivery = zsim::services::HttpReply::Delivery::Stall;
        stalled.stallMs = kStallMs;
        services->script().push("/rest/securityLogin", stalled);
    }
    client.cloud.model()->deleteAccount(0);
    ASSERT_TRUE(testsupport::waitFor([&] { return signIns() > before; }));
    const auto from = std::chrono::steady_clock::now();
    client.cloud.initCloudFolder(shownIndex(client, "/Shop"));
    const QString opened = "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare";
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            QCoreApplication::processEvents();
            return client.shown() == opened;
        },
        std::chrono::seconds(60)))
        << client.shown().toStdString();
    const auto waited = std::chrono::steady_clock::now() - from;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), kStallMs * 5 / 2)
        << "the folder waited for every read the deletion queued";
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
}

// An account of many folders below its top folder, the last of them holding the first account's
// recorder one folder further down: its whole list takes a request per folder.
json withManyFolders(json config, int folders)
{
    json groups = json::array();
    for (int i = 1; i <= folders; ++i)
        groups.push_back({{"id", 1000 + i}, {"name", "Site " + std::to_string(i)}});
    groups.back()["groups"] = json::array(
        {{{"id", 9000},
          {"name", "Deep"},
          {"devices", json::array({{{"mac", "00:1A:2B:3C:4D:5E"},
                                    {"name", "Far NVR"},
                                    {"login", "admin"},
                                    {"password", "devpw"},
                                    {"cameras", json::array({{{"id", 12}, {"channel", 3}}})}}})}}});
    config["cloud"]["accounts"].push_back({{"email", "many@example.test"},
                                           {"password", "m"},
                                           {"role", "owner"},
                                           {"root", {{"id", 1000}, {"name", "Root"}, {"groups", groups}}}});
    return config;
}

// The GUI thread's event loop: the longest time it went without turning, and each call made on it.
class GuiThreadWatch
{
public:
    GuiThreadWatch()
    {
        // The ticks wake the loop, so that a turn never waits for an event that does not come.
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        m_ticker.start();
        m_sinceTurn.start();
    }
    // Turns the loop until `done` holds; false when `limitMs` passed first.
    bool runUntil(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer limit;
        limit.start();
        while (!done()) {
            if (limit.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            m_longestStallMs = std::max(m_longestStallMs, m_sinceTurn.restart());
        }
        return true;
    }
    // Makes a call on this thread; its time counts as a stall too. Returns the time it took.
    qint64 call(const std::function<void()>& action)
    {
        QElapsedTimer took;
        took.start();
        action();
        const qint64 ms = took.elapsed();
        m_longestStallMs = std::max(m_longestStallMs, m_sinceTurn.restart());
        return ms;
    }
    qint64 longestStallMs() const { return m_longestStallMs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTurn;
    qint64 m_longestStallMs = 0;
};

// What the operator does on the GUI thread while a deletion's read walks an account of many folders.
enum class DuringWalk
{
    OpenShownFolder,
    DeleteShownAccount,
    DeleteAnotherAccount,
    DeleteWalkedAccount
};

struct DuringWalkCase
{
    const char* name;
    DuringWalk action;
    const char* deleted; // the account the action deletes, if any
    bool sessionShown;   // afterwards the session is the shown account's (else none)
    bool wholeWalk;      // the many folders' account is read to its last folder
};

void PrintTo(const DuringWalkCase& c, std::ostream* out)
{
    *out << c.name;
}

class CallsDuringALongWalk : public CloudAccounts, public ::testing::WithParamInterface<DuringWalkCase>
{};

// A deletion reads the whole list of an account of 2000 folders, one request each: a call of the
// shown tree on the GUI thread meanwhile waits for one request of the walk at most, and the GUI
// thread's loop keeps turning. The walk still reads every folder, a deleted account is never signed
// in again, and the session ends with the shown account or none.
TEST_P(CallsDuringALongWalk, TheGuiThreadNeverWaitsForTheWalk)
{
    constexpr int kFolders = 2000;
    constexpr qint64 kGuiBoundMs = 100;
    const DuringWalkCase& c = GetParam();
    services = std::make_unique<zsim::services::SiteServices>(withManyFolders(cloudConfig(), kFolders));
    ASSERT_TRUE(services->start());
    ZSDK_cleanup(nullptr);
    ASSERT_NO_FATAL_FAILURE(startLayer(std::chrono::seconds(10)));

    Client client;
    loadInto(client,
             accountsJson({{"gone@example.test", "g"},
                           {"first@example.test", "one"},
                           {"second@example.test", "two"},
                           {"many@example.test", "m"}}),
             -1);
    // The deleted account's recorders are listed by no account read yet: every list is read.
    ASSERT_TRUE(showAccount(client, 0));
    ASSERT_TRUE(showAccount(client, 1));
    const std::size_t goneDeletedAt = services->journal().forPath("/rest/securityLogin").size();
    const int foldersBefore = folderRequests();
    GuiThreadWatch gui;
    client.cloud.model()->deleteAccount(0);
    // Well into the walk of the many folders (the other lists are a few folders each).
    ASSERT_TRUE(gui.runUntil([&] { return folderRequests() > foldersBefore + 100; }, 60000));

    const std::size_t actionAt = services->journal().forPath("/rest/securityLogin").size();
    qint64 tookMs = 0;
    switch (c.action) {
    case DuringWalk::OpenShownFolder:
        tookMs = gui.call([&] { client.cloud.initCloudFolder(shownIndex(client, "/Shop")); });
        // Its content comes on this thread's loop: until then the page shows the wait.
        EXPECT_TRUE(client.cloud.openingFolder());
        break;
    case DuringWalk::DeleteShownAccount:
        tookMs = gui.call([&] { client.cloud.model()->deleteAccount(0); });
        break;
    case DuringWalk::DeleteAnotherAccount:
        tookMs = gui.call([&] { client.cloud.model()->deleteAccount(1); });
        break;
    case DuringWalk::DeleteWalkedAccount:
        tookMs = gui.call([&] { client.cloud.model()->deleteAccount(2); });
        break;
    }
    EXPECT_LT(tookMs, kGuiBoundMs) << "the call on the GUI thread waited for the walk";
    EXPECT_LT(folderRequests(), foldersBefore + kFolders) << "the walk was over before the call";
    // A bound for a hung service only.
    ASSERT_TRUE(gui.runUntil([&] { return client.cloud.waitForWork(0); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_LT(gui.longestStallMs(), kGuiBoundMs) << "the GUI thread's loop stalled";

    if (c.action == DuringWalk::OpenShownFolder) {
        EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");
        EXPECT_FALSE(client.cloud.openingFolder());
    }
    const QVector<CloudAccount>& accounts = client.cloud.model()->accounts();
    const auto many = std::find_if(accounts.begin(), accounts.end(), [](const CloudAccount& account) {
        return account.email == "many@example.test";
    });
    if (c.wholeWalk) {
        ASSERT_NE(many, accounts.end());
        EXPECT_TRUE(many->wholeListRead);
        const bool farListed =
            std::any_of(many->listedDevices.begin(), many->listedDevices.end(),
                        [](const DeviceTree::Device& device) { return device.getName() == "Far NVR"; });
        EXPECT_TRUE(farListed) << "the walk did not reach the last folder";
    } else {
        EXPECT_EQ(many, accounts.end());
    }
    EXPECT_EQ(signInsOf("gone@example.test", goneDeletedAt), 0) << "the first deleted account was signed in";
    if (*c.deleted) {
        EXPECT_EQ(signInsOf(c.deleted, actionAt), 0) << "the account deleted during the walk was signed in";
    }
    EXPECT_EQ(sessionListsFolder("17"), c.sessionShown) << "the session is the shown account's";
    EXPECT_FALSE(sessionListsFolder("1000")) << "the session stays the walked account's";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallsDuringALongWalk,
    ::testing::Values(DuringWalkCase{"open a folder of the shown tree", DuringWalk::OpenShownFolder, "", true,
                                     true},
                      DuringWalkCase{"delete the shown account", DuringWalk::DeleteShownAccount,
                                     "first@example.test", false, true},
                      DuringWalkCase{"delete another account", DuringWalk::DeleteAnotherAccount,
                                     "second@example.test", true, true},
                      DuringWalkCase{"delete the account being walked", DuringWalk::DeleteWalkedAccount,
                                     "many@example.test", true, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Deleting the shown account: the reads of the other lists that follow give the session back to no
// one, never to the deleted account with its stored password, and leave none behind.
TEST_F(CloudAccounts, ADeletedShownAccountIsNeverSignedInAgain)
{
    Client client;
    loadInto(client, accountsJson({{"gone@example.test", "g"}, {"left@example.test", "l"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    const std::size_t before = services->journal().forPath("/rest/securityLogin").size();
    client.cloud.model()->deleteAccount(0);
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    ASSERT_GT(services->journal().forPath("/rest/securityLogin").size(), before)
        << "the remaining account's list was read";
    EXPECT_EQ(signInsOf("gone@example.test", before), 0) << "the deleted account was signed in again";
    // No account is shown: the session is none, neither the deleted account's nor the one last read.
    EXPECT_FALSE(sessionListsFolder("50")) << "the deleted account's session stays";
    EXPECT_FALSE(sessionListsFolder("60")) << "the session stays the account whose list was read";
}

// The shown account's sign-in after a deletion's read of another account is refused: the session is
// then no account's, never the account last read, which a later deletion would leave signed in; the
// shown account's next folder signs it in again.
TEST_F(CloudAccounts, ARefusedSignInAfterTheReadsLeavesNoOtherAccountsSession)
{
    Client client;
    loadInto(client,
             accountsJson(
                 {{"gone@example.test", "g"}, {"first@example.test", "one"}, {"second@example.test", "two"}}),
             -1);
    ASSERT_TRUE(showAccount(client, 0));
    ASSERT_TRUE(showAccount(client, 1));
    // A first deletion reads the shown account's whole list; the account edited to another address
    // afterwards is the one list the next deletion reads.
    deleteAccount(client, 0);
    client.cloud.model()->editAccount(1, "left@example.test", "l");
    client.cloud.model()->addNewAccount("gone@example.test", "g");
    ASSERT_TRUE(showAccount(client, 2));
    ASSERT_TRUE(showAccount(client, 0));

    // The read's first folder waits, so that the shown account's sign-in after it can be refused.
    zsim::services::HttpReply stalled;
    stalled.delivery = zsim::services::HttpReply::Delivery::Stall;
    stalled.stallMs = 4000;
    services->script().push(kFolderPath, stalled);
    const int folders = folderRequests();
    client.cloud.model()->deleteAccount(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > folders; }));
    services->script().push("/rest/securityLogin", zsim::services::HttpReply::json("{\"error_code\":208}"));
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    ASSERT_GT(signInsOf("left@example.test", 0), 0) << "the other account's list was not read";
    EXPECT_FALSE(sessionListsFolder("60")) << "the session stays the account whose list was read";

    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");
}

// Where the request the service holds back belongs.
enum class HeldBack
{
    FolderFetch, // a folder of the shown tree
    WalkSignIn,  // a deletion's walk signing in to another account
    WalkFolder   // a deletion's walk reading another account's top folder
};

struct HeldBackDeletionCase
{
    const char* name;
    HeldBack held;
    const char* deleted;
};

void PrintTo(const HeldBackDeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class DeletionDuringAHeldBackRequest : public CloudAccounts,
                                       public ::testing::WithParamInterface<HeldBackDeletionCase>
{
protected:
    std::size_t signIns() { return services->journal().forPath("/rest/securityLogin").size(); }
};

// The service holds a request of the cloud session back for 3 s: deleting an account on the GUI
// thread meanwhile returns at once. A deleted account is never signed in afterwards, and the session
// ends with the shown account's or none.
TEST_P(DeletionDuringAHeldBackRequest, ReturnsAtOnceAndLeavesNoDeletedSession)
{
    constexpr qint64 kGuiBoundMs = 100;
    const HeldBackDeletionCase& c = GetParam();
    Client client;
    // The deleted account's recorders are listed by no list read yet: its deletion walks second,
    // left and first in that order. The shown tree is first's.
    loadInto(client,
             accountsJson({{"gone@example.test", "g"},
                           {"second@example.test", "two"},
                           {"left@example.test", "l"},
                           {"first@example.test", "one"}}),
             -1);
    ASSERT_TRUE(showAccount(client, 0));
    ASSERT_TRUE(showAccount(client, 3));

    zsim::services::HttpReply held;
    held.delivery = zsim::services::HttpReply::Delivery::Stall;
    held.stallMs = 3000;
    const int folders = folderRequests();
    const std::size_t logins = signIns();
    if (c.held == HeldBack::FolderFetch) {
        services->script().push(kFolderPath, held);
        client.cloud.initCloudFolder(shownIndex(client, "/Shop"));
        ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > folders; }));
    } else {
        services->script().push(c.held == HeldBack::WalkSignIn ? "/rest/securityLogin" : kFolderPath, held);
        client.cloud.model()->deleteAccount(0);
        ASSERT_TRUE(testsupport::waitFor([&] {
            return c.held == HeldBack::WalkSignIn ? signIns() > logins : folderRequests() > folders;
        }));
    }
    // Well inside the hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const std::size_t deletedAt = signIns();
    const QVector<CloudAccount>& accounts = client.cloud.model()->accounts();
    const auto row = std::find_if(accounts.begin(), accounts.end(),
                                  [&c](const CloudAccount& account) { return account.email == c.deleted; });
    ASSERT_NE(row, accounts.end());
    QElapsedTimer took;
    took.start();
    client.cloud.model()->deleteAccount(int(row - accounts.begin()));
    EXPECT_LT(took.elapsed(), kGuiBoundMs) << "the GUI thread waited for the held-back request";

    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(signInsOf(c.deleted, deletedAt), 0) << "the deleted account was signed in";
    if (c.held != HeldBack::FolderFetch) {
        EXPECT_EQ(signInsOf("gone@example.test", logins), 0)
            << "the first deleted account was signed in again";
    }
    const int shown = client.cloud.shownAccount();
    const QString shownEmail = shown >= 0 ? client.cloud.model()->accounts().at(shown).email : QString();
    EXPECT_EQ(shownEmail, QString(c.deleted) == "first@example.test" ? "" : "first@example.test");
    const std::vector<std::pair<const char*, const char*>> topFolders{{"first@example.test", "17"},
                                                                      {"second@example.test", "40"},
                                                                      {"gone@example.test", "50"},
                                                                      {"left@example.test", "60"}};
    for (const auto& [email, top] : topFolders) {
        EXPECT_EQ(sessionListsFolder(top), shownEmail == QLatin1String(email))
            << "the session afterwards, " << email << " (shown: " << shownEmail.toStdString() << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeletionDuringAHeldBackRequest,
                         ::testing::Values(HeldBackDeletionCase{"folder fetch delete the shown account",
                                                                HeldBack::FolderFetch, "first@example.test"},
                                           HeldBackDeletionCase{"folder fetch delete another account",
                                                                HeldBack::FolderFetch, "second@example.test"},
                                           HeldBackDeletionCase{"walk sign in delete the shown account",
                                                                HeldBack::WalkSignIn, "first@example.test"},
                                           // The sign-in under way is the deleted account's own: it may
                                           // finish, its session then ends.
                                           HeldBackDeletionCase{"walk sign in delete the walked account",
                                                                HeldBack::WalkSignIn, "second@example.test"},
                                           HeldBackDeletionCase{"walk folder delete the shown account",
                                                                HeldBack::WalkFolder, "first@example.test"},
                                           HeldBackDeletionCase{"walk folder delete the walked account",
                                                                HeldBack::WalkFolder, "second@example.test"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// What the next cycle of the client does with its cloud accounts after the settings' restart.
enum class AfterRestart
{
    OpenFolder,
    DeleteAccount
};

class WorkAfterTheSettingsRestart : public CloudAccounts, public ::testing::WithParamInterface<AfterRestart>
{};

// The settings' restart closes the cycle (its cloud work abandoned and waited for, the layer cleaned
// up) and begins the next one with the same manager: its folders open with their content and a
// deletion reads the other lists, like the first cycle's.
TEST_P(WorkAfterTheSettingsRestart, RunsLikeTheFirstCycles)
{
    Client client;
    loadInto(
        client,
        accountsJson({{"gone@example.test", "g"}, {"left@example.test", "l"}, {"first@example.test", "one"}}),
        -1);
    ASSERT_TRUE(showAccount(client, 2));
    ASSERT_TRUE(client.config.saveToFile(path));
    // The close (MainController::shutdown), then the next cycle's start (MainController::init).
    client.cloud.abandonWork();
    zsdk::abortServiceRequests();
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    ZSDK_cleanup(nullptr);
    ASSERT_TRUE(ZSDK_init(nullptr));
    ASSERT_TRUE(ZSDK_InitCloud("zentravo-cloud-local"));
    client.cloud.resumeWork();
    ASSERT_TRUE(client.config.loadFromFile(path));
    ASSERT_TRUE(waitForAccount(client));
    ASSERT_EQ(client.cloud.shownAccount(), 2) << "the configuration's sign-in";

    switch (GetParam()) {
    case AfterRestart::OpenFolder: {
        const int before = folderRequests();
        openFolder(client, shownIndex(client, "/Shop"));
        EXPECT_EQ(folderRequests(), before + 1) << "the folder was not asked for";
        EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");
        break;
    }
    case AfterRestart::DeleteAccount: {
        // The deleted account's recorders: one only it lists, two the other account lists too.
        ASSERT_TRUE(showAccount(client, 0));
        ASSERT_TRUE(showAccount(client, 2));
        QStringList withdrawn;
        QObject::connect(&client.cloud, &CloudAccountsManager::devicesWithdrawn,
                         [&withdrawn](const QVector<DeviceTree::Device>& devices) {
                             for (const DeviceTree::Device& device : devices)
                                 withdrawn << device.getName();
                         });
        const std::size_t before = services->journal().forPath("/rest/securityLogin").size();
        deleteAccount(client, 0);
        EXPECT_GT(signInsOf("left@example.test", before), 0) << "the other list was not read";
        EXPECT_EQ(withdrawn, QStringList{"Own NVR"});
        EXPECT_TRUE(sessionListsFolder("17")) << "the session is not the shown account's again";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkAfterTheSettingsRestart,
                         ::testing::Values(AfterRestart::OpenFolder, AfterRestart::DeleteAccount),
                         [](const auto& info) {
                             return std::string(info.param == AfterRestart::OpenFolder
                                                    ? "AFolderOpens"
                                                    : "ADeletionReadsTheOtherLists");
                         });

// Deletions whose end of the deleted account's session is still queued or waiting for the lock.

// Keeps every thread of Qt's global pool busy until released: a task queued there (the end of a
// deleted account's session) waits meanwhile, like behind device calls of other windows.
class GlobalPoolHold
{
public:
    GlobalPoolHold()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            pool->start([this] {
                std::unique_lock lock(m_mutex);
                ++m_started;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
                ++m_ended;
                m_changed.notify_all();
            });
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started == threads; });
    }
    // Its tasks use it until they end.
    ~GlobalPoolHold()
    {
        release();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended == m_started; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    int m_ended = 0;
    bool m_released = false;
};

class QueuedSessionEnd : public CloudAccounts
{
protected:
    std::size_t signIns() { return services->journal().forPath("/rest/securityLogin").size(); }
    static int rowOf(Client& client, const char* email)
    {
        const QVector<CloudAccount>& accounts = client.cloud.model()->accounts();
        for (int row = 0; row < accounts.size(); ++row) {
            if (accounts.at(row).email == QLatin1String(email))
                return row;
        }
        return -1;
    }
    // gone, second, left, first; gone's deletion walks second, left and first; first is shown.
    void prepare(Client& client)
    {
        loadInto(client,
                 accountsJson({{"gone@example.test", "g"},
                               {"second@example.test", "two"},
                               {"left@example.test", "l"},
                               {"first@example.test", "one"}}),
                 -1);
        ASSERT_TRUE(showAccount(client, 0));
        ASSERT_TRUE(showAccount(client, 3));
    }
    void hold(Client& client, HeldBack where, int ms)
    {
        zsim::services::HttpReply held;
        held.delivery = zsim::services::HttpReply::Delivery::Stall;
        held.stallMs = ms;
        const int folders = folderRequests();
        const std::size_t logins = signIns();
        if (where == HeldBack::FolderFetch) {
            services->script().push(kFolderPath, held);
            client.cloud.initCloudFolder(shownIndex(client, "/Shop"));
            ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > folders; }));
        } else {
            services->script().push(where == HeldBack::WalkSignIn ? "/rest/securityLogin" : kFolderPath,
                                    held);
            client.cloud.model()->deleteAccount(0);
            ASSERT_TRUE(testsupport::waitFor([&] {
                return where == HeldBack::WalkSignIn ? signIns() > logins : folderRequests() > folders;
            }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    qint64 timedDelete(Client& client, const char* email)
    {
        const int row = rowOf(client, email);
        EXPECT_GE(row, 0) << email;
        QElapsedTimer took;
        took.start();
        client.cloud.model()->deleteAccount(row);
        return took.elapsed();
    }
    // Waits until the service got no sign-in for 300 ms: the reads that a deletion started are over
    // (their runner cannot be waited for while a task of it waits for the pool).
    void settle()
    {
        std::size_t seen = signIns();
        for (int quiet = 0; quiet < 3;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::size_t now = signIns();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        QCoreApplication::processEvents();
    }
    std::string sessionNow()
    {
        std::string session;
        for (const auto& [email, top] :
             std::vector<std::pair<const char*, const char*>>{{"first@example.test", "17"},
                                                              {"second@example.test", "40"},
                                                              {"gone@example.test", "50"},
                                                              {"left@example.test", "60"}}) {
            if (sessionListsFolder(top))
                session += email;
        }
        return session.empty() ? "none" : session;
    }
};

struct TwoDeletionsCase
{
    const char* name;
    HeldBack held;
    const char* firstDeleted;
    const char* secondDeleted;
};

void PrintTo(const TwoDeletionsCase& c, std::ostream* out)
{
    *out << c.name;
}

class TwoFastDeletions : public QueuedSessionEnd, public ::testing::WithParamInterface<TwoDeletionsCase>
{};

// Two accounts deleted one right after the other while the service holds a request back: each
// deletion returns at once, neither account is signed in afterwards, the session is the shown one's or none.
TEST_P(TwoFastDeletions, ReturnAtOnceAndLeaveNoDeletedSession)
{
    const TwoDeletionsCase& c = GetParam();
    Client client;
    prepare(client);
    hold(client, c.held, 3000);
    const std::size_t at = signIns();
    const qint64 first = timedDelete(client, c.firstDeleted);
    const qint64 second = timedDelete(client, c.secondDeleted);
    std::cout << c.name << ": deletions took " << first << " ms and " << second << " ms\n";
    EXPECT_LT(first, 100);
    EXPECT_LT(second, 100);
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(signInsOf(c.firstDeleted, at), 0);
    EXPECT_EQ(signInsOf(c.secondDeleted, at), 0);
    const int shown = client.cloud.shownAccount();
    const std::string shownEmail =
        shown >= 0 ? client.cloud.model()->accounts().at(shown).email.toStdString() : std::string("none");
    const std::string session = sessionNow();
    std::cout << c.name << ": shown " << shownEmail << ", session " << session << "\n";
    EXPECT_EQ(session, shownEmail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoFastDeletions,
    ::testing::Values(TwoDeletionsCase{"fetch shown then another", HeldBack::FolderFetch,
                                       "first@example.test", "second@example.test"},
                      TwoDeletionsCase{"fetch another then shown", HeldBack::FolderFetch, "left@example.test",
                                       "first@example.test"},
                      TwoDeletionsCase{"walk folder walked then shown", HeldBack::WalkFolder,
                                       "second@example.test", "first@example.test"},
                      TwoDeletionsCase{"walk sign in shown then walked", HeldBack::WalkSignIn,
                                       "first@example.test", "second@example.test"},
                      TwoDeletionsCase{"walk sign in walked then next walked", HeldBack::WalkSignIn,
                                       "second@example.test", "left@example.test"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// The shown account deleted, then an account shown at once while the deletion's end of the session
// still waits (its pool thread busy): the newly shown account's session stays.
struct ShowAfterDeletionCase
{
    const char* name;
    const char* shownEmail;
    const char* shownPassword;
    bool readded; // added again as a new account before it is shown
    const char* top;
};

void PrintTo(const ShowAfterDeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShowWhileTheDeletionsEndWaits : public QueuedSessionEnd,
                                      public ::testing::WithParamInterface<ShowAfterDeletionCase>
{};

TEST_P(ShowWhileTheDeletionsEndWaits, KeepsTheNewShownSession)
{
    const ShowAfterDeletionCase& c = GetParam();
    Client client;
    prepare(client);
    auto pool = std::make_unique<GlobalPoolHold>();
    EXPECT_LT(timedDelete(client, "first@example.test"), 100);
    settle();
    if (c.readded)
        client.cloud.model()->addNewAccount(c.shownEmail, c.shownPassword);
    ASSERT_TRUE(showAccount(client, rowOf(client, c.shownEmail)));
    settle();
    ASSERT_TRUE(sessionListsFolder(c.top)) << "before the deletion's end ran";
    const std::size_t shownAt = signIns();
    pool->release();
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    pool.reset();
    const std::string session = sessionNow();
    std::cout << c.name << ": session after the deletion's end ran: " << session << "\n";
    EXPECT_TRUE(sessionListsFolder(c.top)) << "the newly shown account's session was ended";
    // A folder of it still opens (signed in again if need be).
    const std::size_t folderAt = signIns();
    const int before = folderRequests();
    openFolder(client, client.trees.filterProxyModel()->index(0, 0));
    std::cout << c.name << ": sign-ins after the show " << folderAt - shownAt
              << "; opening its first folder: requests " << folderRequests() - before << ", sign-ins "
              << signIns() - folderAt << ", tree " << client.shown().toStdString() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowWhileTheDeletionsEndWaits,
                         ::testing::Values(ShowAfterDeletionCase{"another account", "second@example.test",
                                                                 "two", false, "40"},
                                           ShowAfterDeletionCase{"the same e-mail added again",
                                                                 "first@example.test", "one", true, "17"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The same without a busy pool: the deletion's end waits for the lock of a held-back folder fetch,
// and the same e-mail, added again, is shown meanwhile (the GUI thread waits for the fetch there).
// Which of the two takes the lock first is the mutex's choice: tried several times.
TEST_F(QueuedSessionEnd, ReaddedShownAccountRacesTheDeletionsEnd)
{
    int ended = 0;
    constexpr int kTries = 4;
    for (int i = 0; i < kTries; ++i) {
        Client client;
        prepare(client);
        hold(client, HeldBack::FolderFetch, 1000);
        EXPECT_LT(timedDelete(client, "first@example.test"), 100);
        client.cloud.model()->addNewAccount("first@example.test", "one");
        ASSERT_TRUE(showAccount(client, rowOf(client, "first@example.test")));
        ASSERT_TRUE(client.cloud.waitForWork(60000));
        QCoreApplication::processEvents();
        ended += sessionListsFolder("17") ? 0 : 1;
    }
    std::cout << "the re-added shown account's session was ended in " << ended << " of " << kTries
              << " tries\n";
    EXPECT_EQ(ended, 0);
}

// An account deleted and added again at once (same e-mail and password) while a walk signs it in:
// the walk goes on for the account listed again; the session ends as the shown one's.
TEST_F(QueuedSessionEnd, ReaddedRightAwayDuringItsWalk)
{
    Client client;
    prepare(client);
    hold(client, HeldBack::WalkSignIn, 2000); // second's sign-in of gone's deletion
    const std::size_t at = signIns();
    EXPECT_LT(timedDelete(client, "second@example.test"), 100);
    client.cloud.model()->addNewAccount("second@example.test", "two");
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    const std::string session = sessionNow();
    std::cout << "readded during its walk: sign-ins of it " << signInsOf("second@example.test", at)
              << ", session " << session << ", its whole list read "
              << client.cloud.model()->accounts().at(rowOf(client, "second@example.test")).wholeListRead
              << "\n";
    EXPECT_EQ(session, "first@example.test");
}

// The settings' restart while a deletion's end of the session is still queued: the next cycle shows
// the account added again under the same e-mail; the last cycle's task must not end its session.
struct RestartCase
{
    const char* name;
    bool poolBusy;    // the task has not started yet at the close
    bool heldRequest; // a folder fetch held back by the service at the deletion
};

void PrintTo(const RestartCase& c, std::ostream* out)
{
    *out << c.name;
}

class RestartWithAQueuedEnd : public QueuedSessionEnd, public ::testing::WithParamInterface<RestartCase>
{};

TEST_P(RestartWithAQueuedEnd, LeavesTheNextCyclesSession)
{
    const RestartCase& c = GetParam();
    Client client;
    prepare(client);
    if (c.heldRequest)
        hold(client, HeldBack::FolderFetch, 30000);
    auto pool = c.poolBusy ? std::make_unique<GlobalPoolHold>() : nullptr;
    EXPECT_LT(timedDelete(client, "first@example.test"), 100);
    client.cloud.model()->addNewAccount("first@example.test", "one");
    // The close: a short final wait, the rest is left to end by itself.
    client.cloud.abandonWork();
    zsdk::abortServiceRequests();
    const bool idle = client.cloud.waitForWork(300);
    ZSDK_cleanup(nullptr);
    ASSERT_TRUE(ZSDK_init(nullptr));
    ASSERT_TRUE(ZSDK_InitCloud("zentravo-cloud-local"));
    QElapsedTimer took;
    took.start();
    client.cloud.resumeWork();
    const qint64 resumeMs = took.elapsed();
    ASSERT_TRUE(showAccount(client, rowOf(client, "first@example.test")));
    settle();
    ASSERT_TRUE(sessionListsFolder("17")) << "before the last cycle's task ran";
    if (pool)
        pool->release();
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    pool.reset();
    const std::string session = sessionNow();
    std::cout << c.name << ": idle at the close " << idle << ", resumeWork took " << resumeMs
              << " ms, session in the next cycle " << session << "\n";
    EXPECT_LT(resumeMs, 100);
    EXPECT_TRUE(sessionListsFolder("17")) << "the last cycle's task ended the next cycle's session";
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartWithAQueuedEnd,
                         ::testing::Values(RestartCase{"pool busy", true, false},
                                           RestartCase{"held fetch", false, true},
                                           RestartCase{"held fetch and pool busy", true, true}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The manager destroyed while a deletion's end of the session is queued (pool busy, or waiting for
// a held-back fetch): the destruction waits for it at most as long as it waits, and nothing runs on
// the destroyed manager (run under the address checker).
TEST_F(QueuedSessionEnd, DestroyedWhileTheDeletionsEndIsQueued)
{
    for (const bool heldFetch : {false, true}) {
        auto client = std::make_unique<Client>();
        prepare(*client);
        if (heldFetch)
            hold(*client, HeldBack::FolderFetch, 2000);
        auto pool = heldFetch ? nullptr : std::make_unique<GlobalPoolHold>();
        EXPECT_LT(timedDelete(*client, "first@example.test"), 100);
        std::thread releaser;
        if (pool) {
            releaser = std::thread([&pool] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                pool->release();
            });
        }
        QElapsedTimer took;
        took.start();
        client.reset();
        const qint64 ms = took.elapsed();
        if (releaser.joinable())
            releaser.join();
        pool.reset();
        std::cout << "destroyed with the end queued (" << (heldFetch ? "held fetch" : "pool busy")
                  << "): destruction took " << ms << " ms\n";
    }
}

} // namespace

// What the operator does on the GUI thread while the service holds a folder's request.
enum class DuringHeldFolder
{
    ShowAnotherAccount,
    ShowTheSameAccount,
    StopTheSearch,
};

struct HeldFolderCase
{
    const char* name;
    DuringHeldFolder action;
    int heldMs;          // the folder's request: no answer for so long, then closed
    bool signInHeld;     // the next sign-in is held too, then closed
    int queuedFetches;   // fetches asked for behind the held one
    int shownRow;        // the account shown at the end
    const char* shown;   // its tree
    const char* message; // the one text shown, or none
};

void PrintTo(const HeldFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class WhileAFolderIsHeld : public CloudAccounts, public ::testing::WithParamInterface<HeldFolderCase>
{};

// Nothing the operator does waits on the GUI thread for a request the service holds: the call returns
// at once and the loop keeps turning; once the service let go, the tree shows the account shown last,
// and what failed says so.
TEST_P(WhileAFolderIsHeld, TheGuiThreadNeverWaitsAndTheShownAccountsTreeComes)
{
    constexpr qint64 kGuiBoundMs = 100;
    const HeldFolderCase& c = GetParam();
    // The layer waits 2 s for an answer: a service that never answers is given up soon.
    ZSDK_cleanup(nullptr);
    ASSERT_NO_FATAL_FAILURE(startLayer(std::chrono::seconds(2)));

    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    zsim::services::HttpReply held;
    held.delivery = zsim::services::HttpReply::Delivery::Stall;
    held.stallMs = c.heldMs;
    services->script().push(kFolderPath, held);
    if (c.signInHeld) {
        zsim::services::HttpReply heldSignIn;
        heldSignIn.delivery = zsim::services::HttpReply::Delivery::Stall;
        heldSignIn.stallMs = 1500;
        services->script().push("/rest/securityLogin", heldSignIn);
    }
    const int before = folderRequests();
    client.cloud.initCloudFolder(shownIndex(client, "/Shop"));
    ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > before; })) << "the held request";
    for (int i = 0; i < c.queuedFetches; ++i)
        client.cloud.initCloudFolder(shownIndex(client, i % 2 == 0 ? "/Attic" : "/Shop"));
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);

    GuiThreadWatch gui;
    qint64 tookMs = 0;
    switch (c.action) {
    case DuringHeldFolder::ShowAnotherAccount:
        tookMs = gui.call([&] { EXPECT_TRUE(client.cloud.initCloudDeviceTree(1)); });
        EXPECT_TRUE(client.cloud.openingAccount()) << "the page shows no wait";
        break;
    case DuringHeldFolder::ShowTheSameAccount:
        tookMs = gui.call([&] { EXPECT_TRUE(client.cloud.initCloudDeviceTree(0)); });
        EXPECT_TRUE(client.cloud.openingAccount()) << "the page shows no wait";
        break;
    case DuringHeldFolder::StopTheSearch:
        tookMs = gui.call([&] { client.trees.searchModel()->stopSearch(); });
        break;
    }
    EXPECT_LT(tookMs, kGuiBoundMs) << "the call on the GUI thread waited for the held request";
    EXPECT_EQ(folderRequests(), before + 1) << "the held request ended before the call";
    // A bound for a hung service only.
    ASSERT_TRUE(gui.runUntil(
        [&] {
            return !client.cloud.openingAccount() && !client.cloud.openingFolder() &&
                   client.cloud.waitForWork(0);
        },
        60000));
    QCoreApplication::processEvents();
    EXPECT_LT(gui.longestStallMs(), kGuiBoundMs) << "the GUI thread's loop stalled";
    // The search's stop has made its call meanwhile, before the layer goes.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));

    EXPECT_EQ(client.cloud.shownAccount(), c.shownRow);
    EXPECT_EQ(client.shown(), c.shown);
    EXPECT_FALSE(client.cloud.openingAccount());
    EXPECT_FALSE(client.cloud.openingFolder());
    if (*c.message) {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), QString::fromLatin1(c.message));
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.at(0).at(0).toString().toStdString();
    }
    // Fetches of the tree that went made no request of their own; a shown account, its top folder's.
    const bool signedIn = c.action != DuringHeldFolder::StopTheSearch && !c.signInHeld;
    EXPECT_EQ(folderRequests(), before + 1 + (signedIn ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhileAFolderIsHeld,
    ::testing::Values(HeldFolderCase{"show_another_account", DuringHeldFolder::ShowAnotherAccount, 1500,
                                     false, 0, 1, "D:Second shop cam", ""},
                      HeldFolderCase{"show_the_same_account", DuringHeldFolder::ShowTheSameAccount, 1500,
                                     false, 0, 0, "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare", ""},
                      HeldFolderCase{"a_service_that_never_answers", DuringHeldFolder::ShowAnotherAccount,
                                     600000, false, 0, 1, "D:Second shop cam", ""},
                      HeldFolderCase{"a_sign_in_held_by_the_service", DuringHeldFolder::ShowAnotherAccount,
                                     1500, true, 0, 0, "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare",
                                     "The cloud account second@example.test could not be opened (nt)"},
                      HeldFolderCase{"the_lan_searchs_stop", DuringHeldFolder::StopTheSearch, 1500, false, 0,
                                     0, "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare",
                                     "The folder Shop could not be opened (nt)"},
                      HeldFolderCase{"three_folder_fetches_queued", DuringHeldFolder::ShowAnotherAccount,
                                     1500, false, 3, 1, "D:Second shop cam", ""}),
    [](const ::testing::TestParamInfo<HeldFolderCase>& info) { return std::string(info.param.name); });

// A folder whose request failed says so and keeps its placeholder: opening it again fetches it.
TEST_F(CloudAccounts, AFailedFolderSaysSoAndOpensAgain)
{
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    zsim::services::HttpReply closed;
    closed.delivery = zsim::services::HttpReply::Delivery::CloseWithoutReply;
    services->script().push(kFolderPath, closed);
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);
    const int before = folderRequests();
    openFolder(client, shownIndex(client, "/Shop"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "The folder Shop could not be opened (nt)");
    EXPECT_EQ(client.shown(), "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare");

    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(folderRequests(), before + 2);
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");
    EXPECT_EQ(messages.size(), 1);
}

// The manager destroyed without the client's close, while the service holds its request, waits for
// none: the request ends on its own, its answer unseen.
TEST_F(CloudAccounts, DestroyedDuringAHeldRequestWaitsForNone)
{
    auto client = std::make_unique<Client>();
    loadInto(*client, accountsJson({{"first@example.test", "one"}}), -1);
    ASSERT_TRUE(showAccount(*client, 0));
    zsim::services::HttpReply held;
    held.delivery = zsim::services::HttpReply::Delivery::Stall;
    held.stallMs = 1500;
    services->script().push(kFolderPath, held);
    const int before = folderRequests();
    client->cloud.initCloudFolder(shownIndex(*client, "/Shop"));
    ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > before; }));
    QElapsedTimer took;
    took.start();
    client.reset();
    EXPECT_LT(took.elapsed(), 100) << "the destruction waited for the held request";
    // The request ends before the layer's next call, which waits for it; the session stays the
    // account's, and the answer reaches nobody.
    EXPECT_TRUE(sessionListsFolder("17"));
    QCoreApplication::processEvents();
}

// The service answers a sign-in of an account whose top folder is `topFolder` only after `ms`. The
// session it gives is none of the service's: the top folder's answer, if asked for, is scripted too
// (a folder "Late"); else it fails.
static void answerSignInLate(zsim::services::SiteServices& services, int ms, int topFolder, bool topAnswers)
{
    zsim::services::HttpReply late;
    late.delivery = zsim::services::HttpReply::Delivery::Raw;
    late.stallMs = ms;
    late.body = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nSet-Cookie: SID=late; Path=/; "
                "HttpOnly\r\nConnection: close\r\n\r\n{\"error_code\":0,\"root_group_id\":" +
                std::to_string(topFolder) + ",\"user_role\":\"viewer\"}";
    services.script().push("/rest/securityLogin", late);
    if (!topAnswers)
        return;
    const std::string top = std::to_string(topFolder);
    services.script().push(
        kFolderPath,
        zsim::services::HttpReply::json("{\"error_code\":0,\"cameras_group_id\":" + top +
                                        ",\"cameras_group_name\":\"Root\",\"cameras_group_root_id\":" + top +
                                        ",\"cameras_group_full_path\":\"/\",\"cameras_groups\":[{\"id\":99,"
                                        "\"name\":\"Late\"}],\"user_devices\":[],\"shared_access\":[]}"));
}

// The account asked for second signed in, but before its tree was put in place the operator asked for
// a third, refused: the tree shown stays, and so do its folders' fetches, which sign its account in
// again.
TEST_F(CloudAccounts, AnOvertakenSignInLeavesTheShownTreesFoldersOpening)
{
    Client client;
    loadInto(
        client,
        accountsJson(
            {{"first@example.test", "one"}, {"second@example.test", "two"}, {"first@example.test", "bad"}}),
        -1);
    ASSERT_TRUE(showAccount(client, 0));
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);
    QSignalSpy shown(&client.cloud, &CloudAccountsManager::accountShown);
    ASSERT_TRUE(client.cloud.initCloudDeviceTree(1));
    // Its sign-in and top folder answered; this thread has not seen the answer yet.
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    EXPECT_FALSE(showAccount(client, 2));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "BAD CREDENTIAL(nt)");
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(client.cloud.shownAccount(), 0);

    const int before = folderRequests();
    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(folderRequests(), before + 1);
    EXPECT_EQ(client.shown(), "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare");
    EXPECT_EQ(messages.size(), 1);
}

// Accounts asked for one after another while the first one's sign-in is on its way: the overtaken
// sign-in reads no top folder, the asks between make no request, and the last one's tree comes.
TEST_F(CloudAccounts, AnOvertakenSignInReadsNoTopFolder)
{
    Client client;
    loadInto(client,
             accountsJson(
                 {{"first@example.test", "one"}, {"second@example.test", "two"}, {"left@example.test", "l"}}),
             -1);
    ASSERT_TRUE(showAccount(client, 2));
    answerSignInLate(*services, 1000, 17, false);
    const std::size_t signInsBefore = services->journal().forPath("/rest/securityLogin").size();
    const int foldersBefore = folderRequests();
    QSignalSpy shown(&client.cloud, &CloudAccountsManager::accountShown);
    ASSERT_TRUE(client.cloud.initCloudDeviceTree(0));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return services->journal().forPath("/rest/securityLogin").size() > signInsBefore; }));
    for (const int row : {1, 0, 1})
        ASSERT_TRUE(client.cloud.initCloudDeviceTree(row));
    ASSERT_TRUE(waitForAccount(client));
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();

    EXPECT_EQ(signInsOf("first@example.test", signInsBefore), 1);
    EXPECT_EQ(signInsOf("second@example.test", signInsBefore), 1);
    EXPECT_EQ(folderRequests(), foldersBefore + 1) << "the overtaken sign-in read its top folder";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).at(0).toInt(), 1);
    EXPECT_EQ(client.shown(), "D:Second shop cam");
}

// An account deleted while its sign-in is on its way, and added again with the same sign-in: the
// answer of the ask made before the deletion lands nowhere; the tree shown stays.
TEST_F(CloudAccounts, AnAskOfADeletedAccountLandsOnNoAccountAddedAgain)
{
    Client client;
    loadInto(client, accountsJson({{"first@example.test", "one"}, {"second@example.test", "two"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    answerSignInLate(*services, 1000, 40, true);
    const std::size_t signInsBefore = services->journal().forPath("/rest/securityLogin").size();
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);
    QSignalSpy shown(&client.cloud, &CloudAccountsManager::accountShown);
    ASSERT_TRUE(client.cloud.initCloudDeviceTree(1));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return services->journal().forPath("/rest/securityLogin").size() > signInsBefore; }));
    client.cloud.model()->deleteAccount(1);
    client.cloud.model()->addNewAccount("second@example.test", "two");
    EXPECT_EQ(client.cloud.accountOnItsWay(), -1);
    ASSERT_TRUE(waitForAccount(client));
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();

    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(client.cloud.shownAccount(), 0);
    EXPECT_EQ(client.shown(), "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare");
    // Asked for again, the account added again shows its own tree.
    ASSERT_TRUE(showAccount(client, 1));
    EXPECT_EQ(client.shown(), "D:Second shop cam");
}

struct EditedAccountCase
{
    const char* name;
    const char* password;    // the account's password once edited
    bool askedBeforeTheEdit; // the folder was asked for before the edit, behind another one's request
    const char* message;     // what the operator is told; "": nothing
    const char* shownAfter;  // the tree once the folder's answer came
    int folderRequests;      // of the folder asked for
};

void PrintTo(const EditedAccountCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditedShownAccount : public CloudAccounts, public ::testing::WithParamInterface<EditedAccountCase>
{};

// The password of the shown account changed at the service (its session stays good there) and the
// operator edits it: the next folder signs the account in with the new password, once, and opens; a
// wrong new password says that the account could not be opened, and the folder keeps its placeholder.
TEST_P(EditedShownAccount, ItsNextFolderSignsInWithTheNewPassword)
{
    const EditedAccountCase& c = GetParam();
    Client client;
    ASSERT_NO_FATAL_FAILURE(showAccountWhosePasswordChanged(client));
    const std::size_t signIns = services->journal().forPath("/rest/securityLogin").size();
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);
    int before = folderRequests();
    if (c.askedBeforeTheEdit) {
        // The empty folder's answer comes late: the folder asked for next waits for its turn.
        zsim::services::HttpReply late;
        late.delivery = zsim::services::HttpReply::Delivery::Raw;
        late.stallMs = 500;
        late.body = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                    "{\"error_code\":0,\"cameras_group_id\":20,\"cameras_group_name\":\"Attic\","
                    "\"cameras_group_root_id\":17,\"cameras_group_full_path\":\"/Root/Attic\","
                    "\"cameras_groups\":[],\"user_devices\":[],\"shared_access\":[]}";
        services->script().push(kFolderPath, late);
        client.cloud.initCloudFolder(shownIndex(client, "/Attic"));
        ASSERT_TRUE(testsupport::waitFor([&] { return folderRequests() > before; }));
        before = folderRequests();
        client.cloud.initCloudFolder(shownIndex(client, "/Shop"));
        client.cloud.model()->editAccount(0, "first@example.test", QString::fromLatin1(c.password));
        ASSERT_TRUE(client.cloud.waitForWork(60000));
        QCoreApplication::processEvents();
    } else {
        client.cloud.model()->editAccount(0, "first@example.test", QString::fromLatin1(c.password));
        openFolder(client, shownIndex(client, "/Shop"));
    }
    EXPECT_EQ(signInsOf("first@example.test", signIns), 1);
    EXPECT_EQ(folderRequests(), before + c.folderRequests);
    EXPECT_EQ(client.shown(), QString::fromLatin1(c.shownAfter));
    if (*c.message) {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), QString::fromLatin1(c.message));
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.at(0).at(0).toString().toStdString();
    }
    EXPECT_FALSE(client.cloud.openingFolder());

    // Edited to the right password (again, for a session that has it): the folder opens, by the
    // session it has when that is good.
    client.cloud.model()->editAccount(0, "first@example.test", "uno");
    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(signInsOf("first@example.test", signIns), *c.message ? 2 : 1);
    EXPECT_TRUE(client.shown().startsWith("F:Shop(F:Back room(D:),D:Door cam)"))
        << client.shown().toStdString();
    EXPECT_EQ(messages.size(), *c.message ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, EditedShownAccount,
    ::testing::Values(EditedAccountCase{"right", "uno", false, "",
                                        "F:Shop(F:Back room(D:),D:Door cam),F:Attic(D:),D:NVR,D:Bare", 1},
                      EditedAccountCase{"wrong", "bad", false, "BAD CREDENTIAL(nt)",
                                        "F:Shop(D:),F:Attic(D:),D:NVR,D:Bare", 0},
                      EditedAccountCase{"right_asked_before_the_edit", "uno", true, "",
                                        "F:Shop(F:Back room(D:),D:Door cam),F:Attic,D:NVR,D:Bare", 1}),
    [](const ::testing::TestParamInfo<EditedAccountCase>& info) { return std::string(info.param.name); });

// Edited twice in a row, wrong then right, before a folder is opened: the folder signs in once with
// the last password and opens; nothing is told.
TEST_F(CloudAccounts, AShownAccountEditedTwiceOpensItsFolderWithTheLastPassword)
{
    Client client;
    ASSERT_NO_FATAL_FAILURE(showAccountWhosePasswordChanged(client));
    const std::size_t signIns = services->journal().forPath("/rest/securityLogin").size();
    QSignalSpy messages(&client.cloud, &CloudAccountsManager::showMessage);
    const int before = folderRequests();
    client.cloud.model()->editAccount(0, "first@example.test", "bad");
    client.cloud.model()->editAccount(0, "first@example.test", "uno");
    openFolder(client, shownIndex(client, "/Shop"));
    EXPECT_EQ(signInsOf("first@example.test", signIns), 1);
    EXPECT_EQ(folderRequests(), before + 1);
    EXPECT_TRUE(client.shown().startsWith("F:Shop(F:Back room(D:),D:Door cam)"))
        << client.shown().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.at(0).at(0).toString().toStdString();
}

// Edited and then deleted at once: the deleted account is never signed in with its new password.
TEST_F(CloudAccounts, AnEditedShownAccountDeletedAtOnceIsNeverSignedIn)
{
    Client client;
    loadInto(client, accountsJson({{"gone@example.test", "g"}, {"left@example.test", "l"}}), -1);
    ASSERT_TRUE(showAccount(client, 0));
    const std::size_t before = services->journal().forPath("/rest/securityLogin").size();
    client.cloud.model()->editAccount(0, "gone@example.test", "g2");
    client.cloud.model()->deleteAccount(0);
    ASSERT_TRUE(client.cloud.waitForWork(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(signInsOf("gone@example.test", before), 0) << "the deleted account was signed in again";
    EXPECT_FALSE(sessionListsFolder("50")) << "the deleted account's session stays";
}
