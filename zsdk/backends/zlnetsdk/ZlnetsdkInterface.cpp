/*
 * Drives a protocol-6 recorder through the ZLNET library. Loading the code registers a backend
 * factory and the library's init and cleanup under number 6. login() must come first: it opens
 * session_ and fills cachedDeviceInfo_, whose channel counts bound the later loops. The setters
 * for recording, motion, names, addresses and DHCP read the device's record, change their own
 * fields and send it back, so the other fields return as read. Live video runs through one
 * LiveFlow shared by the backends, because the library reports frames to a static callback that
 * has a key but no object.
 */
#include "zlnetsdk/ZlnetsdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/FamilyWaits.h"
#include "common/LiveFlow.h"
#include "common/ResetLock.h"
#include "common/VendorTables.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "playback/LivePlayInfo.h"
#include "zlnetsdk/ZlnetsdkRecords.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace records = zsdk::backends::zlnetsdk;

namespace {

// The row is looked up on the first call and kept for the life of the process. The table must hold
// a row for 6, since the lookup's result is dereferenced at once.
const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(6);
    return row;
}

// Lets callers pass a null result when they need just the return value, as deviceOffers() does.
void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

// Signed view of the library's error number. A code with its top bit set turns negative here, so a
// library constant has to get the same cast before the two are compared, as queryDisks() does.
int32_t lastError()
{
    return static_cast<int32_t>(ZLNET_GetLastError());
}

// The device's time to restart after a reboot, and to settle after a factory reset.
constexpr std::chrono::seconds kRebootWait{60};
constexpr std::chrono::seconds kResetWait{5};
constexpr int32_t kSystemInfoType = 7;
// Size of the buffer for the second query in getRecordSettings(); the first query passes no
// buffer.
constexpr int32_t kSystemInfoSize = 1024;
constexpr int32_t kSystemInfoWaitMs = 1000;

// One password change at a time.
std::mutex& passwordLock()
{
    static std::mutex lock;
    return lock;
}

// No interface of the network record is in use (the layer has no name for this code).
constexpr auto kNoInterfaceInUse = static_cast<ZSDK_Error>(25);

std::string addressText(const ZSDK_IPv4& address)
{
    if (address.octets[0] == 0)
        return {};
    return std::to_string(address.octets[0]) + "." + std::to_string(address.octets[1]) + "." +
           std::to_string(address.octets[2]) + "." + std::to_string(address.octets[3]);
}

// The reverse of addressText(): takes the text out of a fixed field and parses it into octets. The
// size travels separately because the array's length is lost once it is passed as a pointer.
ZSDK_IPv4 addressOf(const char* field, std::size_t size)
{
    ZSDK_IPv4 address;
    std::string text = zsdk::backends::fixedText(field, size);
    zsdk::parseIpv4(text, address.octets);
    return address;
}

// The first interface in use; null when none is.
ZLNET_Interface* interfaceInUse(ZLNET_NetConfig& config)
{
    // The pointer returned leads into the caller's record, not to a copy. setDhcpState() relies on
    // this: it changes the flags through it and then writes the whole record back. It is valid as
    // long as that record lives.
    for (ZLNET_Interface& entry : config.interfaces) {
        if (entry.flags & ZLNET_IF_IN_USE)
            return &entry;
    }
    return nullptr;
}

// Play types of the live start.
constexpr int32_t kMainStream = 2;
constexpr int32_t kSubStream = 3;

