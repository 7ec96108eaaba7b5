/*
 * Serves protocol 4 by turning the layer's calls into VideoNet library calls and the library's
 * answers into the layer's result codes. A login stores the vendor handle in session_, which the
 * settings, live and logout calls then use, and creates the client that carries the
 * person-database calls. Live video runs through one shared LiveFlow, and frames find their play
 * by key rather than by a backend pointer. Address and DHCP changes read the device's record,
 * alter it and send it back whole. Static initialization registers the backend factory and the
 * library's start-up and shutdown.
 */
#include "hhsdk/HhsdkInterface.h"

#include "Families.h"
#include "backend/BackendFactory.h"
#include "common/FamilyWaits.h"
#include "common/LiveFlow.h"
#include "core/Log.h"
#include "core/ResultCodes.h"
#include "core/Utils.h"
#include "hhsdk/HhsdkRecords.h"
#include "hhsdk/HhsdkTables.h"
#include "integrator/LayerServices.h"
#include "playback/LivePlayInfo.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using zsdk::backends::FamilyDescriptor;
using zsdk::backends::LiveFlow;
namespace tables = zsdk::backends::hhsdk;

namespace {

// A person-database reply other than "done" (the device's code 1).
constexpr ZSDK_Error kPersonReplyFailed = static_cast<ZSDK_Error>(5);
// After a factory reset the device needs a moment before it answers again.
constexpr std::chrono::seconds kResetSettleTime{5};

// The lookup runs once, on first use, and later calls return the same row. A row for 4 must exist,
// because the pointer is dereferenced without a test.
const FamilyDescriptor& family()
{
    static const FamilyDescriptor& row = *zsdk::backends::findFamilyDescriptor(4);
    return row;
}

void copyOut(const ZSDK_Result& local, ZSDK_Result* result)
{
    if (result)
        *result = local;
}

bool succeed(ZSDK_Result* result)
{
    copyOut(ZSDK_Result{}, result);
    return true;
}

// The library's live calls in the shape of the common live flow; it keeps no last error.
constexpr zsdk::backends::LiveOperations kLiveOperations{
    [](uintptr_t session, const ZSDK_LivePlayInfo& request, uintptr_t, int32_t* vendorPlay) {
        // Stream kind 0 stays 0 and any other value becomes 1, so a request for kind 2 starts the
        // same stream as kind 1. The key is left unnamed because this library gets it with the
        // callback, in the next operation.
        const HhsdkClientRecord record{request.channel, request.streamKind == 0 ? 0 : 1, {0, 0}};
        *vendorPlay = VideoNet_RealPlay(static_cast<int32_t>(session), &record);
        // Handle 0 counts as a started stream; only a negative one is a failure.
        return *vendorPlay >= 0;
    },
    [](uintptr_t, int32_t vendorPlay, uintptr_t key) {
        return VideoNet_SetRealDataCallback(vendorPlay, &HhsdkInterface::liveVideoCallback, key);
    },
    [](uintptr_t, int32_t vendorPlay) {
        return VideoNet_DelRealDataCallback(vendorPlay, &HhsdkInterface::liveVideoCallback, 0);
    },
    [](uintptr_t, int32_t vendorPlay) { return VideoNet_StopRealPlay(vendorPlay); },
    nullptr,
};

// The library's reports of a login's connection ended.
zsdk::backends::ConnectionDrops& connectionDrops()
{
    // Never destroyed: the layer's end at process exit, which comes after the statics built
    // later than the layer are gone, still ends the backends.
    static zsdk::backends::ConnectionDrops& drops = *new zsdk::backends::ConnectionDrops();
    return drops;
}

// With no last-error function in the table, a failed logout is reported with vendor number 0.
constexpr zsdk::backends::SessionOperations kSessionOperations{
    [](int32_t login) { return VideoNet_Logout(login) != 0; },
    nullptr,
    &connectionDrops,
};

const LiveFlow& liveFlow()
{
    // LiveFlow stores references, so both arguments must live as long as the flow: the operations
    // table is a namespace constant and the row comes from family().
    static const LiveFlow flow(family(), kLiveOperations);
    return flow;
}

// The layer's code of a person-database reply: 0 when the device carried the request out.
void personResult(const ZSDK_STD_Reply& reply, ZSDK_Result* result)
{
    // Only reply code 1 gives an empty result. Anything else, a reply left at 0 included, gives
    // code 5 with vendor number 0, so the device's own code is found only in the reply.
    copyOut(reply.errorCode == 1 ? ZSDK_Result{} : ZSDK_Result{kPersonReplyFailed, 0, 0}, result);
}

// Installs the backend of protocol 4 and its library when the layer is loaded.
const bool kInstalled = [] {
    zsdk::setBackendFactory(
        4, [](const zsdk::BackendContext& context) { return std::make_unique<HhsdkInterface>(context); });
    zsdk::setVendorLibrary(4, zsdk::VendorLibrary{&HhsdkInterface::init, &HhsdkInterface::cleanup});
    return true;
}();

} // namespace

