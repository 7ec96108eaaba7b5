// A journey through the setup wizard: opened from the main menu, the recorder-with-cameras mode, the
// search that lists the site's devices with their login status, the choice that enables Next, a
// recorder's preview, and a close that leaves an empty table for the next opening.
#include "FFmpegCamera.h"
#include "Journey.h"
#include "SiteFixture.h"
#include "SmartWizardController.h"
#include "zsim/discovery/Answers.h"
#include "zsim/discovery/DiscoveryService.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <gtest/gtest.h>

namespace {

using e2e::Journey;
using nlohmann::json;

struct SiteDevice
{
    const char* id;
    const char* kind;
    const char* mac;
    int channels;
};
const SiteDevice kDevices[] = {
    {"nvr", "recorder", "00:12:41:6b:00:01", 4},
    {"cam1", "camera", "00:12:41:6b:00:02", 1},
    {"cam2", "camera", "00:12:41:6b:00:03", 1},
};

json wizardSite()
{
    json devices = json::array();
    int host = 2;
    for (const SiteDevice& d : kDevices) {
        json device = zsim::testing::smallDevice(d.id, 1, d.kind, d.channels, host++);
        device["mac"] = d.mac;
        // Factory-fresh: the factory user with an empty password.
        device["credentials"] = {{"user", "admin"}, {"password", ""}};
        devices.push_back(device);
    }
    return {{"devices", devices}, {"discovery", {{"port", 0}}}};
}

QString mac(const SiteDevice& device)
{
    return QString::fromLatin1(device.mac).toUpper();
}

bool enabled(QQuickItem* item)
{
    return item && item->isEnabled();
}

void openWizard(Journey& journey)
{
    // The start's assistant for adding devices is not in the way.
    if (journey.find(QStringLiteral("pageAdd")))
        ASSERT_TRUE(journey.click(QStringLiteral("closeWizardButton")));
    if (!journey.find(QStringLiteral("wizardMenuButton")))
        ASSERT_TRUE(journey.click(QStringLiteral("mainMenuTitle")));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardMenuButton")));
    ASSERT_NE(journey.waitWindow(QStringLiteral("smartWizardWindow")), nullptr);
    ASSERT_TRUE(journey.click(QStringLiteral("wizardModeRecorderWithCameras")));
    ASSERT_NE(journey.item(QStringLiteral("wizardSearchPage")), nullptr);
}

class WizardJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ZENTRAVO_FACTORY_USER", "admin", 1);
        m_journey = std::make_unique<Journey>(wizardSite(), "wizard");
        ASSERT_TRUE(m_journey->start());
    }
    void TearDown() override
    {
        m_journey.reset();
        unsetenv("ZENTRAVO_FACTORY_USER");
    }
    std::unique_ptr<Journey> m_journey;
};