// The library's live calls in the shape of the common live flow.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t, int32_t* vendorPlay) {
        // Kind 0 asks for the main stream; any other value gets the sub stream.
        const int32_t type = request.streamKind == 0 ? kMainStream : kSubStream;
        *vendorPlay = ZLNET_RealPlay(static_cast<int32_t>(session), request.channel, 0, type);
        zsdk::traceLine("zlnetsdk live play type " + std::to_string(type) + " handle " +
                        std::to_string(*vendorPlay));
        // A play handle of 0 means the start failed; any other value, a negative one included, is
        // a running play.
        return *vendorPlay != 0;
    },
    [](uintptr_t, int32_t vendorPlay, uintptr_t key) {
        // The key is handed to the library as user data and comes back as the last argument of
        // liveVideoCallback(), which is how a frame finds its play again. The next operation
        // withdraws the callback by setting a null one.
        return ZLNET_SetRealDataCallBackEx(vendorPlay, &ZlnetsdkInterface::liveVideoCallback, key,
                                           ZLNET_FLAGS_VIDEO_AUDIO) != 0;
    },
    [](uintptr_t, int32_t vendorPlay) { return ZLNET_SetRealDataCallBackEx(vendorPlay, nullptr, 0, 0) != 0; },
    [](uintptr_t, int32_t vendorPlay) { return ZLNET_StopRealPlay(vendorPlay) != 0; },
    lastError,
};

// What session_ needs to end a login by itself: how to log out and where to read the error number.
constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) { return ZLNET_Logout(login) != 0; },
    lastError,
    // Its lost logins show in its error numbers.
    nullptr,
};

// Start, stop and the static callback must all reach the same flow, since the callback passes it
// the key of a play that was started there. It is built on first use, from the family row and the
// operations above.
const LiveFlow& liveFlow()
{
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// Copies a text into a fixed field of a request record, cut to leave room for the NUL.
template <std::size_t N> void copyField(char (&field)[N], const std::string& text)
{
    // Writes no NUL of its own, so the field has to be zeroed beforehand; otherwise the tail of a
    // longer old text would stay behind the new one. With a field of 16, a text of 20 characters
    // is cut to 15 and the last byte keeps its zero.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Installs the backend of protocol 6 and its library when the layer is loaded.
const bool kInstalled = [] {
    // The constant exists for the side effects of its initialiser, which runs during static
    // initialisation, before any backend object is made.
    zsdk::setBackendFactory(
        6, [](const zsdk::BackendContext& context) { return std::make_unique<ZlnetsdkInterface>(context); });
    // Both functions are static members, so the library can be started and shut down without a
    // backend object.
    zsdk::setVendorLibrary(6, zsdk::VendorLibrary{&ZlnetsdkInterface::init, &ZlnetsdkInterface::cleanup});
    return true;
}();

} // namespace

// Makes no connection: session_ just receives the family row and the logout operations, and has no
// login until login() hands it one.
ZlnetsdkInterface::ZlnetsdkInterface(zsdk::BackendContext context)
    : BaseSdkInterface(std::move(context)), session_(family(), kSessionOperations)
{}

// Ends the session first and then waits for archive jobs, while the members those jobs may use
// still exist. There is no caller left to take a result, hence the null.
ZlnetsdkInterface::~ZlnetsdkInterface()
{
    session_.end(*this, nullptr);
    // A vendor job of an ended archive play still runs in this backend's code until it returns.
    awaitEndedArchivePlays();
}

// Goes through uint32_t so that a negative login is not sign-extended where pointers have 64 bits:
// -2 becomes 0xFFFFFFFE, not 0xFFFFFFFFFFFFFFFE. The live operations cast the key back to int32_t
// and get the same login.
uintptr_t ZlnetsdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

// Looks a wait up by its name, such as "connect" or "general", in the family's waits together with
// this backend's context.
int32_t ZlnetsdkInterface::waitMs(const char* name) const
{
    return zsdk::backends::familyWaitMs(family(), context_, name);
}

bool ZlnetsdkInterface::init(ZSDK_Result* result)
{
    const bool done = ZLNET_Init(0, 0) != 0;
    // Set for the library as a whole, not for one play or login, so the handler is a static
    // function.
    ZLNET_SetPlayBackEndCallBack(&ZlnetsdkInterface::archiveEndCallback);
    zsdk::traceLine(std::string("ZLNET_Init ") + (done ? "ok" : "error"));
    return zsdk::backends::libraryResult(done, ZSDK_ERR_VENDOR_INIT, done ? 0 : lastError(), result);
}

// Reports success in every case, because no outcome of the cleanup call is looked at.
bool ZlnetsdkInterface::cleanup(ZSDK_Result* result)
{
    ZLNET_Cleanup();
    return zsdk::backends::libraryResult(true, ZSDK_ERR_VENDOR_CLEANUP, 0, result);
}

bool ZlnetsdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Cleared before anything can fail, so a refused login does not leave the channel counts of an
    // earlier device behind.
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};

    // The session picks the port from the one requested. It is written back to info further down,
    // after the library has accepted the login, so a failed attempt leaves info as it was.
    const uint16_t port = session_.portFor(info->port);
    ZLNET_LoginParam param{};
    copyField(param.host, info->host);
    param.port = port;
    copyField(param.user, info->user);
    copyField(param.password, info->password);
    // The call needs this output block, but nothing is read from it; the device's data comes from
    // the record beside it.
    uint8_t out[ZLNET_LOGIN_OUT_SIZE] = {};
    ZLNET_DeviceInfo device{};
    const int32_t login = ZLNET_Login(&param, out, &device, waitMs("connect"));
    zsdk::traceLine("zlnetsdk LoginID = " + std::to_string(login));
    // 0 is the library's mark for a failed login; the session turns the error number into the
    // result.
    if (login == 0)
        return session_.loginFailed(lastError(), result);
    info->port = port;

    // The digital channel count is the digital configuration's; a failed read leaves it 0.
    auto digital = std::make_unique<ZLNET_DigitalChannelConfig>();
    *digital = ZLNET_DigitalChannelConfig{};
    ZLNET_GetDigitalChannelConfig(login, digital.get());
    // Put into the device record before the conversion below, so that the digital count is part of
    // what deviceInfoFromRecord() checks and returns.
    device.digitalChannels = digital->count;

    const std::optional<ZSDK_DeviceInfo> deviceInfo = records::deviceInfoFromRecord(device);
    if (!deviceInfo) {
        zsdk::logLine("ZlnetsdkInterface::login() the device record holds impossible channel counts");
        // session_ does not know this login yet and would not end it, so it has to be closed here
        // or it would stay open on the device.
        ZLNET_Logout(login);
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO);
    }
    // From here on the session owns the login, and logout() or the destructor ends it. This comes
    // after the last check that can fail.
    session_.opened(login);
    cachedDeviceInfo_ = *deviceInfo;
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

