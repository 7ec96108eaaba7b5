// Journeys through the cloud accounts and the update offer of the main window.
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "Journey.h"
#include "MainController.h"
#include "SiteFixture.h"
#include "zsim/services/UpdateService.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

using e2e::Journey;
using nlohmann::json;

constexpr const char* kEmail = "demo@zentravo.test";
constexpr const char* kPassword = "demo-cloud";

// A recorder and a camera that the demo account keeps: the recorder in its top folder, the
// camera in the folder "Garage". Both are reached through the cloud relay only.
json cloudSite()
{
    json recorder = zsim::testing::smallDevice("shop", 1, "recorder", 2, 2);
    recorder["mac"] = "00:12:41:5a:10:01";
    json camera = zsim::testing::smallDevice("garage", 1, "camera", 1, 3);
    camera["mac"] = "00:12:41:5a:10:02";
    json cloud = {
        {"clientKeys", json::array({"5a656e747261766f44656d6f436c6b31"})},
        {"devices", json::array({{{"mac", "00:12:41:5a:10:01"}}, {{"mac", "00:12:41:5a:10:02"}}})},
        {"accounts",
         json::array(
             {{{"login", kEmail},
               {"password", kPassword},
               {"root",
                {{"id", 17},
                 {"name", "My devices"},
                 {"devices", json::array({{{"mac", "00:12:41:5a:10:01"},
                                           {"name", "Shop recorder"},
                                           {"login", "admin"},
                                           {"password", "secret"},
                                           {"cameras", json::array({{{"id", 101}, {"channel", 0}}})}}})},
                 {"groups",
                  json::array({{{"id", 18},
                                {"name", "Garage"},
                                {"devices",
                                 json::array({{{"mac", "00:12:41:5a:10:02"},
                                               {"name", "Garage camera"},
                                               {"login", "admin"},
                                               {"password", "secret"},
                                               {"cameras",
                                                json::array({{{"id", 201}, {"channel", 0}}})}}})}}})}}}}})}};
    return {{"devices", json::array({recorder, camera})}, {"discovery", {{"port", 0}}}, {"cloud", cloud}};
}

