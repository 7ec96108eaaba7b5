// Every exported function: its argument checks, an unknown login identifier, routing to
// the backend of a login, the result record on every way out, a null result pointer.
#include "backend/TimeZoneIndex.h"
#include "integrator/LayerServices.h"
#include "support/ScriptedBackend.h"
#include "zsdk/zsdk.h"

#include <ctime>
#include <functional>
#include <gtest/gtest.h>

// These tests cover the integrator without a cloud client (the client has tests of its own
// under cloud/); the library installs one when it loads, so it is removed here.
static const bool kWithoutCloudClient = [] {
    // The call of the lambda runs while the globals are initialised, before main, so no test can
    // meet an installed cloud client.
    zsdk::setCloudClientFactory({});
    return true;
}();

namespace {

using zsdk::testing::BackendLog;
using zsdk::testing::LoginScript;
using zsdk::testing::ScopedBackend;

// These checks run with no LAN search manager installed, so that no search reaches the
// network; the search manager's own codes are tested in tests/zsdk/search.
const bool kWithoutSearchManager = [] {
    zsdk::setSearchManagerFactory({});
    return true;
}();

// Real codes are zero or positive, so -1 cannot be mistaken for one. The tests skip a form marked
// with it.
constexpr ZSDK_Error kNone = -1; // the function has no such form

// Calls one exported function with valid arguments (valid == true) or with a missing or
// invalid argument, and answers its bool (for functions that answer a reply or count:
// whether it reached no failure).
using Invoke = std::function<bool(ZSDK_LoginId id, ZSDK_Result* result, bool valid)>;

// One function with the code expected for each mix of good or bad arguments and known or unknown
// login. A function that takes no login identifier has the same code in both columns for valid
// arguments.
struct Row
{
    // Becomes part of the test's name, so it has to be unique in the table and may hold only
    // letters, digits and underscores.
    const char* name;
    Invoke invoke;
    ZSDK_Error validUnknownId;
    // Shows which check comes first: 5 means that the arguments are looked at before the login, 6
    // that the login is looked at before the arguments.
    ZSDK_Error invalidUnknownId;
    ZSDK_Error invalidKnownId;
    ZSDK_Error validKnownId; // the backend of the login was reached and gave this
};

// The two callbacks do nothing. What counts for the argument checks is that their pointers are not
// null.
void onPacket(int32_t, const ZSDK_MediaPacket*, void*) {}
void onScan(ZSDK_Search_ScanEvent, const ZSDK_Search_DeviceInfo*, void*) {}

ZSDK_DateTime dayAt(int day, int hour)
{
    ZSDK_DateTime t;
    t.year = 2021;
    t.month = 3;
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(hour);
    return t;
}

// Gives the address of the record for the valid form and null for the form with a missing
// argument, so that one lambda can serve both.
template <typename T> T* orNull(T& record, bool valid)
{
    return valid ? &record : nullptr;
}

// The person functions answer a reply and a count, not a bool: a call that failed leaves both zero,
// so anything else counts as an answer. The scripted backend counts 42 persons of every kind.
constexpr int32_t kScriptedPersonsCount = 42;

// Either field is enough, since a failed call has to leave both at zero.
bool answered(const ZSDK_STD_Reply& reply)
{
    return reply.errorCode != 0 || reply.detailedCode != 0;
}

const std::vector<Row>& rows()
{
    // The four numbers of a row stand in the order of the fields of Row. With 6, 5, 5, 3 an
    // unknown login gives 6, a missing argument gives 5 whatever the login, and a valid call
    // reaches the scripted backend, which answers 3. A 0 in the last column means that the call
    // succeeds.
    static const std::vector<Row> table = {
        {"init", [](ZSDK_LoginId, ZSDK_Result* r, bool) { return ZSDK_init(r); }, 9, kNone, kNone, {9}},
        {"cleanup",
         [](ZSDK_LoginId, ZSDK_Result* r, bool) {
             const bool ok = ZSDK_cleanup(r);
             // Opens the life cycle again, because expectCode calls the row a second time and
             // TearDown cleans up after it. The answer and the record are those of the cleanup, as
             // this init gets no record.
             ZSDK_init(nullptr);
             return ok;
         },
         0, kNone, kNone, 0},
        {"getTimeout",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             int32_t value = 0;
             // 4 is a kind of timeout the layer knows and 7 is not, so the invalid form fails on
             // the kind while the value pointer stays good.
             return ZSDK_getTimeout(valid ? 4 : 7, &value, r);
         },
         0, 5, 5, 0},
        {"setTimeout",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) { return ZSDK_setTimeout(valid ? 4 : -1, 3000, r); }, 0,
         5, 5, 0},
        {"login",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_LoginInfo info;
             info.connectString = "127.0.0.1:34567";
             // Has to be the protocol for which the fixture registers its scripted backend, or the
             // login would not reach it.
             info.protocol = 1;
             return ZSDK_login(orNull(info, valid), r);
         },
         0, 5, 5, 0},
        {"logout", [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_logout(id, r); }, 6, kNone, kNone,
         0},
        {"getDeviceInfo",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_DeviceInfo info;
             return ZSDK_getDeviceInfo(id, orNull(info, valid), r);
         },
         6, 5, 5, 0},
        {"getGeneralDeviceInfo",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_LoginInfo login;
             // A MAC address with no protocol needs the cloud, and the cloud switch is off in this
             // program. It is checked before the arguments, so all four columns hold 50, even
             // where the login record is missing.
             login.connectString = "00:1A:2B:3C:4D:5E";
             ZSDK_GeneralDeviceInfo info;
             return ZSDK_getGeneralDeviceInfo(orNull(login, valid), &info, r);
         },
         50, 50, 50, 50},
        {"getAddressMAC",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             std::string mac;
             return ZSDK_getAddressMAC(id, orNull(mac, valid), r);
         },
         6, 5, 5, 0},
        {"changePassword",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_LoginInfo login;
             // The login identifier travels inside the record here. Without the record there is no
             // identifier either, so both invalid columns hold 5.
             login.loginId = id;
             return ZSDK_changePassword(orNull(login, valid), "new", r);
         },
         6, 5, 5, 3},
        {"getLastFirmwareVersion",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_GeneralDeviceInfo device;
             ZSDK_FirmwareVersionInfo info;
             return ZSDK_getLastFirmwareVersion(orNull(device, valid), &info, r);
         },
         3, 5, 5, 3},
        {"rebootDevice", [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_rebootDevice(id, r); }, 6,
         kNone, kNone, 3},
        {"resetDevice", [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_resetDevice(id, r); }, 6,
         kNone, kNone, 3},
        {"PTZControl",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_PTZControlInfo control;
             return ZSDK_PTZControl(id, orNull(control, valid), r);
         },
         6, 5, 5, 3},
        {"search_startScan",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_Search_ScanInfo info;
             // The invalid form keeps the record and leaves out the callback, so this checks a
             // field and not the record's pointer.
             info.callback = valid ? onScan : nullptr;
             return ZSDK_search_startScan(&info, r);
         },
         3, 5, 5, 3},
        {"search_stopScan", [](ZSDK_LoginId, ZSDK_Result* r, bool) { return ZSDK_search_stopScan(r); }, 0,
         kNone, kNone, 0},
        {"search_startScanByMAC",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_Search_ScanByMacInfo info;
             // The address is well formed, and still all four columns hold 41: the cloud switch is
             // checked first, before the record is looked at.
             info.mac = "00:1A:2B:3C:4D:5E";
             return ZSDK_search_startScanByMAC(orNull(info, valid), r);
         },
         41, 41, 41, 41},
        {"search_setNetworkConfig",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_Search_DeviceAuth auth;
             ZSDK_Search_NetworkConfig config;
             // The invalid form drops only the network configuration. The authentication record is
             // given in both forms.
             return ZSDK_search_setNetworkConfig(&auth, orNull(config, valid), r);
         },
         3, 5, 5, 3},
        {"search_enableDHCP",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_Search_DeviceAuth auth;
             return ZSDK_search_enableDHCP(orNull(auth, valid), r);
         },
         3, 5, 5, 3},
        {"search_reboot",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_Search_DeviceAuth auth;
             return ZSDK_search_reboot(orNull(auth, valid), r);
         },
         3, 5, 5, 3},
        {"liveVideoPlay",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_LivePlayInfo info;
             // As with the scan, a record without a callback counts as an invalid argument,
             // because the packets would have nowhere to go.
             info.packetCallback = valid ? onPacket : nullptr;
             return ZSDK_liveVideoPlay(id, &info, r);
         },
         6, 5, 5, 3},
        {"liveVideoStop",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_liveVideoStop(id, 12345, r); }, 6, kNone,
         kNone, 7},
        {"getArchiveAvailable",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             bool available = false;
             return ZSDK_getArchiveAvailable(id, orNull(available, valid), r);
         },
         6, 5, 5, 3},
        {"archiveSearch",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_ArchiveSearchInfo info;
             info.begin = dayAt(21, 0);
             // The valid search stays within one day, from hour 0 to hour 23 of the 21st. The
             // invalid one ends at hour 1 of the 22nd, and crossing midnight is enough for it to
             // be refused with 5.
             info.end = valid ? dayAt(21, 23) : dayAt(22, 1);
             return ZSDK_archiveSearch(id, &info, r);
         },
         6, 5, 5, 3},
        {"archiveVideoPlay",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_ArchivePlayInfo info;
             // The callback is set in both forms, so in the invalid form the missing record is the
             // only error.
             info.packetCallback = onPacket;
             return ZSDK_archiveVideoPlay(id, orNull(info, valid), r);
         },
         6, 5, 5, 3},
        {"archiveVideoPlayControl",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_ArchivePlayControl control;
             // Command 0 is not a valid command and is refused before the login is looked up. The
             // play number 12345 was never handed out, so the valid form gets as far as a known
             // login and then ends with 7.
             control.command = valid ? ZSDK_PLAY_PAUSE : 0;
             return ZSDK_archiveVideoPlayControl(id, 12345, &control, r);
         },
         6, 5, 5, 7},
        {"archiveVideoStop",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_archiveVideoStop(id, 12345, r); }, 6, kNone,
         kNone, 7},
        {"archiveVideoStartExport",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_ArchiveExportInfo info;
             return ZSDK_archiveVideoStartExport(id, orNull(info, valid), r);
         },
         6, 5, 5, 3},
        {"archiveVideoStopExport",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_archiveVideoStopExport(id, 12345, r); }, 6,
         kNone, kNone, 7},
        {"GetTimeAndTimeSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_TimeSettings settings;
             return ZSDK_GetTimeAndTimeSettings(id, orNull(settings, valid), r);
         },
         6, 5, 5, 3},
        {"SetTimeAndTimeSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_TimeSettings settings;
             return ZSDK_SetTimeAndTimeSettings(id, orNull(settings, valid), r);
         },
         6, 5, 5, 3},
        {"getDeviceIpInfo",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_DeviceIpInfo info;
             return ZSDK_getDeviceIpInfo(id, orNull(info, valid), r);
         },
         6, 5, 5, 3},
        {"setDeviceIpInfo",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_DeviceIpInfo info;
             return ZSDK_setDeviceIpInfo(id, orNull(info, valid), r);
         },
         6, 5, 5, 3},
        {"getDhcpState",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             bool enabled = false;
             return ZSDK_getDhcpState(id, orNull(enabled, valid), r);
         },
         6, 5, 5, 3},
        {"setDhcpState", [](ZSDK_LoginId id, ZSDK_Result* r, bool) { return ZSDK_setDhcpState(id, true, r); },
         6, kNone, kNone, 3},
        {"getChannelsInfo",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             std::vector<std::string> names;
             return ZSDK_getChannelsInfo(id, orNull(names, valid), r);
         },
         6, 5, 5, 3},
        {"setChannelsInfo",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             // The list has an entry in both forms; the invalid form passes no list at all, which
             // is not the same as an empty one.
             std::vector<std::string> names{"a"};
             return ZSDK_setChannelsInfo(id, orNull(names, valid), r);
         },
         6, 5, 5, 3},
        {"getWIFIsettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_WIFIsettings settings;
             return ZSDK_getWIFIsettings(id, orNull(settings, valid), r);
         },
         6, 5, 5, 3},
        {"setWIFIsettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_WIFIsettings settings;
             return ZSDK_setWIFIsettings(id, orNull(settings, valid), r);
         },
         6, 5, 5, 3},
        {"wifiScan",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_WifiScanResult scan;
             return ZSDK_wifiScan(id, orNull(scan, valid), r);
         },
         6, 5, 5, 3},
        {"getDigitalChannelSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_DigitalChannelList list;
             return ZSDK_getDigitalChannelSettings(id, orNull(list, valid), r);
         },
         6, 5, 5, 3},
        {"setDigitalChannelSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_DigitalChannelList list;
             return ZSDK_setDigitalChannelSettings(id, orNull(list, valid), r);
         },
         6, 5, 5, 3},
        {"digitChannelConfig_SearchDevice",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_DigitalChannelDecorderConfig found;
             return ZSDK_digitChannelConfig_SearchDevice(id, orNull(found, valid), r);
         },
         6, 5, 5, 3},
        {"getRecordSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             // This pair of functions looks at the login first, so an unknown login gives 6 even
             // when the settings are missing. With a known login the missing settings have a code
             // of their own, 79, instead of the general 5.
             ZSDK_RecordSettingsMap settings;
             return ZSDK_getRecordSettings(id, orNull(settings, valid), r);
         },
         6, 6, 79, 3},
        {"setRecordSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_RecordSettingsMap settings;
             return ZSDK_setRecordSettings(id, orNull(settings, valid), r);
         },
         6, 6, 79, 3},
        {"getOperatingModeSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             // The same order of checks as for the record settings, with 80 as the code for
             // missing settings.
             ZSDK_OperatingModeSettings settings;
             return ZSDK_getOperatingModeSettings(id, orNull(settings, valid), r);
         },
         6, 6, 80, 3},
        {"setOperatingModeSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_OperatingModeSettings settings;
             return ZSDK_setOperatingModeSettings(id, orNull(settings, valid), r);
         },
         6, 6, 80, 3},
        {"getVideoMotionSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             // Again the login comes first. An empty list is a valid argument here, while a
             // missing one gives 81.
             std::vector<ZSDK_VideoMotionSettings> settings;
             return ZSDK_getVideoMotionSettings(id, orNull(settings, valid), r);
         },
         6, 6, 81, 3},
        {"setVideoMotionSettings",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             std::vector<ZSDK_VideoMotionSettings> settings;
             return ZSDK_setVideoMotionSettings(id, orNull(settings, valid), r);
         },
         6, 6, 81, 3},
        {"getStorageInfo",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_StorageList storage;
             return ZSDK_getStorageInfo(id, orNull(storage, valid), r);
         },
         6, 5, 5, 3},
        {"formatStorage",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_StorageList storage(1);
             return ZSDK_formatStorage(id, orNull(storage, valid), 0, r);
         },
         6, 5, 5, 3},
        // The scripted backend uploads nothing: it says so before the package is unpacked (a family that
        // uploads answers 51 for the missing package; the dropped-connection table checks both).
        {"firmwareStartUpgrade",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_FirmwareUpgradeInfo info;
             info.workFolder = "/nonexistent";
             // The invalid form passes an empty file name and not a null pointer. The valid name
             // points to a file that does not exist, which does no harm because the package is not
             // opened on this path.
             info.firmwareFile = valid ? "/nonexistent/package.bin" : "";
             return ZSDK_firmwareStartUpgrade(id, &info, r);
         },
         6, 5, 5, 3},
        {"firmwareStartUpgradeWithoutWorkFolder",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_FirmwareUpgradeInfo info;
             // The counterpart of the row above: now the file name is given and the work folder is
             // empty, so each field is shown to be checked by itself.
             info.workFolder = valid ? "/nonexistent" : "";
             info.firmwareFile = "/nonexistent/package.bin";
             return ZSDK_firmwareStartUpgrade(id, &info, r);
         },
         6, 5, 5, 3},
        {"upgradeFirmware",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_LoginInfo login;
             // The older form of the upgrade takes the paths as separate arguments. It gets the
             // same three checks: an empty file name, an empty work folder and a null work folder.
             return ZSDK_upgradeFirmware(id, &login, "/nonexistent", valid ? "/nonexistent/package.bin" : "",
                                         r);
         },
         6, 5, 5, 3},
        {"upgradeFirmwareWithEmptyWorkFolder",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_LoginInfo login;
             return ZSDK_upgradeFirmware(id, &login, valid ? "/nonexistent" : "", "/nonexistent/package.bin",
                                         r);
         },
         6, 5, 5, 3},
        {"upgradeFirmwareWithoutWorkFolder",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_LoginInfo login;
             // A null pointer where the row above passes an empty text. Both have to end in 5, so
             // the pointer must be checked before it is read.
             return ZSDK_upgradeFirmware(id, &login, valid ? "/nonexistent" : nullptr,
                                         "/nonexistent/package.bin", r);
         },
         6, 5, 5, 3},
        {"firmwareStopUpgrade",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_FirmwareUpgradeInfo info;
             return ZSDK_firmwareStopUpgrade(id, orNull(info, valid), r);
         },
         6, 5, 5, 3},
        {"cloud_login",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             // The key, the user name and the password are filled in, so the checks for empty
             // fields let the request pass and the missing cloud client decides the code, 3.
             ZSDK_CloudLoginInfo request{"0123456789abcdef0123456789abcdef", "user@example.org", "pw",
                                         "2.0.0", false};
             ZSDK_CloudUserInfo user;
             return ZSDK_cloud_login(orNull(request, valid), &user, r);
         },
         3, 5, 5, 3},
        {"cloud_getUserDeviceList",
         [](ZSDK_LoginId, ZSDK_Result* r, bool valid) {
             ZSDK_CloudUserDeviceList list;
             // The second field must not be empty, or the valid form would be refused as a bad
             // argument before the missing client is noticed.
             ZSDK_CloudUserInfo folder{"user", "17"};
             return ZSDK_cloud_getUserDeviceList(&list, orNull(folder, valid), r);
         },
         3, 5, 5, 3},
        {"cloud_logout", [](ZSDK_LoginId, ZSDK_Result* r, bool) { return ZSDK_cloud_logout(r); }, 3, kNone, kNone,
         3},
        {"STD_getPersonsCount",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) {
             // A failed call gives 0, so the number of the scripted backend is what tells success
             // from failure here.
             return ZSDK_STD_getPersonsCount(id, r, ZSDK_STD_PERSON_WHITE_LIST) == kScriptedPersonsCount;
         },
         6, kNone, kNone, 0},
        {"STD_getPersons",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_STD_Person persons[4];
             // Starts at a value that no call should leave behind, so a count of 4 must have been
             // written by the call. The invalid form passes no count pointer at all.
             int32_t count = -1;
             const ZSDK_STD_Reply reply = ZSDK_STD_getPersons(id, r, persons, valid ? &count : nullptr,
                                                              ZSDK_STD_PERSON_WHITE_LIST, 0, 4, 0);
             // The scripted device lists twenty persons: the page holds the caller's four.
             return answered(reply) || (valid && count == 4 && persons[3].id == "p3");
         },
         6, 5, 5, 0},
        {"STD_getPersonDetails",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_STD_Person person;
             // A failed call has to clear the record, so an id that is still filled in afterwards
             // counts as an answer. If the old text were left in place, the row would report
             // success beside an error code and expectCode would notice.
             person.id = "stale";
             const ZSDK_STD_Reply reply =
                 ZSDK_STD_getPersonDetails(id, r, orNull(person, valid), ZSDK_STD_PERSON_VIP, "p1", 1);
             // The test of valid is needed because the invalid form passes no record: person then
             // keeps its old id, which would look like an answer.
             return answered(reply) || (valid && !person.id.empty());
         },
         6, 5, 5, 3},
        {"STD_addPerson",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) {
             // The person is passed by value or reference and cannot be missing, so there is no
             // invalid form. An empty person is not refused by the layer itself; the call reaches
             // the backend and gets 3.
             return answered(ZSDK_STD_addPerson(id, r, ZSDK_STD_Person{}, "text"));
         },
         6, kNone, kNone, 3},
        {"STD_editPerson",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) {
             return answered(ZSDK_STD_editPerson(id, r, ZSDK_STD_Person{}, "text"));
         },
         6, kNone, kNone, 3},
        {"STD_deletePerson",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool) {
             return answered(ZSDK_STD_deletePerson(id, r, ZSDK_STD_Person{}));
         },
         6, kNone, kNone, 3},
        {"STD_deletePersons",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_STD_Person persons[2];
             // The invalid form passes a null array with a length of 2, so the array pointer is
             // what the layer has to check.
             return answered(
                 ZSDK_STD_deletePersons(id, r, ZSDK_STD_PERSON_WHITE_LIST, valid ? persons : nullptr, 2));
         },
         6, 5, 5, 3},
        {"STD_requestAttendance",
         [](ZSDK_LoginId id, ZSDK_Result* r, bool valid) {
             ZSDK_STD_AttendanceRecord records[3];
             // A failed call has to set the count to 0. If it left the -1 in place, the last line
             // would take it for an answer that contradicts the error code.
             int32_t count = -1;
             const ZSDK_STD_Reply reply =
                 ZSDK_STD_requestAttendance(id, r, valid ? records : nullptr, &count,
                                            ZSDK_STD_PERSON_WHITE_LIST, 0, 3, dayAt(1, 0), dayAt(1, 23));
             return answered(reply) || count != 0;
         },
         6, 5, 5, 3},
    };
    return table;
}