// Answers for features that depend on the device. Digital channels are judged from the data cached
// at login, while record settings send a disk query to the device on each call. Features not
// listed count as not offered.
bool ZlnetsdkInterface::deviceOffers(int32_t feature)
{
    switch (feature) {
    case ZSDK_FEATURE_DIGITAL_CHANNELS:
        return session_.isOpen() && cachedDeviceInfo_.digitalChannels > 0 &&
               cachedDeviceInfo_.deviceType == 1;
    case ZSDK_FEATURE_RECORD_SETTINGS: {
        bool available = false;
        return getArchiveAvailable(&available, nullptr) && available;
    }
    default:
        return false;
    }
}

// Goes from cheap to costly: a feature without a row, or with a row not marked as served, is
// refused at once; one ruled Always is accepted; the rest are left to deviceOffers(), which may
// ask the device.
bool ZlnetsdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    if (!row || !row->served)
        return false;
    return row->rule == zsdk::backends::FeatureRule::Always || deviceOffers(feature);
}

// Has three outcomes. A record with noDisk false is a normal answer, and the caller still has to
// fill the result. A record with noDisk true means the device reported that it has no disk, and
// the result is already filled. Null means failure, also already reported. Callers therefore test
// for null first, then noDisk.
std::unique_ptr<ZLNET_DiskState> ZlnetsdkInterface::queryDisks(ZSDK_Error failureCode, ZSDK_Result* result,
                                                               bool* noDisk)
{
    auto state = std::make_unique<ZLNET_DiskState>();
    *state = ZLNET_DiskState{};
    int32_t returned = 0;
    *noDisk = false;
    if (ZLNET_QueryDevState(session_.login(), ZLNET_STATE_DISK, state.get(), sizeof *state, &returned,
                            waitMs("general")) != 0)
        return state;
    const int32_t error = lastError();
    if (error == static_cast<int32_t>(ZLNET_ERR_NO_DISK)) {
        *noDisk = true;
        // Success for the layer, with the library's number kept beside it. Callers return without
        // writing the result again, which would wipe that number.
        copyOut(ZSDK_Result{ZSDK_OK, error}, result);
        return state;
    }
    zsdk::fail(result, failureCode, error);
    return nullptr;
}