HhsdkInterface::HhsdkInterface(zsdk::BackendContext context)
    : BaseSdkInterface(std::move(context)), session_(family(), kSessionOperations)
{}

HhsdkInterface::~HhsdkInterface()
{
    // Does nothing after a logout, since the stored login is 0 by then. It has to run in this
    // destructor: session_ is gone before the base destructor starts.
    session_.end(*this, nullptr);
    // A vendor job of an ended archive play still runs in this backend's code until it returns.
    awaitEndedArchivePlays();
}

// The live operations cast this back to int32_t and get the same login: -2 travels as 0xFFFFFFFE
// and comes back as -2.
uintptr_t HhsdkInterface::sessionKey() const
{
    return static_cast<uintptr_t>(static_cast<uint32_t>(session_.login()));
}

int32_t HhsdkInterface::waitMs(const char* name) const
{
    return zsdk::backends::familyWaitMs(family(), context_, name);
}

// Builds the settings handed to each new person client: its waits and, when the context supplies a
// cloud client factory, a way to ask for a relay. Without the factory the relay member stays as
// constructed.
zsdk::person::PersonClientContext HhsdkInterface::personContext() const
{
    zsdk::person::PersonClientContext context;
    context.exchange.connectMs = waitMs("person connect");
    context.relayTimeoutMs = waitMs("person relay");
    if (context_.makeCloudClient) {
        const auto makeClient = context_.makeCloudClient;
        // Captures a copy of the factory and not this backend, so calling it does not reach into
        // the backend. Each request makes its own cloud client, and a missing client or a refused
        // request both come back as no endpoint.
        context.relay = [makeClient](uint64_t hardwareId, uint16_t port,
                                     int32_t timeoutMs) -> std::optional<zsdk::person::RelayEndpoint> {
            const std::unique_ptr<zsdk::CloudClient> client = makeClient();
            zsdk::person::RelayEndpoint endpoint;
            if (!client ||
                !client->requestRelayFor(hardwareId, port, timeoutMs, endpoint.host, endpoint.port))
                return std::nullopt;
            return endpoint;
        };
    }
    return context;
}

bool HhsdkInterface::init(ZSDK_Result* result)
{
    // An answer of 0 or below is a failed start-up. The user value registered here is 0, so the
    // disconnect callback can tell sessions apart only by login number.
    const int32_t answer = VideoNet_Init(&HhsdkInterface::disconnectCallback, 0, 0);
    return zsdk::backends::libraryResult(answer > 0, ZSDK_ERR_VENDOR_INIT, 0, result);
}

bool HhsdkInterface::cleanup(ZSDK_Result* result)
{
    return zsdk::backends::libraryResult(VideoNet_Cleanup(), ZSDK_ERR_VENDOR_CLEANUP, 0, result);
}

