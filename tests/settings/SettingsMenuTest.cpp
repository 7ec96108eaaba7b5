// The settings menu: the item model over a built tree (checked by Qt's model tester), the menu each
// feature set gets, the first highlight, and the highlight and expansion operations of the view.
#include "Dialog.h"
#include "SettingsManager.h"
#include "SettingsMenuBuilder.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <zsdk/types.h>

namespace {

// Builds the feature set a case asks for. The defaults stand for a device of type 1 without an
// archive, so a case spells out just what differs, such as type 2 for the camera.
DeviceFeatures features(std::initializer_list<int> supported, bool archive = false, int deviceType = 1)
{
    DeviceFeatures f;
    for (int feature : supported)
        f.supported.insert(feature);
    f.archive = archive;
    f.deviceType = deviceType;
    return f;
}

// "section: page page | section: page" of a tree, by page number; sections by their row.
std::string describe(SettingsTreeModel& model)
{
    std::string text;
    for (int s = 0; s < model.rowCount(); ++s) {
        const QModelIndex section = model.index(s, 0);
        // The bar goes before each section but the first, so two sections read "a: 3 | b: 14". The
        // parentheses matter: + binds tighter than ?:, so without them the later sections would
        // add the bar and lose their names.
        text += (s ? " | " : "") + model.item(section).name().toStdString() + ":";
        for (int i = 0; i < model.rowCount(section); ++i)
            text += " " + std::to_string(model.item(model.index(i, 0, section)).settingsPageId());
    }
    return text;
}

// One row of the menu table: a feature set and the exact text `describe` must give for it, so a
// section or page in the wrong order fails just as a missing one does.
struct MenuCase
{
    const char* name;
    DeviceFeatures features;
    std::string menu;
};

class MenuBuild : public testing::TestWithParam<MenuCase>
{};

// Translated names stay their ids here: the test runs without translations.
const MenuCase menuCases[] = {
    {"nothing", features({}), "devices.settings.general_settings: 3 | devices.settings.video_settings: 14"},
    {"archive only", features({}, true),
     "devices.settings.general_settings: 3 | devices.settings.storage: 13 | devices.settings.video_settings: "
     "14"},
    {"recording needs the archive", features({ZSDK_FEATURE_RECORD_SETTINGS}),
     "devices.settings.general_settings: 3 | devices.settings.video_settings: 14"},
    {"restart without reset", features({ZSDK_FEATURE_RESTART}),
     "devices.settings.general_settings: 3 | devices.settings.video_settings: 14 | "
     "devices.settings.maintenance: 6"},
    {"person database without password", features({ZSDK_FEATURE_PERSON_DATABASE}),
     "devices.settings.general_settings: 3 | devices.settings.users: 8 | devices.settings.video_settings: "
     "14"},
    {"operating mode of a camera", features({ZSDK_FEATURE_OPERATING_MODE}, false, 2),
     "devices.settings.general_settings: 3 | devices.settings.video_settings: 14"},
    {"hybrid recorder",
     features({ZSDK_FEATURE_LIVE_VIDEO, ZSDK_FEATURE_NETWORK, ZSDK_FEATURE_FIRMWARE_UPGRADE,
               ZSDK_FEATURE_WIFI, ZSDK_FEATURE_CHANGE_PASSWORD, ZSDK_FEATURE_RESTART,
               ZSDK_FEATURE_FACTORY_RESET, ZSDK_FEATURE_TIME, ZSDK_FEATURE_DIGITAL_CHANNELS,
               ZSDK_FEATURE_RECORD_SETTINGS, ZSDK_FEATURE_OPERATING_MODE, ZSDK_FEATURE_MOTION_ALARMS},
              true, 1),
     "devices.settings.general_settings: 3 12 18 1 | devices.settings.storage: 13 17 | "
     "devices.settings.users: 7"
     " | devices.settings.networking.network_settings: 5 11 | devices.settings.video_settings: 14 15"
     " | devices.settings.alarms: 19 | devices.settings.maintenance: 6 4"},
    {"network without wifi", features({ZSDK_FEATURE_NETWORK}),
     "devices.settings.general_settings: 3 | devices.settings.networking.network_settings: 5"
     " | devices.settings.video_settings: 14"},
};

// Loads the built menu through the manager and reads it back from the model, so builder and model
// are checked together. Live view is switched off here; it bears on the first highlight, which
// this test leaves alone.
TEST_P(MenuBuild, SectionsItemsAndPages)
{
    SettingsManager manager;
    manager.loadSettings(buildSettingsMenu(GetParam().features, false));
    EXPECT_EQ(describe(*manager.model()), GetParam().menu);
    // The general section starts open, every other closed.
    for (int s = 0; s < manager.model()->rowCount(); ++s)
        EXPECT_EQ(manager.model()->item(manager.model()->index(s, 0)).expanded(), s == 0) << s;
}

INSTANTIATE_TEST_SUITE_P(Features, MenuBuild, testing::ValuesIn(menuCases),
                         [](const testing::TestParamInfo<MenuCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest takes letters, digits and underscores in a test name, so
                             // "archive only" becomes archive_only. The cast keeps isalnum defined
                             // where char is signed and holds a negative value.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// The highlight needs live video support first. With it, the setting chooses between the video
// page and cloud information; without it nothing is highlighted, although the general section
// still has a page.
TEST(SettingsMenu, FirstHighlightFollowsLiveViewSetting)
{
    const struct
    {
        bool liveVideo;
        bool showLiveView;
        int highlightedPage; // 0: none
    } cases[] = {{true, true, PageId::Video},
                 {true, false, PageId::CloudInformation},
                 {false, true, 0},
                 {false, false, 0}};
    for (const auto& c : cases) {
        SettingsManager manager;
        manager.loadSettings(
            buildSettingsMenu(features(c.liveVideo ? std::initializer_list<int>{ZSDK_FEATURE_LIVE_VIDEO}
                                                   : std::initializer_list<int>{}),
                              c.showLiveView));
        // `item` takes an invalid index for the root, so a missing highlight is turned into 0
        // before any item is read.
        const QModelIndex highlighted = manager.model()->getHighlighted();
        EXPECT_EQ(highlighted.isValid() ? manager.model()->item(highlighted).settingsPageId() : 0,
                  c.highlightedPage)
            << c.liveVideo << c.showLiveView;
    }
}

TEST(SettingsMenu, ModelTesterOverTreeReplacements)
{
    SettingsManager manager;
    // Attached while the model is still empty, the tester follows both tree replacements below. In
    // Fatal mode a broken model rule ends the whole test program through qFatal.
    QAbstractItemModelTester tester(manager.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Before any tree: empty, with defaults.
    EXPECT_EQ(manager.model()->rowCount(), 0);
    EXPECT_EQ(manager.model()->getSettingsSectionCount(), 0);
    // Without a tree there is no root to return, so the item is an invalid one. Once a tree is
    // loaded the same call gives the root, as checked further down.
    EXPECT_FALSE(manager.model()->item(QModelIndex()).isValid());
    EXPECT_FALSE(manager.model()->getHighlighted().isValid());
    manager.model()->setHighlighted(QModelIndex()); // nothing to do, and no crash
    manager.model()->switchExpanded(QModelIndex());

    QSignalSpy resets(manager.model(), &SettingsTreeModel::resetSettings);
    // Rows are picked by position: 6 is the hybrid recorder, 0 the device without features. A row
    // inserted before them changes what the checks below expect.
    manager.loadSettings(buildSettingsMenu(menuCases[6].features, true));
    // A copy of a section held across the next replacement stays readable.
    const SettingsMenuItem kept = manager.model()->item(manager.model()->index(1, 0));
    manager.loadSettings(buildSettingsMenu(menuCases[0].features, false));
    EXPECT_EQ(resets.count(), 2);
    // Row 1 was the storage section with pages 13 and 17. The new tree has the video section with
    // one page there, so a copy that followed the model would show another name and count.
    EXPECT_EQ(kept.name(), QStringLiteral("devices.settings.storage"));
    EXPECT_EQ(kept.getChildCount(), 2);

    const QModelIndex general = manager.model()->index(0, 0);
    const QModelIndex cloud = manager.model()->index(0, 0, general);
    EXPECT_FALSE(manager.model()->parent(general).isValid());
    EXPECT_EQ(manager.model()->parent(cloud), general);
    EXPECT_EQ(manager.model()->rowCount(manager.model()->index(0, 0).siblingAtColumn(0)), 1);
    EXPECT_EQ(manager.model()->item(QModelIndex()).type(), SettingsType::SettingsRoot);
    EXPECT_EQ(manager.model()->item(QModelIndex()).getChildCount(), 2);
    // Asking for the wrong kind yields an object of unknown type, not a section read as an item,
    // so callers can tell by the type.
    EXPECT_EQ(manager.model()->itemAsSettingsItem(general).type(), SettingsType::SettingsUnknown);
    EXPECT_EQ(manager.model()->itemAsSettingsSection(general).type(), SettingsType::SettingsSection);
}

TEST(SettingsMenu, HighlightAndExpansion)
{
    SettingsManager manager;
    SettingsTreeModel& model = *manager.model();
    // Live video with the setting off puts the first highlight on cloud information. The time
    // feature adds a second item to the general section for the highlight to move to.
    manager.loadSettings(buildSettingsMenu(features({ZSDK_FEATURE_LIVE_VIDEO, ZSDK_FEATURE_TIME}), false));
    const QModelIndex general = model.index(0, 0);
    const QModelIndex cloud = model.index(0, 0, general);
    const QModelIndex time = model.index(1, 0, general);
    const QModelIndex video = model.index(1, 0); // the video settings section, one item
    ASSERT_EQ(model.getHighlighted(), cloud);

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setHighlighted(cloud); // already highlighted: nothing
    EXPECT_EQ(changes.count(), 0);
    model.setHighlighted(time); // the old and the new
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(model.getHighlighted(), time);
    model.setHighlighted(QModelIndex()); // clears every highlight
    EXPECT_FALSE(model.getHighlighted().isValid());

    // Drops the signals of the highlight changes. The final count of 2 is then one for opening the
    // video section and one for closing the general section, which starts open.
    changes.clear();
    model.switchExpanded(time); // an item: nothing
    EXPECT_EQ(changes.count(), 0);
    model.switchExpanded(video);
    EXPECT_TRUE(model.item(video).expanded());
    model.switchExpanded(general);
    EXPECT_FALSE(model.item(general).expanded());
    EXPECT_EQ(changes.count(), 2);

    // setSettingsItem copies only the name and the page; a section index is refused.
    SettingsItem value;
    value.setName(QStringLiteral("renamed"));
    value.setSettingsPageId(PageId::Service);
    value.setHighlighted(true);
    model.setSettingsItem(value, cloud);
    EXPECT_EQ(model.item(cloud).name(), QStringLiteral("renamed"));
    EXPECT_EQ(model.item(cloud).settingsPageId(), PageId::Service);
    // The highlight was cleared above and `value` carried one, so false here shows that the flag
    // was not copied.
    EXPECT_FALSE(model.item(cloud).highlighted());
    model.setSettingsItem(value, general);
    EXPECT_EQ(model.item(general).name(), QStringLiteral("devices.settings.general_settings"));

    // A section without children stays closed whatever it is told.
    SettingsSection empty;
    empty.setExpanded(true);
    EXPECT_FALSE(empty.expanded());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