TEST_F(WizardJourney, FromTheMainMenuToAChosenRecorderWithCamerasAndBackToAnEmptyTable)
{
    Journey& journey = *m_journey;
    auto* controller = qobject_cast<SmartWizardController*>(journey.contextObject("smartWizardController"));
    QAbstractItemModel* rows = journey.model("proxySmartWizardDeviceModel");
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(rows, nullptr);

    openWizard(journey);
    QQuickWindow* wizard = Journey::topLevel(QStringLiteral("smartWizardWindow"));
    ASSERT_NE(wizard, nullptr);
    // Every found device shows up with its login status.
    for (const SiteDevice& device : kDevices) {
        const QString status = QStringLiteral("wizardStatus_") + mac(device);
        ASSERT_TRUE(journey.waitFor(
            [&] {
                QQuickItem* text = journey.find(status);
                return text && text->property("text").toString() == qtTrId("devices.firmware.stages.ready");
            },
            "the status of " + std::string(device.id), 30000));
    }
    ASSERT_TRUE(journey.waitFor([&] { return !controller->pending() && !controller->searching(); },
                                "the logins have ended", 30000));
    EXPECT_EQ(rows->rowCount(), 3);
    QQuickItem* searchRow = journey.item(QStringLiteral("wizardStage_SEARCH"));
    ASSERT_NE(searchRow, nullptr);
    EXPECT_EQ(searchRow->property("stateText").toString(), "DEVICE SELECTION");
    Journey::save(wizard, "wizard_search.png");

    // Cameras alone do not make a recorder-with-cameras set-up; the recorder with a camera does.
    QQuickItem* next = journey.item(QStringLiteral("wizardNext"));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(enabled(next));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + mac(kDevices[1])));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + mac(kDevices[2])));
    ASSERT_TRUE(journey.waitFor([&] { return controller->hasChecked(); }, "two cameras checked"));
    EXPECT_FALSE(enabled(next));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCheck_") + mac(kDevices[0])));
    ASSERT_TRUE(journey.waitFor([&] { return enabled(next); }, "Next is enabled"));
    EXPECT_TRUE(
        journey.find(QStringLiteral("wizardCheck_") + mac(kDevices[0]))->property("checked").toBool());

    // The recorder's preview plays its four channels.
    ASSERT_TRUE(journey.click(QStringLiteral("wizardPreview_") + mac(kDevices[0])));
    QQuickWindow* preview = journey.waitWindow(QStringLiteral("wizardPreviewWindow"));
    ASSERT_NE(preview, nullptr);
    PreviewRegistry& previews = controller->previews();
    ASSERT_TRUE(journey.waitFor(
        [&] {
            if (previews.cameraCount(0, 0) != 4)
                return false;
            for (int i = 0; i < 4; ++i)
                if (previews.camera(0, 0, i)->decoder().video().decodedPictures() < 3)
                    return false;
            return true;
        },
        "the preview plays four channels", 30000));
    Journey::save(preview, "wizard_preview.png");
    ASSERT_TRUE(journey.click(QStringLiteral("wizardPreviewClose")));
    ASSERT_TRUE(journey.waitFor([&] { return previews.count() == 0; }, "the preview stopped"));

    // Closed and opened again, the wizard starts from an empty table.
    ASSERT_TRUE(journey.click(QStringLiteral("smartWizardClose")));
    Journey::save(wizard, "wizard_close_dialog.png");
    ASSERT_TRUE(journey.click(QStringLiteral("wizardCloseYes")));
    ASSERT_TRUE(journey.waitFor([&] { return !Journey::topLevel(QStringLiteral("smartWizardWindow")); },
                                "the wizard is closed"));
    ASSERT_TRUE(journey.waitFor([&] { return rows->rowCount() == 0 && !controller->hasChecked(); },
                                "the close cleared the table", 20000));
    // The next search finds nothing (the devices answer only after it has ended): the page starts
    // from an empty table and stays there, with Next disabled.
    auto* discovery =
        dynamic_cast<zsim::discovery::DiscoveryService*>(journey.site().site().service("discovery"));
    ASSERT_NE(discovery, nullptr);
    discovery->setAnswerDelay(zsim::discovery::kLibraryFamily, std::chrono::milliseconds(15000));
    openWizard(journey);
    EXPECT_EQ(rows->rowCount(), 0);
    searchRow = journey.item(QStringLiteral("wizardStage_SEARCH"));
    ASSERT_NE(searchRow, nullptr);
    EXPECT_EQ(searchRow->property("stateText").toString(), "IN PROGRESS");
    ASSERT_TRUE(journey.waitFor([&] { return !controller->searching() && !controller->pending(); },
                                "the empty search has ended", 30000));
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_EQ(searchRow->property("stateText").toString(), "DEVICE SELECTION");
    EXPECT_FALSE(enabled(journey.item(QStringLiteral("wizardNext"))));

    // The search button finds them again, none of them checked.
    discovery->setAnswerDelay(zsim::discovery::kLibraryFamily, std::chrono::milliseconds(0));
    ASSERT_TRUE(journey.click(QStringLiteral("wizardSearchButton")));
    ASSERT_TRUE(journey.waitFor([&] { return rows->rowCount() == 3; }, "the devices are found again", 30000));
    for (const SiteDevice& device : kDevices)
        EXPECT_FALSE(
            journey.find(QStringLiteral("wizardCheck_") + mac(device))->property("checked").toBool());
}

} // namespace