// Runs without a backend object, so the report goes into the table shared by the sessions of this
// library, where VendorSession::dropped() later looks its login up. It closes nothing itself: the
// session stays open until it is ended.
void HhsdkInterface::disconnectCallback(int32_t login, uintptr_t, uintptr_t, uintptr_t user)
{
    zsdk::traceLine("lLoginID: " + std::to_string(login) + " dwUser: " + std::to_string(user));
    connectionDrops().report(login);
}

// A login is good only with a non-zero handle and one of the two accepted error values, and its
// device record must also convert. The stored device information is cleared before the attempt, so
// a failed login leaves none from an earlier one behind.
bool HhsdkInterface::login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    cachedDeviceInfo_ = ZSDK_DeviceInfo{};
    HhsdkDeviceRecord device{};
    int32_t error = 0;
    // A request of 0 takes the family's default port. Just the low 16 bits count, so 65536 also
    // gives the default and 65537 gives port 1.
    const uint16_t port = session_.portFor(info->port);
    const int32_t login = VideoNet_Login(info->host.c_str(), port, info->user.c_str(), info->password.c_str(),
                                         &device, &error, 0);
    zsdk::traceLine("HhsdkInterface LoginID = " + std::to_string(login));
    // Every login gets a person client of its own, whatever its outcome.
    persons_ = std::make_unique<zsdk::person::HhsdkStdClient>(info, personContext());

    if (login == 0 || (error != tables::kLoginOk && error != tables::kLoginOkToo)) {
        zsdk::traceLine("HhsdkInterface LoginID = 0, error");
        // A handle that came with a refusal is still the library's: the logout ends it.
        if (login != 0)
            session_.opened(login);
        return session_.loginFailed(error, result);
    }
    const std::optional<ZSDK_DeviceInfo> deviceInfo = tables::deviceInfoFromRecord(device);
    if (!deviceInfo) {
        zsdk::logLine("HhsdkInterface::login() the device record holds impossible channel counts");
        // This handle was never given to session_, so no later logout would end it.
        VideoNet_Logout(login);
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO);
    }
    // From here the handle belongs to session_, which also has the drop table watch it. The port
    // actually used then goes back into the caller's info, replacing a requested 0.
    session_.opened(login);
    cachedDeviceInfo_ = *deviceInfo;
    info->port = port;
    return succeed(result);
}

// Stops running plays, exports and upgrades before the vendor logout. Without an open session it
// succeeds, so a second call does nothing. The stored handle is cleared even when the vendor
// logout fails, so that logout is not tried again.
bool HhsdkInterface::logout(ZSDK_Result* result)
{
    return session_.end(*this, result);
}

// True only for a served feature whose rule is Always; a feature with no row, or one that depends
// on another rule, is answered false.
bool HhsdkInterface::getSupported(int32_t feature)
{
    const zsdk::backends::FeatureRow* row = family().feature(feature);
    return row && row->served && row->rule == zsdk::backends::FeatureRule::Always;
}

// Needs both the network and the DNS record. The caller's structure is filled only after both
// reads succeed, so a failure leaves it as it was.
bool HhsdkInterface::getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    HhsdkNetworkRecord network{};
    uint32_t returned = 0;
    // A refusal keeps the library's number (0 has none): it tells a lost login from a refused read.
    const int32_t networkRead = VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_NETWORK, 0, &network,
                                                      sizeof network, &returned, waitMs("network read"));
    if (networkRead <= 0)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE, networkRead);
    HhsdkDnsRecord dns{};
    const int32_t dnsRead = VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_DNS, 0, &dns, sizeof dns,
                                                  &returned, waitMs("network read"));
    if (dnsRead <= 0)
        return zsdk::fail(result, ZSDK_ERR_NET_READ, dnsRead);
    tables::ipInfoFromRecords(network, dns, *info);
    return succeed(result);
}