bool ZlnetsdkInterface::getArchiveAvailable(bool* available, ZSDK_Result* result)
{
    if (!available)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    *available = false;
    bool noDisk = false;
    const auto state = queryDisks(ZSDK_ERR_ARCHIVE_AVAILABLE, result, &noDisk);
    if (!state)
        return false;
    if (noDisk)
        return true; // a device without a disk has no archive; that is an answer, not a failure
    *available = state->count > 0;
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::PTZControl(const ZSDK_PTZControlInfo* control, ZSDK_Result* result)
{
    if (!control)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A negative number means the family has no such command, and the request is refused before it
    // reaches the device.
    const int32_t command = family().vendorPtz(control->command);
    if (command < 0)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const auto speed = static_cast<uint8_t>(control->speed);
    // The one speed fills both speed arguments. The last argument tells the device whether to
    // start the movement or stop it.
    if (ZLNET_PTZControl(session_.login(), control->channel, static_cast<uint32_t>(command), speed, speed, 0,
                         control->stop ? 1 : 0) == 0)
        return zsdk::fail(result, ZSDK_ERR_PTZ, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    zsdk::logLine("ZlnetsdkInterface::doLiveVideoPlay ");
    return liveFlow().play(*this, sessionKey(), *play, result);
}

bool ZlnetsdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

// Called by the library for each piece of live data. Types other than video and audio are logged
// and dropped, and data without frame parameters is dropped silently, so fillMediaPacket() always
// gets a parameter pointer that is not null.
void ZlnetsdkInterface::liveVideoCallback(int32_t vendorPlay, uint32_t dataType, const uint8_t* data,
                                          uint32_t size, const void* frameParam, uintptr_t user)
{
    if (dataType != ZLNET_DATA_VIDEO && dataType != ZLNET_DATA_AUDIO) {
        zsdk::logLine("ZlnetsdkInterface::liveVideoCallback() invalid dwDataType: " +
                      std::to_string(dataType));
        return;
    }
    if (!frameParam)
        return;
    const records::Frame frame{dataType, data, size, frameParam};
    // The key in user leads the flow to the play; the function passed in then fills that play's
    // packet from the frame, using the family row and the play's clock.
    liveFlow().deliver(user, vendorPlay, frame,
                       [](const records::Frame& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
                          ZSDK_MediaPacket& packet) { records::fillMediaPacket(f, row, 0, clock, packet); });
}

bool ZlnetsdkInterface::rebootDevice(ZSDK_Result* result)
{
    if (ZLNET_RebootDev(session_.login()) == 0)
        return zsdk::fail(result, ZSDK_ERR_RESTART, lastError());
    // Waits a fixed 60 seconds with the layer's lock released, so other calls are not held up
    // meanwhile. The return value tells that the device took the command, not that it is back:
    // nothing is asked of it after the wait.
    context_.outsideLayerLock([] { std::this_thread::sleep_for(kRebootWait); });
    zsdk::logLine("ZlnetsdkInterface Rebooted ");
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::resetDevice(ZSDK_Result* result)
{
    // Shared with the protocol-7 resets.
    const std::unique_lock lock = zsdk::backends::takeResetLock(context_);
    // The call takes its value by address. The cast stores the bit pattern 0x80000000 in a signed
    // integer.
    int32_t value = static_cast<int32_t>(0x80000000u);
    // A reset the device refused is reported, not waited for.
    if (ZLNET_ControlDevice(session_.login(), ZLNET_CONTROL_RESET, &value, 10000) == 0)
        return zsdk::fail(result, ZSDK_ERR_RESTART, lastError());
    // The layer's lock is given up for these 5 seconds, but the reset lock taken above is held
    // until the function returns, so another reset waits for the device to settle.
    context_.outsideLayerLock([] { std::this_thread::sleep_for(kResetWait); });
    zsdk::logLine("ZlnetsdkInterface Reseted ");
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::getStorageInfo(ZSDK_StorageList* storage, ZSDK_Result* result)
{
    if (!storage)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    bool noDisk = false;
    const auto state = queryDisks(ZSDK_ERR_STORAGE, result, &noDisk);
    if (!state)
        return false;
    // The list stays as it was and the call succeeds; queryDisks() has filled the result.
    if (noDisk)
        return true;
    const ZSDK_StorageList disks = records::storageFromDiskState(*state);
    // A disk answer that yields no entries is a failure, unlike the device's own report that it
    // has no disk.
    if (disks.empty())
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    // Appends: entries already in the caller's list are kept.
    storage->insert(storage->end(), disks.begin(), disks.end());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::formatStorage(const ZSDK_StorageList* storage, uint16_t position, ZSDK_Result* result)
{
    if (!storage)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A position outside the list is refused without a device request, as a failed format.
    if (position >= storage->size())
        return zsdk::fail(result, ZSDK_ERR_STORAGE);
    // The position picks an entry of the list, and the entry's own number names the disk. The
    // layer counts disks from 1 and this request from 0, so an entry with disk number 3 is sent as
    // 2.
    ZLNET_DiskControl control{ZLNET_DISK_FORMAT, (*storage)[position].diskNumber - 1, 0};
    if (ZLNET_ControlDevice(session_.login(), ZLNET_CONTROL_DISK, &control, 10000) == 0)
        return zsdk::fail(result, ZSDK_ERR_STORAGE, lastError());
    zsdk::logLine("ZlnetsdkInterface formatted ");
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::getRecordSettings(ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Emptied before the device is asked. If a later channel fails, the map keeps the channels
    // read up to then, so its content counts only when the call returns true.
    settings->clear();
    std::vector<uint8_t> info(kSystemInfoSize);
    int32_t returned = 0;
    // Asks first without a buffer, then with one; the second query is sent only if the first
    // succeeded. Either failure ends the call before any channel is read.
    if (ZLNET_QuerySystemInfo(session_.login(), kSystemInfoType, nullptr, 0, &returned, kSystemInfoWaitMs) ==
            0 ||
        ZLNET_QuerySystemInfo(session_.login(), kSystemInfoType, info.data(), kSystemInfoSize, &returned,
                              kSystemInfoWaitMs) == 0)
        return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
    for (int32_t channel = 0; channel < cachedDeviceInfo_.totalChannels; ++channel) {
        ZLNET_RecordConfig record{};
        int32_t size = 0;
        if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_RECORD, channel, &record, sizeof record, &size,
                               waitMs("general")) == 0)
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
        (*settings)[channel] = records::recordSettingsFromConfig(record);
    }
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::setRecordSettings(const ZSDK_RecordSettingsMap* settings, ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Every channel needs its settings; nothing is written otherwise.
    for (int32_t channel = 0; channel < cachedDeviceInfo_.totalChannels; ++channel) {
        // Checked for all channels before the first write, which also ensures that at() below
        // finds its entry and does not throw.
        if (settings->find(channel) == settings->end())
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS);
    }
    for (int32_t channel = 0; channel < cachedDeviceInfo_.totalChannels; ++channel) {
        ZLNET_RecordConfig record{};
        int32_t size = 0;
        // The channel's present record is read first, so what recordSettingsToConfig() does not
        // set goes back unchanged. Channels are written one by one: if channel 3 fails, 0 to 2
        // already have their new settings.
        if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_RECORD, channel, &record, sizeof record, &size,
                               waitMs("general")) == 0)
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
        records::recordSettingsToConfig(settings->at(channel), record);
        if (ZLNET_SetDevConfig(session_.login(), ZLNET_CONFIG_RECORD, channel, &record, sizeof record,
                               waitMs("general")) == 0)
            return zsdk::fail(result, ZSDK_ERR_RECORD_SETTINGS, lastError());
    }
    copyOut(ZSDK_Result{}, result);
    return true;
}

// Shared by the motion getter and setter. The alarm state query must succeed before the
// configuration is read, though its content is not used. Null means the failure is already in the
// result; on success the result is left for the caller to fill.
std::unique_ptr<ZLNET_AlarmConfig> ZlnetsdkInterface::readAlarmConfig(ZSDK_Result* result)
{
    uint8_t state[ZLNET_ALARM_STATE_SIZE] = {};
    int32_t returned = 0;
    if (ZLNET_QueryDevState(session_.login(), ZLNET_STATE_ALARM, state, sizeof state, &returned,
                            waitMs("general")) == 0) {
        zsdk::fail(result, ZSDK_ERR_MOTION, lastError());
        return nullptr;
    }
    auto config = std::make_unique<ZLNET_AlarmConfig>();
    std::memset(config.get(), 0, sizeof *config);
    // Channel -1 stands for the one record that covers the whole device, with the motion blocks of
    // its channels inside.
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_ALARM, -1, config.get(), sizeof *config, &returned,
                           waitMs("general")) == 0) {
        zsdk::fail(result, ZSDK_ERR_MOTION, lastError());
        return nullptr;
    }
    return config;
}