QModelIndex rowNamed(QAbstractItemModel* model, const QString& name, const QModelIndex& parent = {})
{
    for (int r = 0; model && r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (index.data(257).toString() == name)
            return index;
        const QModelIndex below = rowNamed(model, name, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// The journeys share one process, and a first start with a fresh data folder reads no file: what
// an earlier journey's check stored would still count.
void forgetEarlierUpdateChecks()
{
    Config* config = MainController::instance()->config();
    config->setNextUpdate(QDate());
    config->setServerVersion(QString());
    config->setUrlUpdate(QString());
    MainController::instance()->setAppIsUpgradable(false);
}

// Where the client hands web addresses to the system's browser.
class BrowserRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class CloudJourneys : public testing::Test
{};

TEST_F(CloudJourneys, SignInOpenTheFolderAndPlayItsCameraThroughTheRelay)
{
    Journey journey(cloudSite(), "cloud");
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());

    // The cloud button opens the account list, then the dialog that adds an account.
    QQuickItem* picker = journey.item(QStringLiteral("cloudPicker"));
    ASSERT_NE(picker, nullptr);
    // A click while the closing assistant still covers the window goes nowhere: the one click waits
    // until the button stands in place and can be pressed.
    QQuickItem* cloudButton = journey.item(QStringLiteral("cloudButton"));
    ASSERT_TRUE(journey.waitSettled(cloudButton, "the cloud button stands still"));
    ASSERT_TRUE(
        journey.waitFor([&] { return e2e::shownEnabled(cloudButton); }, "the cloud button can be pressed"));
    journey.click(cloudButton);
    ASSERT_TRUE(
        journey.waitFor([&] { return picker->property("expanded").toBool(); }, "the account list opens"));
    ASSERT_TRUE(journey.click(QStringLiteral("cloudButton")));
    ASSERT_NE(journey.item(QStringLiteral("cloudAccountAdd")), nullptr);
    journey.savePicture("cloud-account-dialog");
    ASSERT_TRUE(journey.typeInto(QStringLiteral("cloudEmailField"), QString::fromLatin1(kEmail)));
    ASSERT_TRUE(journey.typeInto(QStringLiteral("cloudPasswordField"), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccountApply")));
    QAbstractItemModel* accounts = journey.model("cloudAccountsModel");
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(journey.waitFor([&] { return accounts->rowCount() == 1; }, "the account is in the list"));
    EXPECT_EQ(accounts->index(0, 0).data(259).toString(), QString::fromLatin1(kEmail));

    // A click on the account signs in and shows its tree.
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccount_") + kEmail));
    QAbstractItemModel* tree = journey.model("deviceTreeModel");
    ASSERT_TRUE(
        journey.waitFor([&] { return rowNamed(tree, "Shop recorder").isValid(); }, "the account's tree"));
    EXPECT_TRUE(accounts->index(0, 0).data(257).toBool()) << "the account is highlighted";
    const QModelIndex garage = rowNamed(tree, "Garage");
    ASSERT_TRUE(garage.isValid());
    EXPECT_EQ(tree->rowCount(garage), 1) << "a placeholder until it is opened";
    EXPECT_EQ(MainController::instance()->config()->devicePicker(), 0);

    // Opening the folder fills it with its devices, once.
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_Garage")));
    ASSERT_TRUE(
        journey.waitFor([&] { return rowNamed(tree, "Garage camera").isValid(); }, "the folder's device"));
    EXPECT_EQ(tree->rowCount(rowNamed(tree, "Garage")), 1);
    journey.savePicture("cloud-tree");

    // Its camera plays on the video page, through the relay (the device has only its MAC address).
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_Garage camera")));
    QQuickItem* pages = journey.item(QStringLiteral("pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(
        journey.waitFor([&] { return pages->property("pageId").toInt() == 1; }, "the video page", 20000));
    FFmpegCameraManager* manager = FFmpegCameraManagerWindowsList::instance().getMainManager();
    ASSERT_TRUE(journey.waitFor(
        [&] {
            return manager->getChannelsCount() >= 1 && manager->camera(0) &&
                   manager->camera(0)->decoder().video().decodedPictures() >= 5;
        },
        "the camera's pictures are decoded", 20000));
    EXPECT_GE(journey.site().device("garage").stateJson()["sessions"].get<int>(), 1);
    journey.savePicture("cloud-camera-playing");

    // The next start signs in to the same account while the configuration is read.
    journey.stop();
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    tree = journey.model("deviceTreeModel");
    ASSERT_TRUE(journey.waitFor([&] { return rowNamed(tree, "Shop recorder").isValid(); },
                                "the tree after a restart"));
    accounts = journey.model("cloudAccountsModel");
    ASSERT_TRUE(journey.waitFor([&] { return accounts->index(0, 0).data(257).toBool(); },
                                "the account is highlighted"));

    // The account's edit button opens the dialog with its values; a wrong password then gets the
    // service's refusal as a popup, and the shown tree stays.
    QQuickItem* row = journey.item(QStringLiteral("cloudAccount_") + kEmail);
    ASSERT_NE(row, nullptr);
    QTest::mouseMove(journey.window(), row->mapToScene(QPointF(10, row->height() / 2)).toPoint());
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccountEdit_") + kEmail));
    QQuickItem* email = journey.item(QStringLiteral("cloudEmailField"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->property("text").toString(), QString::fromLatin1(kEmail));
    journey.savePicture("cloud-account-edit");
    ASSERT_TRUE(journey.typeInto(QStringLiteral("cloudPasswordField"), QStringLiteral("wrong")));
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccountApply")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("cloudAccountAdd")); },
                                "the dialog closes"));
    // A folder of the tree still shown signs the account in with its new password: the refusal is the
    // account's, and the folder keeps its placeholder.
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_Garage")));
    QQuickItem* message = journey.item(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString().toStdString(),
              "The e-mail address or the password is wrong.");
    ASSERT_TRUE(journey.click(QStringLiteral("choice_1")));
    EXPECT_EQ(tree->rowCount(rowNamed(tree, "Garage")), 1);
    EXPECT_FALSE(rowNamed(tree, "Garage camera").isValid());
    ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("dialogMessage")); },
                                "the message closes"));
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccount_") + kEmail));
    message = journey.item(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("The e-mail address or the password is wrong."));
    journey.savePicture("cloud-refusal");
    ASSERT_TRUE(journey.click(QStringLiteral("choice_1")));
    EXPECT_TRUE(rowNamed(tree, "Shop recorder").isValid());

    // Edited back to its password, the account's folder opens (collapsed first, then opened again).
    QTest::mouseMove(journey.window(), row->mapToScene(QPointF(10, row->height() / 2)).toPoint());
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccountEdit_") + kEmail));
    ASSERT_TRUE(journey.typeInto(QStringLiteral("cloudPasswordField"), QString::fromLatin1(kPassword)));
    ASSERT_TRUE(journey.click(QStringLiteral("cloudAccountApply")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.find(QStringLiteral("cloudAccountAdd")); },
                                "the dialog closes"));
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_Garage")));
    ASSERT_TRUE(journey.click(QStringLiteral("treeRow_Garage")));
    ASSERT_TRUE(journey.waitFor([&] { return rowNamed(tree, "Garage camera").isValid(); },
                                "the folder's device with the account's password"));

    // The local devices button brings the user's own tree back.
    ASSERT_TRUE(journey.click(QStringLiteral("localDevicesButton")));
    ASSERT_TRUE(
        journey.waitFor([&] { return !rowNamed(tree, "Shop recorder").isValid(); }, "the local tree"));
    EXPECT_EQ(MainController::instance()->config()->devicePicker(), -1);
}