// Expects a result that otherwise stands for success: it sets just the flag, which tells the
// caller that a restart was requested.
void HhsdkInterface::restartAfterChange(const char* wait, ZSDK_Result& result)
{
    // The device restarts to apply the change; whether it acknowledged the restart does not matter.
    VideoNet_ControlDevice(session_.login(), 0, waitMs(wait));
    result.flag = 1;
}

// DNS is written before the address, while the device still answers where the session reached it.
// The steps are not undone: if the address part fails, the new DNS servers may already be in
// place. A restart asked for by either write is sent once, after both, so it cannot interrupt the
// second.
bool HhsdkInterface::setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    const int32_t wait = waitMs("network write");
    uint32_t returned = 0;
    HhsdkDnsRecord dns{};
    // Both fields are replaced, so a failed read changes nothing.
    VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_DNS, 0, &dns, sizeof dns, &returned, wait);
    tables::dnsIntoRecord(*info, dns);
    const int32_t dnsAnswer =
        VideoNet_SetDevConfig(session_.login(), VIDEONET_CONFIG_DNS, 0, &dns, sizeof dns, wait);
    // A connection error after the DNS write is let through, and the network read that follows
    // then decides whether the device can still be reached. Other answers of 0 or below end the
    // call unless they ask for a reboot.
    bool restart = dnsAnswer == VIDEONET_ERR_NEEDS_REBOOT;
    if (!restart && dnsAnswer <= 0 && dnsAnswer != VIDEONET_ERR_CONNECT)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE);

    HhsdkNetworkRecord network{};
    // The whole record is sent back, so it must first hold the device's present values; going on
    // after a failed read could overwrite settings with the zeros it was created with.
    if (VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_NETWORK, 0, &network, sizeof network,
                              &returned, wait) <= 0)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE);
    tables::addressesIntoRecord(*info, network);
    const int32_t answer =
        VideoNet_SetDevConfig(session_.login(), VIDEONET_CONFIG_NETWORK, 0, &network, sizeof network, wait);
    // A device that moved at once may answer as one that went away.
    const bool accepted = answer > 0 || answer == VIDEONET_ERR_CONNECT;
    // For example, a DNS answer asking for a reboot followed by a network answer of 1 leaves
    // restart true, and the call succeeds with flag 1.
    restart = restart || answer == VIDEONET_ERR_NEEDS_REBOOT;
    if (!accepted && answer != VIDEONET_ERR_NEEDS_REBOOT)
        return zsdk::fail(result, ZSDK_ERR_NET_WRITE);
    ZSDK_Result local{};
    if (restart)
        restartAfterChange("restart after address", local);
    copyOut(local, result);
    return true;
}

// Any non-zero value in the record counts as enabled. On failure the caller's variable is not
// touched.
bool HhsdkInterface::getDhcpState(bool* enabled, ZSDK_Result* result)
{
    if (!enabled)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    HhsdkDhcpRecord dhcp{};
    uint32_t returned = 0;
    if (VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, &returned,
                              waitMs("dhcp")) <= 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ);
    *enabled = dhcp.enabled != 0;
    return succeed(result);
}

// Reads the record first, so that only the enabled field differs when it is sent back.
bool HhsdkInterface::setDhcpState(bool enable, ZSDK_Result* result)
{
    HhsdkDhcpRecord dhcp{};
    uint32_t returned = 0;
    if (VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, &returned,
                              waitMs("dhcp")) <= 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_READ);
    dhcp.enabled = enable ? 1 : 0;
    const int32_t answer =
        VideoNet_SetDevConfig(session_.login(), VIDEONET_CONFIG_DHCP, 0, &dhcp, sizeof dhcp, waitMs("dhcp"));
    ZSDK_Result local{};
    // Tested ahead of the general failure check, because a request to reboot means the change was
    // taken. A connection error gets no exception here, unlike in setDeviceIpInfo.
    if (answer == VIDEONET_ERR_NEEDS_REBOOT)
        restartAfterChange("restart after dhcp", local);
    else if (answer <= 0)
        return zsdk::fail(result, ZSDK_ERR_DHCP_WRITE);
    copyOut(local, result);
    return true;
}