// Runs each row against a fresh life cycle with two identifiers: one logged out and one still
// logged in. The scripted backend is a member, so it is registered before SetUp opens the layer
// and removed after TearDown has closed it.
class ExportedFunctions : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        // Opens the life cycle before any row runs, so the init row is a second init and expects
        // 9.
        ASSERT_TRUE(ZSDK_init(nullptr));
        // A stale identifier: valid once, logged out now, never issued again.
        staleId_ = loginOnce();
        ASSERT_TRUE(ZSDK_logout(staleId_, nullptr));
        // The second login comes after the logout, so the test would notice if the layer gave the
        // old identifier to the new login: the stale one would then be accepted.
        knownId_ = loginOnce();
    }

    void TearDown() override { ZSDK_cleanup(nullptr); }

    // Logs in through the scripted backend and answers the identifier the layer wrote into the
    // record. EXPECT is used because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    ZSDK_LoginId loginOnce()
    {
        ZSDK_LoginInfo info;
        info.connectString = "127.0.0.1:34567";
        info.protocol = 1;
        EXPECT_TRUE(ZSDK_login(&info, nullptr));
        return info.loginId;
    }

    // Runs the form, checks the result record it wrote over a filled-in one, and runs it
    // once more without a result record.
    void expectCode(ZSDK_LoginId id, bool valid, ZSDK_Error expected)
    {
        // Filled with values the layer has to overwrite: a call that forgot to write its result
        // would leave 99 behind and fail the checks on the code and the flag.
        ZSDK_Result result{99, 99, 7};
        bool answer = false;
        ASSERT_NO_THROW(answer = GetParam().invoke(id, &result, valid));
        EXPECT_EQ(result.code, expected) << (valid ? "valid" : "invalid");
        EXPECT_EQ(result.flag, 0);
        // Ties the two ways of reporting together: the function answers true exactly when the code
        // is ZSDK_OK.
        EXPECT_EQ(answer, result.code == ZSDK_OK) << "the answer agrees with the code " << result.code;
        // The vendor code is required to be 0 only after a failure; for a success nothing is said
        // about it.
        if (result.code != ZSDK_OK) {
            EXPECT_EQ(result.vendorCode, 0);
        }
        // Checks only that a null record is accepted without an exception. The code may differ
        // from the first run, as that run can have changed the state: a logout, for example, now
        // meets an identifier that is already logged out.
        ASSERT_NO_THROW(GetParam().invoke(id, nullptr, valid));
    }

    ZSDK_LoginId staleId_ = nullptr;
    ZSDK_LoginId knownId_ = nullptr;
    BackendLog log_;
    // Declared after log_, which it is given, so that the log exists before the backend does and
    // outlives it. The 1 is the protocol that loginOnce asks for.
    ScopedBackend backend_{1, LoginScript{}, log_};
};