bool ZlnetsdkInterface::getVideoMotionSettings(std::vector<ZSDK_VideoMotionSettings>* settings,
                                               ZSDK_Result* result)
{
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    settings->clear();
    const std::unique_ptr<ZLNET_AlarmConfig> config = readAlarmConfig(result);
    if (!config)
        return false;
    // The record has a fixed number of motion blocks, so a device with more channels gets settings
    // for the first ones only.
    const int32_t channels = std::min(cachedDeviceInfo_.totalChannels, ZLNET_MOTION_BLOCKS);
    for (int32_t channel = 0; channel < channels; ++channel)
        settings->push_back(
            records::motionSettingsFromBlock(config->motion[channel], cachedDeviceInfo_.totalChannels));
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::setVideoMotionSettings(const std::vector<ZSDK_VideoMotionSettings>* settings,
                                               ZSDK_Result* result)
{
    const int32_t channels = std::min(cachedDeviceInfo_.totalChannels, ZLNET_MOTION_BLOCKS);
    // One record per channel, or nothing is written.
    if (!settings)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A shorter list is refused before the device is contacted; records beyond the channel count
    // are ignored.
    if (static_cast<int32_t>(settings->size()) < channels)
        return zsdk::fail(result, ZSDK_ERR_MOTION);
    const std::unique_ptr<ZLNET_AlarmConfig> config = readAlarmConfig(result);
    if (!config)
        return false;
    for (int32_t channel = 0; channel < channels; ++channel)
        records::motionSettingsToBlock((*settings)[channel], cachedDeviceInfo_.totalChannels,
                                       config->motion[channel]);
    // All channels go out in a single write, so there is no state in which the library was asked
    // to change just some of them.
    if (ZLNET_SetDevConfig(session_.login(), ZLNET_CONFIG_ALARM, -1, config.get(), sizeof *config,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_MOTION, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::getChannelsInfo(std::vector<std::string>* names, ZSDK_Result* result)
{
    if (!names)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    names->clear();
    ZLNET_ChannelNames record{};
    if (ZLNET_GetChannelNames(session_.login(), &record) == 0)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, lastError());
    // Bounded by the device's channels and by the names the record has room for, whichever is
    // smaller.
    const int32_t channels = std::min<int32_t>(cachedDeviceInfo_.totalChannels, std::size(record.names));
    for (int32_t n = 0; n < channels; ++n)
        names->push_back(zsdk::backends::fixedText(record.names[n], sizeof record.names[n]));
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::setChannelsInfo(const std::vector<std::string>* names, ZSDK_Result* result)
{
    ZLNET_ChannelNames record{};
    const int32_t channels = std::min<int32_t>(cachedDeviceInfo_.totalChannels, std::size(record.names));
    // One name per channel, or nothing is written.
    if (!names)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    if (static_cast<int32_t>(names->size()) < channels)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES);
    // Names past the loop's range are sent back as the device gave them.
    if (ZLNET_GetChannelNames(session_.login(), &record) == 0)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, lastError());
    for (int32_t n = 0; n < channels; ++n) {
        // copyField() adds no NUL, so without this the end of a longer old name would show after a
        // shorter new one.
        std::memset(record.names[n], 0, sizeof record.names[n]);
        copyField(record.names[n], (*names)[n]);
        // Marks this name as one being set; the flags of the others stay as read.
        record.set[n] = 1;
    }
    if (ZLNET_SetChannelNames(session_.login(), &record) == 0)
        return zsdk::fail(result, ZSDK_ERR_CHANNEL_NAMES, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                                       ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // Never filled or sent: it is here for the size of its password field. A password exactly as
    // long as the field is accepted and then stored without a NUL.
    ZLNET_UserEntry probe{};
    // A password the record cannot hold whole is refused, never cut.
    if (newPassword.size() > sizeof probe.password || info->password.size() > sizeof probe.password)
        return zsdk::fail(result, ZSDK_ERR_PASSWORD);
    auto users = std::make_unique<ZLNET_UserInfo>();
    std::memset(users.get(), 0, sizeof *users);
    if (ZLNET_QueryUserInfo(session_.login(), users.get(), 10000) == 0)
        return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    const ZLNET_UserEntry* found = nullptr;
    for (const ZLNET_UserEntry& entry : users->users) {
        // The account is found by the login name in info, compared as a whole.
        if (zsdk::backends::fixedText(entry.name, sizeof entry.name) == info->user) {
            found = &entry;
            break;
        }
    }
    if (!found)
        return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    // Both entries start as copies of the device's own record for this user, so they differ in
    // nothing but the password.
    ZLNET_UserEntry oldEntry = *found;
    ZLNET_UserEntry newEntry = *found;
    std::memset(oldEntry.password, 0, sizeof oldEntry.password);
    std::memset(newEntry.password, 0, sizeof newEntry.password);
    // The old password is the one from info, not the one in the list the device returned. info
    // itself is not changed, so it still holds the old password after a success.
    std::memcpy(oldEntry.password, info->password.data(), info->password.size());
    std::memcpy(newEntry.password, newPassword.data(), newPassword.size());
    bool done = false;
    {
        // Held just for the change itself; the user list was read before it was taken.
        std::lock_guard lock(passwordLock());
        done = ZLNET_OperateUser(session_.login(), ZLNET_USER_SET_PASSWORD, &newEntry, &oldEntry, 1000) != 0;
    }
    // The records held passwords; they are not left in memory.
    std::memset(oldEntry.password, 0, sizeof oldEntry.password);
    std::memset(newEntry.password, 0, sizeof newEntry.password);
    if (!done)
        return zsdk::fail(result, ZSDK_ERR_PASSWORD, lastError());
    zsdk::logLine("Password changed: ");
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZLNET_DnsConfig dns{};
    ZLNET_NetConfig net{};
    int32_t returned = 0;
    // Both records are read before info is touched, so a failure leaves it as it was. The error
    // code tells which record failed: ZSDK_ERR_NET_READ stands for DNS and ZSDK_ERR_NET_WRITE for
    // the interfaces, here and in setDeviceIpInfo() alike.
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_DNS, -1, &dns, sizeof dns, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_READ, lastError());
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    // Addresses and the MAC come from interface 0, while the DHCP calls use the first interface
    // marked as in use.
    const ZLNET_Interface& wired = net.interfaces[0];
    info->address = addressOf(wired.ip, sizeof wired.ip);
    info->netmask = addressOf(wired.mask, sizeof wired.mask);
    info->gateway = addressOf(wired.gateway, sizeof wired.gateway);
    info->dns1 = addressOf(dns.primary, sizeof dns.primary);
    info->dns2 = addressOf(dns.secondary, sizeof dns.secondary);
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZLNET_DnsConfig dns{};
    ZLNET_NetConfig net{};
    int32_t returned = 0;
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_DNS, -1, &dns, sizeof dns, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_READ, lastError());
    // Cleared because copyField() relies on a zeroed field. An address whose first octet is 0 then
    // leaves the field empty, which removes the entry.
    std::memset(dns.primary, 0, sizeof dns.primary);
    std::memset(dns.secondary, 0, sizeof dns.secondary);
    copyField(dns.primary, addressText(info->dns1));
    copyField(dns.secondary, addressText(info->dns2));
    if (ZLNET_SetDevConfig(session_.login(), ZLNET_CONFIG_DNS, -1, &dns, sizeof dns, waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_READ, lastError());
    // The DNS servers are already on the device at this point; a failure from here on does not
    // take them back.
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    ZLNET_Interface& wired = net.interfaces[0];
    std::memset(wired.ip, 0, sizeof wired.ip);
    std::memset(wired.mask, 0, sizeof wired.mask);
    std::memset(wired.gateway, 0, sizeof wired.gateway);
    copyField(wired.ip, addressText(info->address));
    copyField(wired.mask, addressText(info->netmask));
    copyField(wired.gateway, addressText(info->gateway));
    // Sends the whole record, so the other interfaces and the flags of this one return as they
    // were read.
    if (ZLNET_SetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::getDhcpState(bool* enabled, ZSDK_Result* result)
{
    if (!enabled)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZLNET_NetConfig net{};
    int32_t returned = 0;
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ, lastError());
    const ZLNET_Interface* entry = interfaceInUse(net);
    // The 0 says that no library call failed: the record was read, but it has no interface to ask
    // about.
    if (!entry)
        return zsdk::fail(result, kNoInterfaceInUse, 0);
    *enabled = (entry->flags & ZLNET_IF_DHCP) != 0;
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::setDhcpState(bool enable, ZSDK_Result* result)
{
    ZLNET_NetConfig net{};
    int32_t returned = 0;
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ, lastError());
    ZLNET_Interface* entry = interfaceInUse(net);
    if (!entry)
        return zsdk::fail(result, kNoInterfaceInUse, 0);
    // Changes the DHCP bit alone; the in-use mark and the other flags stay. The cast is needed
    // because the bit operations yield an int. The entry lies inside net, so the write below
    // carries the change.
    entry->flags =
        static_cast<uint8_t>(enable ? (entry->flags | ZLNET_IF_DHCP) : (entry->flags & ~ZLNET_IF_DHCP));
    if (ZLNET_SetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_WRITE, lastError());
    copyOut(ZSDK_Result{}, result);
    return true;
}

bool ZlnetsdkInterface::getMacAddress(std::string* mac, ZSDK_Result* result)
{
    if (!mac)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    ZLNET_NetConfig net{};
    int32_t returned = 0;
    if (ZLNET_GetDevConfig(session_.login(), ZLNET_CONFIG_NET, -1, &net, sizeof net, &returned,
                           waitMs("general")) == 0)
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO_2, lastError());
    *mac = zsdk::backends::fixedText(net.interfaces[0].mac, sizeof net.interfaces[0].mac);
    zsdk::logLine("ZlnetsdkInterface::getMacAddress mac : " + *mac);
    copyOut(ZSDK_Result{}, result);
    return true;
}