bool HhsdkInterface::getMacAddress(std::string* mac, ZSDK_Result* result)
{
    if (!mac)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    HhsdkNetworkRecord network{};
    uint32_t returned = 0;
    const int32_t answer = VideoNet_GetDevConfig(session_.login(), VIDEONET_CONFIG_NETWORK, 0, &network,
                                                 sizeof network, &returned, waitMs("network read"));
    // The record must arrive at its full size: a shorter one is refused even with a positive
    // answer, since the address text might then be incomplete.
    if (answer < 1 || returned != sizeof network)
        return zsdk::fail(result, ZSDK_ERR_DEVICE_INFO_2);
    *mac = zsdk::backends::fixedText(network.mac, sizeof network.mac);
    zsdk::traceLine(*mac);
    return succeed(result);
}

bool HhsdkInterface::rebootDevice(ZSDK_Result* result)
{
    // Here the acknowledgement decides the result, unlike in restartAfterChange, which sends the
    // same request and ignores the answer.
    if (!VideoNet_ControlDevice(session_.login(), 0, waitMs("restart")))
        return zsdk::fail(result, ZSDK_ERR_RESTART);
    return succeed(result);
}

bool HhsdkInterface::resetDevice(ZSDK_Result* result)
{
    HhsdkDefaultsRecord defaults{};
    std::fill(std::begin(defaults.flags), std::end(defaults.flags), uint8_t{1});
    const int32_t answer = VideoNet_SetDevConfig(session_.login(), VIDEONET_CONFIG_DEFAULTS, -1, &defaults,
                                                 sizeof defaults, waitMs("defaults"));
    zsdk::logLine("H264_DVR_SetDevConfig error = " + std::to_string(answer));
    // A refused reset is a failure, not a reset.
    if (answer <= 0 && answer != VIDEONET_ERR_NEEDS_REBOOT)
        return zsdk::fail(result, ZSDK_ERR_RESTART);
    // The caller is blocked for five seconds after an accepted reset. Sleeping without the layer's
    // lock lets calls to other devices go on meanwhile.
    context_.outsideLayerLock([] { std::this_thread::sleep_for(kResetSettleTime); });
    return succeed(result);
}

// Builds one record from the user name, the current password in info and the new one. A text that
// does not fit is reported with the same code as a refusal by the device, so the result does not
// tell the two apart.
bool HhsdkInterface::changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                                    ZSDK_Result* result)
{
    if (!info)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    // A text that does not fit its field is refused rather than cut into another password.
    const std::optional<HhsdkPasswordRecord> record =
        tables::passwordRecord(info->user, info->password, newPassword);
    if (!record)
        return zsdk::fail(result, ZSDK_ERR_PASSWORD);
    if (VideoNet_SetDevConfig(session_.login(), VIDEONET_CONFIG_PASSWORD, 0, &*record, sizeof *record,
                              waitMs("password")) <= 0)
        return zsdk::fail(result, ZSDK_ERR_PASSWORD);
    return succeed(result);
}

// Null only until the first login attempt: a refused login creates a client too, and logout leaves
// it in place. The client stays owned by persons_ and is destroyed by the next login, so the
// pointer must not be kept beyond the current call.
zsdk::person::HhsdkStdClient* HhsdkInterface::personClient(ZSDK_Result* result)
{
    if (!persons_)
        zsdk::fail(result, ZSDK_ERR_NOT_LOGGED_IN);
    return persons_.get();
}

// The STD_ calls share this pattern: without a client the answer is empty and result already holds
// the not-logged-in code; with one, result is derived from the device's reply, and the answer is
// returned even when that reply is a failure.
StdPersonsAnswer HhsdkInterface::STD_getPersons(ZSDK_Result* result, int32_t personType, int32_t pageNumber,
                                                int32_t pageSize, int32_t withPhoto)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    StdPersonsAnswer answer = client->getPersons(personType, pageNumber, pageSize, withPhoto);
    personResult(answer.reply, result);
    return answer;
}