TEST_F(CloudJourneys, UpdateOfferOpensTheDownloadAndTheButtonFollowsTheStoredVersion)
{
    json site = cloudSite();
    site["update"] = {{"version", "21.04.02"}};
    Journey journey(site, "update");
    BrowserRecorder browser;
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QDesktopServices::setUrlHandler("https", &browser, "open");
    auto* server = dynamic_cast<zsim::services::UpdateService*>(journey.site().site().service("update"));
    ASSERT_NE(server, nullptr);

    forgetEarlierUpdateChecks();
    ASSERT_TRUE(journey.start());
    // The offer replaces whatever popup was open; Yes opens the download address.
    ASSERT_TRUE(journey.click(QStringLiteral("choice_3")));
    ASSERT_TRUE(
        journey.waitFor([&] { return browser.opened.size() == 1; }, "the browser opens the download"));
    const QUrl download = browser.opened.first();
    EXPECT_EQ(download.host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(download.path().startsWith(QStringLiteral("/downloads/")))
        << download.toString().toStdString();
    MainController* root = MainController::instance();
    EXPECT_FALSE(root->appIsUpgradable());
    EXPECT_EQ(root->config()->nextUpdate(), QDate::currentDate().addDays(7));
    EXPECT_EQ(server->infoRequests(), 1);
    journey.stop();

    // Next start: the check is not due, but the stored version is newer, so the button shows.
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    QQuickItem* button = journey.item(QStringLiteral("upgradeButton"));
    ASSERT_NE(button, nullptr);
    journey.savePicture("upgrade-button");
    EXPECT_EQ(server->infoRequests(), 1);
    journey.click(button);
    ASSERT_TRUE(journey.waitFor([&] { return browser.opened.size() == 2; }, "the button opens the download"));
    EXPECT_EQ(browser.opened.at(1), download);
    ASSERT_TRUE(
        journey.waitFor([&] { return !journey.find(QStringLiteral("upgradeButton")); }, "the button hides"));
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

TEST_F(CloudJourneys, UpdateOfferAnsweredNoKeepsTheButtonAndWaitsAWeek)
{
    json site = cloudSite();
    site["update"] = {{"version", "21.04.02"}};
    Journey journey(site, "update-no");
    BrowserRecorder browser;
    QDesktopServices::setUrlHandler("http", &browser, "open");
    forgetEarlierUpdateChecks();
    ASSERT_TRUE(journey.start());
    MainController* root = MainController::instance();
    ConfigSaver* saver = root->configSaver();
    const int savesBefore = saver->saveCount();
    ASSERT_TRUE(journey.click(QStringLiteral("choice_4")));
    EXPECT_EQ(root->config()->nextUpdate(), QDate::currentDate().addDays(7));
    EXPECT_GT(saver->saveCount(), savesBefore) << "the answer is saved at once";
    EXPECT_TRUE(root->appIsUpgradable());
    ASSERT_TRUE(journey.closeAssistant());
    EXPECT_NE(journey.item(QStringLiteral("upgradeButton")), nullptr);
    EXPECT_TRUE(browser.opened.isEmpty());
    QDesktopServices::unsetUrlHandler("http");
}

TEST_F(CloudJourneys, FirmwareToolFromTheMainMenu)
{
    Journey journey(cloudSite(), "fwtool");
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString missing = tools.filePath("Vantorel");
    qputenv("ZENTRAVO_FWTOOL", missing.toUtf8());
    ASSERT_TRUE(journey.start());
    ASSERT_TRUE(journey.closeAssistant());
    if (!journey.find(QStringLiteral("fwtoolMenuButton"))) {
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    }

    // A missing tool is reported with where it was looked for.
    ASSERT_TRUE(journey.click(QStringLiteral("fwtoolMenuButton")));
    QQuickItem* message = journey.item(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(),
              QStringLiteral("The firmware tool was not found: ") + missing);
    journey.savePicture("fwtool-missing");
    ASSERT_TRUE(journey.click(QStringLiteral("choice_1")));

    // A tool that is there starts with the client's language and says when it is up.
    QFile script(missing);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\necho \"$@\" > \"" + tools.filePath("arguments") +
                  "\"\necho '#fwtool_is_started#'\nexec sleep 60\n")
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FirmwareToolLauncher* launcher = MainController::instance()->firmwareTool();
    QSignalSpy finished(launcher, &FirmwareToolLauncher::finished);
    ASSERT_TRUE(journey.click(QStringLiteral("fwtoolMenuButton")));
    ASSERT_TRUE(journey.waitFor([&] { return !finished.isEmpty(); }, "the tool says it is up"));
    EXPECT_EQ(finished.at(0).at(0).value<FirmwareToolLauncher::Outcome>(),
              FirmwareToolLauncher::Outcome::Started);
    const qint64 pid = launcher->lastPid();
    QFile arguments(tools.filePath("arguments"));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(arguments.readAll().trimmed(),
              ("-lang=" + MainController::instance()->config()->language()).toUtf8());

    // Quitting the client leaves the tool running.
    journey.stop();
    QTest::qWait(200); // the tool must outlive the client: no end may reach it during a while
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    qunsetenv("ZENTRAVO_FWTOOL");
}

} // namespace

#include "CloudJourneyTest.moc"
