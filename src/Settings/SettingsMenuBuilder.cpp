/*
 * Turns what a device supports into its settings menu. DeviceFeatures::ask queries the device
 * layer once and keeps the answers in a plain value; buildSettingsMenu then works from that value
 * alone, without a login. It fills sections in display order, since the order of appendChild calls
 * fixes the rows the view shows. Nodes are made with make_shared because appendChild takes the
 * parent reference from the shared owner.
 */
#include "SettingsMenuBuilder.h"

#include "Dialog.h"

#include <QtGlobal>
#include <zsdk/lifecycle.h>
#include <zsdk/play.h>

DeviceFeatures DeviceFeatures::ask(ZSDK_LoginId login, int deviceType)
{
    DeviceFeatures features;
    features.deviceType = deviceType;
    // Has to list every feature that buildSettingsMenu tests: has() answers false for one that was
    // not asked, so its entry would be absent on all devices.
    static constexpr int asked[] = {ZSDK_FEATURE_LIVE_VIDEO,
                                    ZSDK_FEATURE_NETWORK,
                                    ZSDK_FEATURE_FIRMWARE_UPGRADE,
                                    ZSDK_FEATURE_WIFI,
                                    ZSDK_FEATURE_CHANGE_PASSWORD,
                                    ZSDK_FEATURE_RESTART,
                                    ZSDK_FEATURE_FACTORY_RESET,
                                    ZSDK_FEATURE_PERSON_DATABASE,
                                    ZSDK_FEATURE_TIME,
                                    ZSDK_FEATURE_DIGITAL_CHANNELS,
                                    ZSDK_FEATURE_RECORD_SETTINGS,
                                    ZSDK_FEATURE_OPERATING_MODE,
                                    ZSDK_FEATURE_MOTION_ALARMS};
    // Without a login only the device type is filled in. The menu built from that has two
    // sections: general settings with the cloud item, and video settings with the camera names.
    if (!login)
        return features;
    for (int feature : asked)
        if (ZSDK_getSupported(login, feature))
            features.supported.insert(feature);
    // Starts as false, so a call that leaves the flag untouched counts as no archive.
    bool archive = false;
    ZSDK_Result result{};
    ZSDK_getArchiveAvailable(login, &archive, &result); // only the flag counts
    features.archive = archive;
    return features;
}

namespace {

using Pointer = SettingsMenuItem::Pointer;

// The page id is stored in eight signed bits by the setter, so PageId values must stay within -128
// to 127; 200 would read back as -56.
Pointer makeItem(const QString& name, PageId::Enum page)
{
    auto item = std::make_shared<SettingsItem>();
    item->setName(name);
    item->setSettingsPageId(page);
    return item;
}

std::shared_ptr<SettingsSection> makeSection(const QString& name)
{
    auto section = std::make_shared<SettingsSection>();
    section->setName(name);
    return section;
}

// Names the menu keeps as already translated texts; the others stay text ids.
QString translated(const char* id)
{
    // The lookup happens at the time of the call, so these names keep the language that was active
    // when the menu was built.
    return qtTrId(id);
}

} // namespace