ZSDK_STD_Reply HhsdkInterface::STD_addPerson(ZSDK_Result* result, ZSDK_STD_Person person, std::string text)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    // The person is moved from here, so it must not be read after this line.
    const ZSDK_STD_Reply reply = client->addPerson(std::move(person), text);
    personResult(reply, result);
    return reply;
}

ZSDK_STD_Reply HhsdkInterface::STD_editPerson(ZSDK_Result* result, ZSDK_STD_Person person, std::string text)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    const ZSDK_STD_Reply reply = client->editPerson(std::move(person), text);
    personResult(reply, result);
    return reply;
}

ZSDK_STD_Reply HhsdkInterface::STD_deletePerson(ZSDK_Result* result, ZSDK_STD_Person person)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    const ZSDK_STD_Reply reply = client->deletePerson(person);
    personResult(reply, result);
    return reply;
}

// The array and count go to the client unchanged, so persons must hold at least count entries. One
// reply stands for the whole request, so result does not say which entry caused a failure.
ZSDK_STD_Reply HhsdkInterface::STD_deletePersons(ZSDK_Result* result, int32_t personType,
                                                 const ZSDK_STD_Person* persons, int32_t count)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    const ZSDK_STD_Reply reply = client->deletePersons(personType, persons, count);
    personResult(reply, result);
    return reply;
}

StdCountAnswer HhsdkInterface::STD_getPersonsCount(ZSDK_Result* result, int32_t personType)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    StdCountAnswer answer = client->getPersonsCount(personType);
    personResult(answer.reply, result);
    return answer;
}

StdAttendanceAnswer HhsdkInterface::STD_requestAttendance(ZSDK_Result* result, int32_t personType,
                                                          int32_t pageNumber, int32_t pageSize,
                                                          ZSDK_DateTime begin, ZSDK_DateTime end)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    StdAttendanceAnswer answer = client->requestAttendance(personType, pageNumber, pageSize, begin, end);
    personResult(answer.reply, result);
    return answer;
}

StdPersonAnswer HhsdkInterface::STD_getPersonDetails(ZSDK_Result* result, int32_t personType,
                                                     std::string personId, int32_t withPhoto)
{
    zsdk::person::HhsdkStdClient* client = personClient(result);
    if (!client)
        return {};
    StdPersonAnswer answer = client->getPersonDetails(personType, personId, withPhoto);
    personResult(answer.reply, result);
    return answer;
}

// The play's entry refers to this backend, so the backend must not be destroyed while the play is
// open; the destructor ends the session, and with it the plays, first.
bool HhsdkInterface::doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().play(*this, sessionKey(), *play, result);
}

// Can answer false although the stream has stopped, when just the callback removal failed. Either
// way the play's key is closed and later frames are dropped.
bool HhsdkInterface::doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result)
{
    if (!play)
        return zsdk::fail(result, ZSDK_ERR_BAD_ARGUMENT);
    return liveFlow().stop(sessionKey(), *play, result);
}

bool HhsdkInterface::doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*)
{
    return false;
}

bool HhsdkInterface::doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*)
{
    return false;
}

// The user value is the play's key, not a pointer. The backend is found through that key, so a
// late frame of a stopped play meets no entry and is answered 0 instead of reaching a destroyed
// object. The answer is 1 when a play took the frame.
int32_t HhsdkInterface::liveVideoCallback(int32_t vendorPlay, const HhsdkFrameRecord* frame, uintptr_t user)
{
    if (!frame)
        return 0;
    // The converter works on a copy of the play's clock, so a picture dropped before the first key
    // frame does not advance the play's time.
    return liveFlow().deliver(
        user, vendorPlay, *frame,
        [](const HhsdkFrameRecord& f, const FamilyDescriptor& row, zsdk::PacketClock& clock,
           ZSDK_MediaPacket& packet) { tables::fillMediaPacket(f, row, clock, packet); });
}