TEST_P(ExportedFunctions, ValidArgumentsWithUnknownLogin)
{
    expectCode(staleId_, true, GetParam().validUnknownId);
    // A null identifier is treated just like one that has been logged out.
    expectCode(nullptr, true, GetParam().validUnknownId);
}

TEST_P(ExportedFunctions, InvalidArgumentsWithUnknownLogin)
{
    if (GetParam().invalidUnknownId == kNone) {
        // GTEST_SKIP leaves the test, so expectCode is not reached with the -1 placeholder as its
        // expected code.
        GTEST_SKIP() << "no argument to get wrong";
    }
    expectCode(staleId_, false, GetParam().invalidUnknownId);
}

TEST_P(ExportedFunctions, InvalidArgumentsWithKnownLogin)
{
    if (GetParam().invalidKnownId == kNone) {
        GTEST_SKIP() << "no argument to get wrong";
    }
    // Together with the test before it this shows the order of the checks: where both give 5 the
    // login does not matter, and where they give 6 and 79 the login is checked first.
    expectCode(knownId_, false, GetParam().invalidKnownId);
}

TEST_P(ExportedFunctions, ValidArgumentsReachTheBackendOfTheLogin)
{
    expectCode(knownId_, true, GetParam().validKnownId);
}

// Makes one test of each kind for each row. The last argument names a test after its row, so a
// failure shows the function and not an index.
INSTANTIATE_TEST_SUITE_P(AllWithResultRecord, ExportedFunctions, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

// The four functions without a result record (the table above holds the other 64, and the firmware
// upgrades without a work folder as rows of their own).
class FunctionsWithoutResult : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(ZSDK_init(nullptr)); }
    void TearDown() override { ZSDK_cleanup(nullptr); }

    BackendLog log_;
    ScopedBackend backend_{1, LoginScript{}, log_};
};