std::shared_ptr<SettingsRoot> buildSettingsMenu(const DeviceFeatures& f, bool showLiveView)
{
    auto root = std::make_shared<SettingsRoot>();

    auto general = makeSection(QStringLiteral("devices.settings.general_settings"));
    // Kept in a variable and copied into the section, not moved, because the highlight at the end
    // may need it.
    Pointer cloudItem =
        makeItem(QStringLiteral("devices.settings.cloud_information"), PageId::CloudInformation);
    general->appendChild(cloudItem);
    if (f.has(ZSDK_FEATURE_TIME))
        general->appendChild(
            makeItem(QStringLiteral("devices.settings.timezone.time_settings"), PageId::TIME_SETTINGS));
    // Needs both the feature and device type 1; the feature alone does not show the page.
    if (f.has(ZSDK_FEATURE_OPERATING_MODE) && f.deviceType == 1)
        general->appendChild(
            makeItem(QStringLiteral("devices.settings.operating_mode"), PageId::OperatingMode));
    // Stays empty when the device has no live video, which the highlight step below uses as its
    // test.
    Pointer videoItem;
    if (f.has(ZSDK_FEATURE_LIVE_VIDEO)) {
        videoItem = makeItem(QStringLiteral("devices.settings.general_settings.play_video"), PageId::Video);
        general->appendChild(videoItem);
    }
    root->appendChild(general);

    if (f.archive) {
        auto storage = makeSection(translated("devices.settings.storage"));
        storage->appendChild(
            makeItem(translated("devices.settings.storage.storage_management"), PageId::StorageManagement));
        // Nested in the archive test: a device with record settings but no archive gets neither
        // the section nor this item.
        if (f.has(ZSDK_FEATURE_RECORD_SETTINGS))
            storage->appendChild(makeItem(translated("devices.settings.recording"), PageId::RecordSettings));
        root->appendChild(storage);
    }

    // Tests both features first so that the section is not added without items; each item then
    // repeats its own test.
    if (f.has(ZSDK_FEATURE_CHANGE_PASSWORD) || f.has(ZSDK_FEATURE_PERSON_DATABASE)) {
        auto users = makeSection(QStringLiteral("devices.settings.users"));
        if (f.has(ZSDK_FEATURE_CHANGE_PASSWORD))
            users->appendChild(
                makeItem(QStringLiteral("common.buttons.change_password"), PageId::ChangePassword));
        if (f.has(ZSDK_FEATURE_PERSON_DATABASE))
            users->appendChild(
                makeItem(QStringLiteral("devices.settings.std.database"), PageId::USER_DATABASE));
        root->appendChild(users);
    }

    if (f.has(ZSDK_FEATURE_NETWORK)) {
        auto network = makeSection(translated("devices.settings.networking.network_settings"));
        network->appendChild(
            makeItem(translated("devices.settings.networking.network_settings"), PageId::NetworkSettings));
        // Wi-Fi depends on the network feature too, as its item lives in that section.
        if (f.has(ZSDK_FEATURE_WIFI))
            network->appendChild(
                makeItem(translated("devices.settings.networking.wifi_settings"), PageId::WIFI_SETTINGS));
        root->appendChild(network);
    }

    // Added without a condition, since the camera names item is there for every device.
    auto video = makeSection(translated("devices.settings.video_settings"));
    video->appendChild(
        makeItem(translated("devices.settings.video_settings.camera_names"), PageId::VideoOverlay));
    if (f.has(ZSDK_FEATURE_DIGITAL_CHANNELS))
        video->appendChild(makeItem(translated("devices.settings.video_settings.digital_channels"),
                                    PageId::DIGITAL_CHANNEL));
    root->appendChild(video);

    if (f.has(ZSDK_FEATURE_MOTION_ALARMS)) {
        auto alarms = makeSection(translated("devices.settings.alarms"));
        alarms->appendChild(
            makeItem(translated("devices.settings.alarms.motion_detection"), PageId::AlarmMotion));
        root->appendChild(alarms);
    }

    auto maintenance = makeSection(QStringLiteral("devices.settings.maintenance"));
    if (f.has(ZSDK_FEATURE_FACTORY_RESET) || f.has(ZSDK_FEATURE_RESTART))
        maintenance->appendChild(
            makeItem(QStringLiteral("devices.settings.maintenance.service"), PageId::Service));
    if (f.has(ZSDK_FEATURE_FIRMWARE_UPGRADE))
        maintenance->appendChild(
            makeItem(QStringLiteral("devices.settings.maintenance.firmware_upgrade"), PageId::Maintenance));
    // Both items are optional, so the section is attached only once it has a child. A device that
    // can only restart gets one item, the service page.
    if (maintenance->getChildCount() > 0)
        root->appendChild(maintenance);

    // At most one item starts highlighted. With live video it is the video item if showLiveView is
    // true, otherwise the cloud item; without live video nothing is highlighted, whatever
    // showLiveView says.
    if (videoItem)
        (showLiveView ? videoItem : cloudItem)->setHighlighted(true);
    // Has to come after the children are appended, because setExpanded stores false on a node that
    // has none.
    general->setExpanded(true);
    return root;
}