TEST_F(FunctionsWithoutResult, VersionIsAvailableOutsideALifeCycle)
{
    EXPECT_EQ(ZSDK_getVersion(), "ZSDK 0.0.1");
    // Leaves the life cycle early, so the cleanup in TearDown runs on a layer that is already
    // closed. Its answer is ignored for that reason.
    ZSDK_cleanup(nullptr);
    EXPECT_EQ(ZSDK_getVersion(), "ZSDK 0.0.1");
}

TEST_F(FunctionsWithoutResult, InitCloudAnswersTrueForAnyText)
{
    // The answer does not tell whether the text matched, and a null pointer is accepted as well.
    // None of these texts may switch the cloud on, since rows of the table rely on its being off.
    EXPECT_TRUE(ZSDK_InitCloud("not the access text"));
    EXPECT_TRUE(ZSDK_InitCloud(nullptr));
    EXPECT_TRUE(ZSDK_InitCloud(""));
}

TEST_F(FunctionsWithoutResult, SupportedAndSystemTimeAnswerFalseForAnUnknownLogin)
{
    ZSDK_SystemTimeInfo info;
    // Set to a value of its own, so that the last check can see that the call leaves this flag
    // alone.
    info.ntp = 1;
    EXPECT_FALSE(ZSDK_getSupported(nullptr, ZSDK_FEATURE_LIVE_VIDEO));
    EXPECT_FALSE(ZSDK_GetSystemtimeAndTimezone(nullptr, &info));

    ZSDK_LoginInfo login;
    login.connectString = "127.0.0.1";
    login.protocol = 1;
    ASSERT_TRUE(ZSDK_login(&login, nullptr));
    EXPECT_TRUE(ZSDK_getSupported(login.loginId, ZSDK_FEATURE_LIVE_VIDEO));
    EXPECT_FALSE(ZSDK_getSupported(login.loginId, ZSDK_FEATURE_WIFI));
    // The login is known this time, so the false answer comes from the missing record.
    EXPECT_FALSE(ZSDK_GetSystemtimeAndTimezone(login.loginId, nullptr));

    // The PC's own local time, read between two readings of this clock, and the application's zone.
    zsdk::setTimeZoneIndexProvider([] { return 17; });
    const std::time_t before = std::time(nullptr);
    // The answer is kept and asserted only after the provider has been reset. An ASSERT that
    // failed here would leave the test with the provider still installed for the tests that
    // follow.
    const bool answered = ZSDK_GetSystemtimeAndTimezone(login.loginId, &info);
    const std::time_t after = std::time(nullptr);
    zsdk::setTimeZoneIndexProvider({});
    ASSERT_TRUE(answered);
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2021 becomes year 121 and month
    // 2.
    local.tm_year = info.deviceTime.year - 1900;
    local.tm_mon = info.deviceTime.month - 1;
    local.tm_mday = info.deviceTime.day;
    local.tm_hour = info.deviceTime.hour;
    local.tm_min = info.deviceTime.minute;
    local.tm_sec = info.deviceTime.second;
    // Lets mktime find out by itself whether daylight saving time applies; a fixed 0 could shift
    // the result by an hour in summer.
    local.tm_isdst = -1;
    const std::time_t reported = std::mktime(&local);
    // The layer read its clock between the two readings of the test, so its time has to lie
    // between them, with equality allowed because all three are whole seconds.
    EXPECT_GE(reported, before);
    EXPECT_LE(reported, after);
    EXPECT_EQ(info.timeZone, 17);
    EXPECT_EQ(info.ntp, 1) << "the flags stay as given";
}

TEST(PersonFunctions, UnknownLoginGivesZeroReplyAndCountZero)
{
    ZSDK_STD_Person persons[2];
    persons[0].id = "kept?";
    // Starts at 7 so that the 0 expected below must have been written by the failed call. The
    // caller may then loop over count without looking at the code first.
    int32_t count = 7;
    ZSDK_Result result;
    const ZSDK_STD_Reply reply =
        ZSDK_STD_getPersons(nullptr, &result, persons, &count, ZSDK_STD_PERSON_WHITE_LIST, 0, 2, 0);
    EXPECT_EQ(result.code, ZSDK_ERR_NOT_LOGGED_IN);
    EXPECT_EQ(reply.errorCode, 0);
    EXPECT_EQ(reply.detailedCode, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ZSDK_STD_getPersonsCount(nullptr, &result, ZSDK_STD_PERSON_WHITE_LIST), 0);

    ZSDK_STD_Person details;
    // Old contents that the failed call has to clear, so that a caller who reuses a record does
    // not take the previous person for the new one.
    details.id = "stale";
    details.PersonInfo.PersonName = "stale";
    ZSDK_STD_getPersonDetails(nullptr, &result, &details, ZSDK_STD_PERSON_VIP, "x", 0);
    EXPECT_TRUE(details.id.empty());
    EXPECT_TRUE(details.PersonInfo.PersonName.empty());
}

TEST_F(FunctionsWithoutResult, PersonListIsCutToTheCallersCapacity)
{
    ZSDK_LoginInfo login;
    login.connectString = "127.0.0.1";
    login.protocol = 1;
    ASSERT_TRUE(ZSDK_login(&login, nullptr));
    ZSDK_STD_Person persons[5];
    int32_t count = 0;
    ZSDK_Result result;
    // Asks for 5 persons while the scripted device returns 20. The layer must stop at the caller's
    // capacity, or it would write past the end of the array.
    ZSDK_STD_getPersons(login.loginId, &result, persons, &count, ZSDK_STD_PERSON_VIP, 0, 5, 0);
    EXPECT_EQ(result.code, ZSDK_OK);
    EXPECT_EQ(count, 5) << "the device returned 20";
    // The last slot holds the fifth person, counted from p0, so the list is cut at its end and the
    // first persons are kept.
    EXPECT_EQ(persons[4].id, "p4");
    EXPECT_EQ(persons[4].PersonType, ZSDK_STD_PERSON_VIP);
    // The count comes from the backend's own counter and is not the length of a list: 42, against
    // 20 persons returned and 5 copied.
    EXPECT_EQ(ZSDK_STD_getPersonsCount(login.loginId, &result, ZSDK_STD_PERSON_VIP), 42);
}

} // namespace
