// The wizard's restart-type stages over a scripted device layer: firmware (catalogue answers,
// downloads, upload states, watchdog), reset, the reconnect wait, the free-address walk and the
// dialog's checks, and the operating-mode read and write. Waits are scaled down; every test ends
// with no login left open.
#include "SmartWizardStages.h"

#include "FirmwareUpload.h"
#include "OperatingModeModel.h"
#include "ProxySmartWizardDeviceModel.h"
#include "SmartWizardAddressChecks.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "SmartWizardDigitChannelModel.h"
#include "SmartWizardNetworkStage.h"
#include "SmartWizardOperatingMode.h"
#include "SmartWizardSettingPort.h"
#include "SmartWizardStagePort.h"
#include "WaitUntil.h"
#include "platform/NetworkSource.h"
#include "platform/Pinger.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

// Options hand this account to the controller, addRow() writes it into the rows, and
// FakeLayer::login() compares against it. A reset returns a device's password to kPassword, so a
// reconnection can be recognised by it.
const QString kUser = QStringLiteral("installer");
const QString kPassword = QStringLiteral("Fx7-factory");

// One scripted device of the fake layer.
struct FakeDevice
{
    // Key of the device in FakeLayer's map. It must be spelled exactly as the stages pass it back,
    // in scanByMac() and, through the row's firmware text, in getLastFirmwareVersion().
    std::string mac;
    std::string ip;
    int port = 34567;
    // What login() checks at this moment. resetDevice() sets it back to kPassword and
    // rebootDevice() may replace it again, so it changes in the course of one test.
    QString password = kPassword;
    // The recorder tests set 1. With the default 2 a row is passed over by the operating-mode
    // read.
    int deviceType = 2;
    bool dhcp = true;
    // One entry is used up per login attempt that finds the device. A 0 does not grant the login,
    // it only lets that attempt go on to the credential check: {0, 15} means one normal login,
    // then one answered with 15, then normal logins again.
    std::deque<int> loginScript; // codes answered before the credentials are looked at
    // Firmware
    bool offerAnswered = true;
    // The value 8 leaves the status the caller preset in its struct untouched; another value
    // overwrites it.
    int offerStatus = 8; // as the layer leaves it
    std::string offerUrl;
    // Non-zero refuses the start of the upload, and upload then stays null.
    int uploadCode = 0;
    // Reset, restart and lookup
    int resetCode = 0;
    // With 3, lookups 1 to 3 fail and the fourth finds the device.
    int lookupsBeforeFound = 0;
    bool neverFound = false;
    // A successful lookup also moves the device here, so later logins have to use the new address.
    // Writing an address through setDeviceIpInfo() does not move it.
    std::string foundIp;          // where a lookup finds it; empty: ip
    // Applied at the reboot, which comes after the reset, so it wins over the factory password the
    // reset restored.
    QString passwordAfterRestart; // empty: unchanged
    // Addresses
    int dhcpCode = 0;
    // Refuses the address write alone. The DHCP write before it is still accepted and recorded,
    // which lets a test see whether it is taken back.
    int ipInfoCode = 0;
    // Operating modes
    bool modesSupported = true;
    int modesReadCode = 0;
    // The value 55 is special: the mode is stored and the call succeeds, but the result still
    // carries 55. Other non-zero values refuse the write.
    int modesWriteCode = 0;
    ZSDK_OperatingModeSettings modes;
    // What happened
    int resets = 0;
    // Counts reboot calls; the fake's reboot cannot fail.
    int reboots = 0;
    int lookups = 0;
    // Counts attempts, refused ones included.
    int modeWrites = 0;
    // Accepted writes in order. {false, true} reads as DHCP switched off and then on again.
    std::vector<bool> dhcpWrites;
    // Accepted addresses in dotted form, oldest first; they add up over several runs of the stage.
    std::vector<std::string> ipWrites;
    // Borrowed from the caller of firmwareStartUpgrade() and not cleared when the upload ends. It
    // may be read only while the stage still keeps that struct, so tests copy the callback and
    // user data out of it first.
    ZSDK_FirmwareUpgradeInfo* upload = nullptr;
};

// Holds the calls of one kind at their start until released: a device that answers late.
class HeldCalls
{
public:
    // Set this before the stage is started; a call that has already gone through pass() is not
    // caught.
    void hold(std::string call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = std::move(call);
    }
    // Waiting calls see the cleared name under the mutex and go on. Releasing twice does no harm.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }
    // Stays true once a call was caught, even after release(), so one object can prove one hold.
    // The tests take a fresh layer for a new case.
    bool entered() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    // At the start of a call of that kind.
    void pass(const char* call)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Compares the text of the name. Calls of other kinds go through at once.
        if (m_held != call)
            return;
        m_entered = true;
        // The predicate guards against spurious wakeups. The wait gives up the mutex, so entered()
        // and release() can be called from the test's thread meanwhile.
        m_changed.wait(lock, [this, call] { return m_held != call; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_held;
    bool m_entered = false;
};

// Both ports are served by one object, so the logins of the controller and of the stages land in
// one table, and openLogins() can show a leak of either. Calls may come from several threads; the
// state is guarded by m_mutex. Calls that can be held pass through `held` before taking that
// mutex, otherwise a held call would block logins and the tests' own with().
class FakeLayer : public SmartWizardDevicePort, public SmartWizardStagePort
{
public:
    HeldCalls held;

    FakeDevice& add(FakeDevice device)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // std::move is only a cast here, so device.mac is still intact when it is read as the key.
        // A device already stored under the same MAC is replaced.
        return m_devices[device.mac] = std::move(device);
    }
    // Runs with the device under the layer's lock.
    template <class F> auto with(const std::string& mac, F f)
    {
        // The mutex is not recursive: f must not call back into the layer, or it deadlocks. The
        // plain auto return type hands back a copy, and an unknown MAC throws from at().
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_devices.at(mac));
    }
    // TearDown() expects zero here.
    int openLogins() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_logins.size());
    }

    // --- both ports ---
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Drops the port from "address:port". Without a colon, find() gives npos and the whole
        // text is taken.
        const std::string ip = info->connectString.substr(0, info->connectString.find(':'));
        FakeDevice* device = nullptr;
        // The search goes by the current address and has no break, so when two devices share an
        // address the one with the highest MAC answers.
        for (auto& [mac, d] : m_devices)
            if (d.ip == ip)
                device = &d;
        *result = {};
        if (!device)
            return fail(result, 12); // nobody answers there
        // The script comes before the credentials, as a device that is still starting refuses even
        // the right account.
        if (!device->loginScript.empty()) {
            const int code = device->loginScript.front();
            device->loginScript.pop_front();
            if (code != 0)
                return fail(result, code);
        }
        // A wrong user and a wrong password give the same code, 17.
        if (info->user != kUser.toStdString() || info->password != device->password.toStdString())
            return fail(result, 17);
        // Ids count up from 1, so a login id is not zero and is not handed out twice by one layer.
        info->loginId = reinterpret_cast<ZSDK_LoginId>(++m_lastId);
        // The login is tied to the MAC rather than the address, so it stays usable and can be
        // closed after the device has moved.
        m_logins[info->loginId] = device->mac;
        return true;
    }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *result = {};
        // erase() returns the number of removed entries, so closing the same login twice is
        // reported as a failure instead of passing unnoticed.
        return m_logins.erase(id) ? true : fail(result, ZSDK_ERR_NOT_LOGGED_IN);
    }
    // --- the controller's port ---
    bool startScan(const ZSDK_Search_ScanInfo*, ZSDK_Result*) override { return true; }
    bool stopScan(ZSDK_Result*) override { return true; }
    bool getDhcpState(ZSDK_LoginId id, bool* enabled, ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *enabled = device(id).dhcp;
        *result = {};
        return true;
    }
    bool getGeneralDeviceInfo(ZSDK_LoginInfo*, ZSDK_GeneralDeviceInfo*, ZSDK_Result* result) override
    {
        return fail(result, 50);
    }
    // --- the stages' port ---
    bool getLastFirmwareVersion(const ZSDK_GeneralDeviceInfo* query, ZSDK_FirmwareVersionInfo* info,
                                ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const FakeDevice& d = m_devices.at(query->firmwareBoard); // the tests' rows carry the MAC there
        // Status 8 in the script means "leave the preset", so the stage's own initial value comes
        // back to it.
        info->status = d.offerStatus == 8 ? info->status : d.offerStatus;
        // The address is filled in even when the call then fails, so a stage that looked at the
        // address alone would start a download after a failed answer.
        info->url = d.offerUrl;
        info->hash = "0123456789abcdef0123456789abcdef";
        *result = {};
        // A failed answer carries code 11, yet the fields set above remain filled.
        return d.offerAnswered ? true : fail(result, 11);
    }
    bool firmwareStartUpgrade(ZSDK_LoginId id, ZSDK_FirmwareUpgradeInfo* info, ZSDK_Result* result) override
    {
        // Waits before the layer's mutex is taken, so the rest of the layer keeps answering while
        // this call is held.
        held.pass("firmwareStartUpgrade");
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeDevice& d = device(id);
        *result = {};
        if (d.uploadCode != 0)
            return fail(result, d.uploadCode);
        // Only the start is reported by the return value. The course of the upload comes later,
        // when a test calls the stateCallback of this struct.
        d.upload = info;
        return true;
    }
    // A reset the device takes brings back its factory account.
    bool resetDevice(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        held.pass("resetDevice");
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeDevice& d = device(id);
        // Counted before the refusal: a device that cannot reset shows one reset and no reboot.
        ++d.resets;
        *result = {};
        if (d.resetCode != 0)
            return fail(result, d.resetCode);
        d.password = kPassword;
        return true;
    }
    bool rebootDevice(ZSDK_LoginId id, ZSDK_Result* result) override
    {
        // Open logins survive the fake's reboot, so the stage still has to log out of them or
        // TearDown() finds them.
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeDevice& d = device(id);
        ++d.reboots;
        // Runs after resetDevice() in the reset stage, so a scripted password replaces the factory
        // one and the wizard's known accounts stop working.
        if (!d.passwordAfterRestart.isEmpty())
            d.password = d.passwordAfterRestart;
        *result = {};
        return true;
    }
    bool scanByMac(ZSDK_Search_ScanByMacInfo* info, ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // at() needs the exact text the device was added with; the layer does not normalise MAC
        // addresses.
        FakeDevice& d = m_devices.at(info->mac);
        // Counted before the outcome is decided, so failed lookups show up as well and the count
        // can be compared with lookupsBeforeFound below.
        ++d.lookups;
        *result = {};
        // With lookupsBeforeFound = 3 the counts 1, 2 and 3 still fail and count 4 passes; with 0
        // the first lookup succeeds.
        if (d.neverFound || d.lookups <= d.lookupsBeforeFound)
            return fail(result, 42);
        // The device changes its address here, at the moment it is found. From now on login()
        // answers under foundIp and no longer under the old address.
        if (!d.foundIp.empty())
            d.ip = d.foundIp;
        info->device.ip = d.ip;
        info->device.port = d.port;
        info->device.netmask = "255.255.255.0";
        info->device.gateway = "10.0.0.1";
        info->device.mac = d.mac;
        return true;
    }
    bool setDhcpState(ZSDK_LoginId id, bool enable, ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeDevice& d = device(id);
        *result = {};
        // A refused write is not recorded and leaves the DHCP state as it was.
        if (d.dhcpCode != 0)
            return fail(result, d.dhcpCode);
        // Recorded even when the state does not change, so the list shows the calls and not the
        // transitions.
        d.dhcpWrites.push_back(enable);
        d.dhcp = enable;
        return true;
    }
    bool setDeviceIpInfo(ZSDK_LoginId id, const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override
    {
        held.pass("setDeviceIpInfo");
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeDevice& d = device(id);
        *result = {};
        if (d.ipInfoCode != 0)
            return fail(result, d.ipInfoCode);
        // The octets are joined in index order, o[0] first. The device keeps its old address after
        // this write; it moves when a lookup finds it and foundIp is set. Without foundIp it
        // behaves like a device that accepted the address and did not take it.
        const auto& o = info->address.octets;
        d.ipWrites.push_back(std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) +
                             "." + std::to_string(o[3]));
        return true;
    }
    bool setNetworkConfig(const ZSDK_Search_DeviceAuth*, const ZSDK_Search_NetworkConfig*,
                          ZSDK_Result* result) override
    {
        return fail(result, ZSDK_ERR_NOT_SUPPORTED);
    }
    bool getSupported(ZSDK_LoginId id, int32_t feature) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The feature is compared first, so other features are answered with false without looking
        // up the login.
        return feature == ZSDK_FEATURE_OPERATING_MODE && device(id).modesSupported;
    }
    bool getOperatingModeSettings(ZSDK_LoginId id, ZSDK_OperatingModeSettings* settings,
                                  ZSDK_Result* result) override
    {
        held.pass("getOperatingModeSettings");
        std::lock_guard<std::mutex> lock(m_mutex);
        const FakeDevice& d = device(id);
        *result = {};
        // The caller's settings stay untouched when the read is refused.
        if (d.modesReadCode != 0)
            return fail(result, d.modesReadCode);
        *settings = d.modes;
        return true;
    }
    bool setOperatingModeSettings(ZSDK_LoginId id, const ZSDK_OperatingModeSettings* settings,
                                  ZSDK_Result* result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeDevice& d = device(id);
        *result = {};
        // Counted before the refusal, so an expected count of 1 together with an error status
        // means the stage tried once and did not repeat.
        ++d.modeWrites;
        // 55 is let through: the mode is stored below and the call returns true with 55 in the
        // result, so a caller has to look at the code as well as at the return value.
        if (d.modesWriteCode != 0 && d.modesWriteCode != 55)
            return fail(result, d.modesWriteCode);
        // The current mode is the one value taken over; the list of modes stays as the test
        // scripted it.
        d.modes.currentMode = settings->currentMode;
        result->code = ZSDK_Error(d.modesWriteCode);
        return true;
    }

private:
    // Returns false so that a refusal fits into one return statement or a conditional expression.
    static bool fail(ZSDK_Result* result, int code)
    {
        result->code = ZSDK_Error(code);
        return false;
    }
    // The caller must hold m_mutex, and the reference is good only under it. A login that was
    // closed or not given out throws from at(), so using one is noticed.
    FakeDevice& device(ZSDK_LoginId id) { return m_devices.at(m_logins.at(id)); }

    mutable std::mutex m_mutex;
    std::map<std::string, FakeDevice> m_devices;
    // Open logins by id, with the MAC of their device. An entry goes away by logout() alone.
    std::map<ZSDK_LoginId, std::string> m_logins;
    quintptr m_lastId = 0;
};

// A recorder with two digital channels, reached through the fake layer's logins; its channel
// read may be held. Every write is counted and refused.
class ChannelPort : public SmartWizardSettingPort
{
public:
    explicit ChannelPort(std::shared_ptr<FakeLayer> layer) : m_layer(std::move(layer)) {}

    // Logins go to the shared layer, so those of the channel stage are counted by openLogins()
    // too.
    bool login(ZSDK_LoginInfo* info, ZSDK_Result* result) override { return m_layer->login(info, result); }
    bool logout(ZSDK_LoginId id, ZSDK_Result* result) override { return m_layer->logout(id, result); }
    bool getSupported(ZSDK_LoginId, int32_t feature) override
    {
        return feature == ZSDK_FEATURE_DIGITAL_CHANNELS;
    }
    bool getDeviceInfo(ZSDK_LoginId, ZSDK_DeviceInfo* info, ZSDK_Result* result) override
    {
        // Type 1 is what the tests use for the recorder.
        info->deviceType = 1;
        *result = {};
        return true;
    }
    bool getDigitalChannels(ZSDK_LoginId, ZSDK_DigitalChannelList* list, ZSDK_Result* result) override
    {
        // Uses the layer's HeldCalls, so a test holds this read in the same way as the calls of
        // the layer itself.
        m_layer->held.pass("getDigitalChannels");
        // Two analog and two digital channels, in line with the four names returned by
        // getChannelNames().
        list->analogChannelCount = 2;
        list->channels.resize(2);
        *result = {};
        return true;
    }
    bool getChannelNames(ZSDK_LoginId, std::vector<std::string>* names, ZSDK_Result* result) override
    {
        *names = {"A1", "A2", "D1", "D2"};
        *result = {};
        return true;
    }
    bool changePassword(const ZSDK_LoginInfo*, const std::string&, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool setTime(ZSDK_LoginId, const ZSDK_TimeSettings*, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool getStorageInfo(ZSDK_LoginId, ZSDK_StorageList*, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool formatStorage(ZSDK_LoginId, const ZSDK_StorageList*, uint16_t, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool setDigitalChannels(ZSDK_LoginId, const ZSDK_DigitalChannelList*, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool setChannelNames(ZSDK_LoginId, const std::vector<std::string>*, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool setRecordSettings(ZSDK_LoginId, const ZSDK_RecordSettingsMap*, ZSDK_Result* result) override
    {
        return refuse(result);
    }
    bool setMotionSettings(ZSDK_LoginId, const std::vector<ZSDK_VideoMotionSettings>*,
                           ZSDK_Result* result) override
    {
        return refuse(result);
    }
    // Zero proves that no setting was even attempted, since an attempt is counted although it is
    // refused.
    int writes() const { return m_writes; }

private:
    // The writing calls of this port end here, so a single counter covers them.
    bool refuse(ZSDK_Result* result)
    {
        ++m_writes;
        result->code = ZSDK_ERR_NOT_SUPPORTED;
        return false;
    }
    const std::shared_ptr<FakeLayer> m_layer;
    // Atomic, so the test can read it while a call on another thread counts.
    std::atomic<int> m_writes{0};
};

// A pinger that answers for the addresses it was given, and counts every echo.
class ScriptedPinger : public platform::Pinger
{
public:
    explicit ScriptedPinger(std::set<std::string> answering) : m_answering(std::move(answering)) {}
    // The timeout is ignored: a silent address returns false at once, which keeps a walk over many
    // addresses quick.
    bool ping(const std::string& address, int) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded whatever the answer is, in the order asked. Tests compare the list to find
        // addresses that were skipped or pinged twice.
        m_pinged.push_back(address);
        return m_answering.count(address) > 0;
    }
    // Returns a copy, so the caller can go through it without the lock.
    std::vector<std::string> pinged() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pinged;
    }

private:
    const std::set<std::string> m_answering;
    mutable std::mutex m_mutex;
    // Mutable because ping() is const in the interface but has to record its calls.
    mutable std::vector<std::string> m_pinged;
};

// A PC with one route and one adapter. Both carry interface index 3, which is what ties the
// gateway to the adapter's address and mask.
class FixedNetwork : public platform::NetworkSource
{
public:
    FixedNetwork(std::string gateway, std::string address, std::string mask)
        : m_gateway(std::move(gateway)), m_address(std::move(address)), m_mask(std::move(mask))
    {}
    std::optional<std::vector<platform::Route>> routes() const override
    {
        platform::Route route;
        route.interfaceIndex = 3;
        const QStringList parts = QString::fromStdString(m_gateway).split('.');
        for (int i = 0; i < 4; ++i)
            route.gateway |= parts[i].toUInt() << (8 * i);
        return std::vector<platform::Route>{route};
    }
    std::optional<std::vector<platform::Adapter>> adapters() const override
    {
        return std::vector<platform::Adapter>{{"eth0", 3, {{m_address, m_mask}}}};
    }
    std::vector<std::string> dnsServers() const override { return {"10.9.9.9"}; }

private:
    std::string m_gateway, m_address, m_mask;
};

// `current` is an index into the three modes. modeCount has to agree with the length of the list,
// and the mode tests expect three table rows from it.
ZSDK_OperatingModeSettings threeModes(int current)
{
    ZSDK_OperatingModeSettings settings;
    settings.modeCount = 3;
    settings.currentMode = current;
    settings.modes = {{16, {{2, 8, 0}}}, {8, {{3, 4, 4}}}, {4, {{8, 0, 8}}}};
    return settings;
}

// Holds the parts a controller is built from. A test may replace m_layer or m_pinger and then
// calls start(), which copies the pointers into the options; a replacement after start() does not
// reach the controller. Tests that loop over cases call TearDown() themselves at the end of a
// case, and the framework's own call afterwards finds no controller and does nothing.
class WizardStages : public ::testing::Test
{
protected:
    // A held call or a running wait can occupy a thread, so the pool needs room for other tasks to
    // go on beside it.
    void SetUp() override { m_pool.setMaxThreadCount(16); }

    void start(SmartWizardWaits waits = fastWaits())
    {
        m_model = std::make_shared<SmartWizardDeviceModel>();
        m_proxy = std::make_shared<ProxySmartWizardDeviceModel>();
        m_proxy->setSourceModel(m_model.get());
        SmartWizardController::Options options;
        options.factoryUser = kUser;
        options.factoryPassword = kPassword;
        // The controller and its stages get the same layer, here and in stages.port, so both see
        // the same devices and logins.
        options.port = m_layer;
        options.pool = &m_pool;
        options.closePollMs = 20;
        options.stages.port = m_layer;
        options.stages.pinger = m_pinger;
        options.stages.network = m_network;
        options.stages.operatingMode = &m_operatingMode;
        options.stages.waits = waits;
        // Stands in for the download: it records the address and returns the outcome the test
        // chose, without network access and without writing package.bin. It captures the fixture,
        // so it must not run after the fixture is gone; TearDown() waits for the tasks.
        options.stages.fetch = [this](const QString& md5, const QString& address, int,
                                      const std::function<void(qint64, qint64)>&) {
            std::lock_guard<std::mutex> lock(m_fetchMutex);
            m_fetched << address;
            FirmwarePackageResult result;
            result.outcome = m_fetchOutcome;
            // Looked up at the moment of the call, so a test has to set m_cacheFolder before it
            // starts the upgrade.
            const QDir cache(m_cacheFolder.isEmpty() ? m_cache.path() : m_cacheFolder);
            result.folder = cache.path();
            result.path = cache.filePath("package.bin");
            result.reason = md5.isEmpty() ? "no digest" : QString();
            return result;
        };
        m_controller = std::make_unique<SmartWizardController>(m_model, m_proxy, options);
    }
    // The order matters. The stages and tasks finish first, then the events they posted are
    // delivered, and those may start logout tasks, which the second waitForTasks() catches.
    // Counting the logins earlier could report one that was about to close. A test that destroys
    // the controller itself skips these checks.
    void TearDown() override
    {
        if (m_controller) {
            EXPECT_TRUE(m_controller->stages().waitForIdle(20000));
            EXPECT_TRUE(m_controller->waitForTasks(20000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_controller->waitForTasks(20000)); // the logouts of ended uploads
            EXPECT_EQ(m_layer->openLogins(), 0) << "a login was left open";
        }
        m_controller.reset();
    }
    // Short waits whose proportions still matter: 400 ms with a pause of 10 ms leave room for
    // about 40 lookups, far more than the 4 that the "found late" case needs.
    static SmartWizardWaits fastWaits()
    {
        SmartWizardWaits waits;
        waits.rebootPauseMs = 20;
        waits.reconnectLimitMs = 400;
        waits.lookupPauseMs = 10;
        waits.uploadWatchdogMs = 300;
        return waits;
    }

    // A checked row for a device the layer knows; its firmware text is its MAC (the fake's key).
    void addRow(const FakeDevice& device, bool checked = true, bool fromLayer = true,
                const QString& password = kPassword)
    {
        // The device has to be in the layer before a stage looks for it, because an unknown MAC
        // throws there.
        if (fromLayer)
            m_layer->add(device);
        SmartWizardDeviceModelItem row;
        row.mac = QString::fromStdString(device.mac);
        row.ip = QString::fromStdString(device.ip);
        row.port = device.port;
        row.deviceType = device.deviceType;
        row.login = kUser;
        row.password = password;
        // The layer looks up the firmware query by this text, so it has to equal the MAC under
        // which the device was added.
        row.firmware = row.mac;
        row.dhcp = device.dhcp;
        row.status = Status::NO_ERRORS;
        m_model->addItem(row);
        m_model->setItemStatus(m_model->rowCount() - 1, Status::NO_ERRORS); // as after the search's login
        // The new row is the last one. Stages work on checked rows, so passing checked = false
        // gives a row that is in the table without taking part.
        m_model->select(m_model->rowCount() - 1, checked);
    }
    // Returns a copy of the first row with this MAC. For an unknown MAC it is a default item, so a
    // misspelt address shows up as an unexpected status rather than as a crash.
    SmartWizardDeviceModelItem row(const std::string& mac) const
    {
        for (int i = 0; i < m_model->rowCount(); ++i)
            if (m_model->item(i).mac.toStdString() == mac)
                return m_model->item(i);
        return {};
    }
    int status(const std::string& mac) const { return row(mac).status; }
    bool settled(int timeoutMs = 10000)
    {
        return waitUntil(
            [this] {
                // Idle first: whatever the tasks posted is queued by then, and delivered next.
                const bool idle = m_controller->waitForTasks(0) && m_controller->stages().waitForIdle(0);
                QCoreApplication::processEvents();
                // Idle tasks are not enough: a row whose upload waits for a callback or the
                // watchdog is pending while no task runs for it.
                return idle && !m_model->isPending();
            },
            timeoutMs);
    }
    // Drives the layer's state callback of the device's upload from a thread of its own.
    void report(const std::string& mac, std::vector<int> states)
    {
        ZSDK_FirmwareUpgradeInfo* upload = nullptr;
        // The upload starts on another thread, so its struct may not be there yet. The assertion
        // ends this helper alone; the calling test goes on and fails at its own checks.
        ASSERT_TRUE(
            waitUntil([&] { return (upload = m_layer->with(mac, [](FakeDevice& d) { return d.upload; })); }));
        // Copied before the first call, because a finishing state may let the stage drop the
        // struct.
        const auto callback = upload->stateCallback;
        void* const userData = upload->userData;
        // The callback runs on a foreign thread, as it would from the device layer. After join()
        // the calls have returned, but what they posted to the test's thread may still be queued;
        // settled() delivers it.
        std::thread([callback, userData, states] {
            for (int state : states)
                callback(ZSDK_FirmwareStates(state), 50, nullptr, userData);
        }).join();
    }

    std::shared_ptr<FakeLayer> m_layer = std::make_shared<FakeLayer>();
    // No address answers by default, so the first candidate of a range counts as free.
    std::shared_ptr<ScriptedPinger> m_pinger = std::make_shared<ScriptedPinger>(std::set<std::string>{});
    std::shared_ptr<FixedNetwork> m_network =
        std::make_shared<FixedNetwork>("10.1.2.254", "10.1.7.7", "255.255.0.0");
    // The controller's options hold a plain pointer to this object, so it is declared before
    // m_controller and thereby destroyed after it.
    SmartWizardOperatingMode m_operatingMode;
    QThreadPool m_pool;
    QTemporaryDir m_cache;
    QString m_cacheFolder; // empty: m_cache
    // Guards m_fetched, which the fetch function may append to from a pool thread.
    std::mutex m_fetchMutex;
    QStringList m_fetched;
    FirmwarePackageResult::Outcome m_fetchOutcome = FirmwarePackageResult::Outcome::Downloaded;
    std::shared_ptr<SmartWizardDeviceModel> m_model;
    std::shared_ptr<ProxySmartWizardDeviceModel> m_proxy;
    // Declared last, so it is destroyed first, before the pool, the models and the layer it uses.
    std::unique_ptr<SmartWizardController> m_controller;
};

// A device with the defaults of FakeDevice: factory password, type 2, DHCP on. The firmware
// address is passed to the fixture's fetch function and is not connected to.
FakeDevice camera(const std::string& mac, const std::string& ip)
{
    FakeDevice d;
    d.mac = mac;
    d.ip = ip;
    d.offerUrl = "http://127.0.0.1:1/files/cam.fw.v2.bin";
    return d;
}

// --- firmware ---

TEST_F(WizardStages, FirmwareEndsWithTheStatusOfWhatTheCatalogueAndTheDownloadSay)
{
    using Outcome = FirmwarePackageResult::Outcome;
    struct Case
    {
        const char* name;
        bool answered;
        int layerStatus; // 8: the layer left the preset
        const char* url;
        Outcome download;
        int uploadCode;
        int expected;
        bool fetched;
    };
    // Without an address nothing is fetched, and the status separates "not reachable" (8, the
    // preset kept) from "not found" (2). With an answered address the download goes ahead even if
    // the status is 2, as "upload not offered" shows. A failed answer is not followed although it
    // holds an address. Upload code 3 becomes NOT_SUPPORTED, while 51 becomes FIRMWARE_FAILED.
    const Case cases[] = {
        {"no answer", false, 8, "", Outcome::Downloaded, 0, Status::FIRMWARE_SERVICE_IS_NOT_REACHABLE, false},
        {"true without address", true, 8, "", Outcome::Downloaded, 0,
         Status::FIRMWARE_SERVICE_IS_NOT_REACHABLE, false},
        {"error answer", true, 2, "", Outcome::Downloaded, 0, Status::FIRMWARE_NOT_FOUND, false},
        {"failed with error answer", false, 2, "", Outcome::Downloaded, 0, Status::FIRMWARE_NOT_FOUND, false},
        // An entry without a checksum: refused by the reader after it took the address.
        {"refused entry with an address", false, 2, "0", Outcome::Downloaded, 0, Status::FIRMWARE_NOT_FOUND,
         false},
        {"404 page", true, 8, "http://h/a.b.c.d", Outcome::HttpError, 0, Status::FIRMWARE_FAILED, true},
        {"wrong md5", true, 8, "http://h/a.b.c.d", Outcome::DigestMismatch, 0, Status::FIRMWARE_FAILED, true},
        {"stalled", true, 8, "http://h/a.b.c.d", Outcome::TimedOut, 0, Status::FIRMWARE_FAILED, true},
        {"empty", true, 8, "http://h/a.b.c.d", Outcome::EmptyPackage, 0, Status::FIRMWARE_FAILED, true},
        {"upload not offered", true, 2, "http://h/a.b.c.d", Outcome::Cached, 3, Status::NOT_SUPPORTED, true},
        {"upload refused", true, 8, "http://h/a.b.c.d", Outcome::Downloaded, 51, Status::FIRMWARE_FAILED,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced before start(), so the counters and scripts of the last case do not carry over.
        m_layer = std::make_shared<FakeLayer>();
        m_fetched.clear();
        m_fetchOutcome = c.download;
        start();
        FakeDevice d = camera("00:00:00:00:00:01", "10.0.0.2");
        d.offerAnswered = c.answered;
        d.offerStatus = c.layerStatus;
        d.offerUrl = c.url;
        d.uploadCode = c.uploadCode;
        addRow(d);
        m_controller->upgradeFirmware();
        ASSERT_TRUE(settled());
        EXPECT_EQ(status(d.mac), c.expected);
        EXPECT_EQ(!m_fetched.isEmpty(), c.fetched);
        // None of these cases gets as far as a finished upload, so the reconnect wait must not
        // have looked for the device.
        EXPECT_EQ(m_layer->with(d.mac, [](FakeDevice& x) { return x.lookups; }), 0);
        // Checks this case for open logins and destroys the controller before the next case
        // replaces the layer.
        TearDown();
    }
}

TEST_F(WizardStages, UploadStatesDriveTheRowAndOnlyTheFirstFinishStartsAWait)
{
    struct Case
    {
        const char* name;
        std::vector<int> states;
        int expected;
        int lookups;
    };
    // As the names tell, 99 is the finish, 4 the error and 5 the restart. The first of 99 and 4
    // decides the outcome: {2, 4, 99} stays failed and {2, 99, 99} leads to one wait.
    const Case cases[] = {
        {"whole course", {2, 3, 5, 99}, Status::NO_ERRORS, 1},
        {"finished twice", {2, 99, 99}, Status::NO_ERRORS, 1},
        {"error", {2, 3, 4}, Status::FIRMWARE_FAILED, 0},
        {"error, then a late finish", {2, 4, 99}, Status::FIRMWARE_FAILED, 0},
        {"rebooting alone, then silence", {2, 5}, Status::FIRMWARE_FAILED, 0}, // the watchdog's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer = std::make_shared<FakeLayer>();
        start();
        const FakeDevice d = camera("00:00:00:00:00:02", "10.0.0.3");
        addRow(d);
        m_controller->upgradeFirmware();
        report(d.mac, c.states);
        ASSERT_TRUE(settled());
        EXPECT_EQ(status(d.mac), c.expected);
        // The device is found at the first lookup, so a second wait would show as a count of 2.
        EXPECT_EQ(m_layer->with(d.mac, [](FakeDevice& x) { return x.lookups; }), c.lookups);
        // An upload must leave the registry when it ends, by a state or by the watchdog; a
        // leftover entry would still accept callbacks.
        EXPECT_EQ(m_controller->stages().firmware.runningUploads(), 0);
        TearDown();
    }
}

TEST_F(WizardStages, RebootingAloneStartsNoWaitAndKeepsTheRowBusyUntilTheWatchdog)
{
    SmartWizardWaits waits = fastWaits();
    // Longer than in the other tests, so that REBOOTING and the open login can be observed before
    // the watchdog ends the upload.
    waits.uploadWatchdogMs = 1500;
    start(waits);
    const FakeDevice d = camera("00:00:00:00:00:03", "10.0.0.4");
    addRow(d);
    m_controller->upgradeFirmware();
    report(d.mac, {5});
    ASSERT_TRUE(waitUntil([&] { return status(d.mac) == Status::REBOOTING; }));
    EXPECT_TRUE(m_model->isPending());
    EXPECT_EQ(m_layer->openLogins(), 1); // the upload's login stays while it runs
    // Nothing more is reported, so the row can settle through the watchdog alone; the 10 s of
    // settled() leave ample time for its 1.5 s.
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(d.mac), Status::FIRMWARE_FAILED);
    // A restart state without a finish must not start the reconnect wait.
    EXPECT_EQ(m_layer->with(d.mac, [](FakeDevice& x) { return x.lookups; }), 0);
}

TEST_F(WizardStages, ACallbackOfAnUploadNobodyKnowsIsIgnored)
{
    start();
    // The state callback the stage hands the layer.
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, nullptr, nullptr);
    // An id that was not registered. It is not a valid address either, so the callback has to look
    // it up and must not dereference it.
    FirmwareUploadRegistry::callback(UPGRADE_FINISHED, 100, nullptr,
                                     reinterpret_cast<void*>(quintptr(987654)));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_model->rowCount(), 0);
}

TEST_F(WizardStages, AnUploadThatOutlivesTheWizardCallsBackIntoNothing)
{
    start();
    const FakeDevice d = camera("00:00:00:00:00:0a", "10.0.0.9");
    addRow(d);
    m_controller->upgradeFirmware();
    ZSDK_FirmwareUpgradeInfo* upload = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (upload = m_layer->with(d.mac, [](FakeDevice& x) { return x.upload; })); }));
    // Taken while the stage still owns the struct, which may be gone once the controller is
    // destroyed.
    const auto callback = upload->stateCallback;
    void* const userData = upload->userData;
    // The task that started the upload is done, yet the upload itself is still registered, as the
    // next check shows.
    ASSERT_TRUE(m_controller->waitForTasks(5000));
    EXPECT_EQ(m_controller->stages().firmware.runningUploads(), 1);
    // TearDown() finds no controller afterwards and skips its login check, so the one login left
    // here is checked by the test itself.
    m_controller.reset(); // the upload still runs in the layer
    // A state and a finish arrive after the stage is gone. Both must find no upload behind their
    // user data and return without touching a row.
    std::thread([callback, userData] {
        callback(UPGRADING, 50, nullptr, userData);
        callback(UPGRADE_FINISHED, 100, nullptr, userData);
    }).join();
    QCoreApplication::processEvents();
    // Only the upload's own login is left, for the layer's shutdown to end.
    EXPECT_EQ(m_layer->openLogins(), 1);
}

// --- reset and the reconnect wait ---

// The MAC of a LAN search answer names the upload's work folder, which is emptied before the upload:
// a text that is no MAC address must not reach a folder outside the firmware cache.
TEST_F(WizardStages, AnUploadsWorkFolderStaysInsideTheCacheWhateverTheMacText)
{
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QDir root(sandbox.path());
    // "victim" lies beside the cache. With "/../../victim" as the MAC text,
    // cache/upload-/../../victim would resolve to it, and emptying the work folder would delete
    // kept.txt.
    ASSERT_TRUE(root.mkpath("cache") && root.mkpath("victim/inner"));
    QFile kept(root.filePath("victim/inner/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("precious") == 8);
    kept.close();
    // Set before the upgrade starts, because the fetch function reads it when it is called.
    m_cacheFolder = root.filePath("cache");
    start();

    const char* const notMacs[] = {"/../../victim", "00:11/../../victim/inner", "..", "../victim",
                                   "00:11:22:33:44:55/../../victim"};
    // Separate addresses are needed, as login() finds a device by its address.
    int host = 10;
    for (const char* text : notMacs) {
        FakeDevice d = camera(text, "10.0.0." + std::to_string(host++));
        addRow(d);
    }
    // A real MAC in lower case with dashes, to show that the rejection goes by content and not by
    // one spelling.
    FakeDevice good = camera("00-1a-2b-3c-4d-5e", "10.0.0.30");
    addRow(good);
    m_controller->upgradeFirmware();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return m_layer->with(good.mac, [](FakeDevice& x) { return x.upload != nullptr; });
    }));
    // The bad texts have to end as failed; simply leaving them pending would not do.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return std::all_of(std::begin(notMacs), std::end(notMacs),
                           [&](const char* text) { return status(text) == Status::FIRMWARE_FAILED; });
    }));
    EXPECT_TRUE(QFile::exists(root.filePath("victim/inner/kept.txt")));
    // The exact listing also catches folders created beside the cache, not just deletions.
    EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"cache", "victim"}));
    EXPECT_EQ(QDir(root.filePath("victim")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"inner"});
    const std::string folder = m_layer->with(good.mac, [](FakeDevice& x) { return x.upload->workFolder; });
    // The separators are dropped and the digits put in upper case: 00-1a-2b-3c-4d-5e gives
    // upload-001A2B3C4D5E.
    EXPECT_EQ(QString::fromStdString(folder), QDir(m_cacheFolder).filePath("upload-001A2B3C4D5E"));
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).exists());
    // Ends the upload through its own callback, after which the work folder has to go.
    report(good.mac, {UPGRADE_ERROR});
    ASSERT_TRUE(settled());
    // The removal may come after the row has settled, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return !QDir(QString::fromStdString(folder)).exists(); }))
        << "removed when the upload ended";
}

TEST_F(WizardStages, ResetAndReconnect)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeDevice&)> script;
        int expected;
        int resets;
        int reboots;
        bool waited;
    };
    // The cases fall into two groups. Where the reset was accepted, the stage reboots the device
    // and the wait decides the status. Where the login or the reset failed, there is no reboot and
    // no lookup, and the status is set directly.
    const Case cases[] = {
        {"back at once", [](FakeDevice&) {}, Status::NO_ERRORS, 1, 1, true},
        {"still starting, then up",
         [](FakeDevice& d) {
             // The 0 lets the stage's own login through to the credential check. The next three
             // attempts, made while reconnecting, get 15, and the one after that succeeds.
             d.loginScript = {0, 15, 15, 15};
         },
         Status::NO_ERRORS, 1, 1, true},
        {"found late", [](FakeDevice& d) { d.lookupsBeforeFound = 3; }, Status::NO_ERRORS, 1, 1, true},
        {"never found", [](FakeDevice& d) { d.neverFound = true; }, Status::CONNECTION_TIMEOUT, 1, 1, true},
        {"17 on every pair", [](FakeDevice& d) { d.passwordAfterRestart = "changed-meanwhile"; },
         Status::WRONG_LOGIN_OR_PASSWORD, 1, 1, true},
        {"starting until the limit",
         [](FakeDevice& d) {
             // Far more refusals than the 400 ms limit leaves room for, so the wait ends by its
             // limit and not because the script ran out.
             d.loginScript.assign(400, 15);
             d.loginScript.front() = 0; // the stage's own login
         },
         Status::CONNECTION_TIMEOUT, 1, 1, true},
        {"login refused", [](FakeDevice& d) { d.password = "other"; }, Status::CONNECTION_TIMEOUT, 0, 0,
         false},
        {"cannot reset", [](FakeDevice& d) { d.resetCode = ZSDK_ERR_NOT_SUPPORTED; }, Status::NOT_SUPPORTED,
         1, 0, false},
        {"reset refused", [](FakeDevice& d) { d.resetCode = 55; }, Status::WRITE_CONFIG_ERROR, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer = std::make_shared<FakeLayer>();
        // A row reported at once takes no pause of the wait: with the product's pause, one would
        // outlast the settling.
        SmartWizardWaits waits = fastWaits();
        if (!c.waited)
            waits.rebootPauseMs = 60000;
        start(waits);
        // A device in use, with its own password in its row; a changed password is unknown to the
        // wizard.
        const QString own = QStringLiteral("own-7731");
        FakeDevice d = camera("00:00:00:00:00:04", "10.0.0.5");
        // Set before the script runs, so that the "login refused" case can replace it with a
        // password the row does not have.
        d.password = own;
        c.script(d);
        addRow(d, true, true, own);
        m_controller->setItemStatus(Status::RESETTING);
        m_controller->resetDevice();
        ASSERT_TRUE(settled());
        EXPECT_EQ(status(d.mac), c.expected);
        if (c.expected == Status::NO_ERRORS) {
            // The row started with its own password, so finding kPassword here means that the wait
            // tried the factory account and stored the one that worked.
            EXPECT_EQ(row(d.mac).password.toStdString(), kPassword.toStdString())
                << "the reconnection found the factory account";
        }
        m_layer->with(d.mac, [&](FakeDevice& x) {
            EXPECT_EQ(x.resets, c.resets);
            EXPECT_EQ(x.reboots, c.reboots);
            // Lookups belong to the wait, so this tells whether it was started at all.
            EXPECT_EQ(x.lookups > 0, c.waited);
        });
        TearDown();
    }
}

TEST_F(WizardStages, ADeviceThatCannotResetIsReportedWithoutTheWaitsPause)
{
    SmartWizardWaits waits = fastWaits();
    waits.rebootPauseMs = 60000; // the product's pause: the test would time out if it ran
    start(waits);
    FakeDevice d = camera("00:00:00:00:00:05", "10.0.0.6");
    d.resetCode = ZSDK_ERR_NOT_SUPPORTED;
    addRow(d);
    m_controller->resetDevice();
    // Five seconds are far below the pause of 60 s, so the status can only have been set without
    // it.
    ASSERT_TRUE(waitUntil([&] { return status(d.mac) == Status::NOT_SUPPORTED; }, 5000));
    EXPECT_EQ(m_layer->with(d.mac, [](FakeDevice& x) { return x.reboots; }), 0);
}

// --- addresses ---

TEST(WizardFreeAddresses, TheWalkHandsEachRowItsOwnSilentAddress)
{
    struct Case
    {
        const char* name;
        int rows;
        QVariantList config; // first, last, gateway, mask, dns1, dns2
        std::set<std::string> answering;
        QStringList expected;
        // The exact list of echoes, in order. It shows skipped addresses as well as ones asked
        // twice.
        std::vector<std::string> pinged;
    };
    const QVariantList range{"192.168.1.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""};
    const Case cases[] = {
        {"two rows, first taken",
         2,
         range,
         {"192.168.1.2"},
         {"192.168.1.3", "192.168.1.4"},
         {"192.168.1.2", "192.168.1.3", "192.168.1.4"}},
        {"foreign network part",
         1,
         {"10.0.0.5", "10.0.0.9", "192.168.1.1", "255.255.255.0", "", ""},
         {},
         {"192.168.1.5"},
         {"192.168.1.5"}},
        {"used up",
         3,
         {"192.168.1.5", "192.168.1.6", "192.168.1.1", "255.255.255.0", "", ""},
         {"192.168.1.6"},
         {"192.168.1.5", "", ""},
         {"192.168.1.5", "192.168.1.6"}},
        {"first after last",
         1,
         {"192.168.1.9", "192.168.1.5", "192.168.1.1", "255.255.255.0", "", ""},
         {},
         {""},
         {}},
        {"/32", 1, {"192.168.1.1", "192.168.1.1", "192.168.1.1", "255.255.255.255", "", ""}, {}, {""}, {}},
        {"range over gateway and broadcast",
         3,
         {"192.168.1.0", "192.168.1.255", "192.168.1.1", "255.255.255.0", "", ""},
         {},
         {"192.168.1.2", "192.168.1.3", "192.168.1.4"},
         {"192.168.1.2", "192.168.1.3", "192.168.1.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPinger pinger(c.answering);
        // The result has one entry per row, in row order.
        EXPECT_EQ(SmartWizardNetworkStage::freeAddresses(c.rows, c.config, pinger), c.expected);
        EXPECT_EQ(pinger.pinged(), c.pinged); // none twice
    }
}

TEST(WizardStaticIpDialog, OnlyASoundConfigurationMayBeApplied)
{
    struct Case
    {
        QVariantList config;
        // Index of the value at fault in config, or -1 when it may be applied.
        int field;
    };
    // The second DNS server may be empty, the first may not. Besides the syntax, both ends of the
    // range must lie in the gateway's network and in order; a reversed range is blamed on the
    // first address, field 0. A list with one value fails at index 1, the first value that is
    // absent.
    const Case cases[] = {
        {{"192.168.1.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", "8.8.4.4"}, -1},
        {{"192.168.1.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""}, -1},
        {{"10.1.0.2", "10.1.255.254", "10.1.2.254", "255.255.0.0", "10.9.9.9", ""}, -1},
        {{"192.168.1.256", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""}, 0},
        {{"192.168.1.2", "abc", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""}, 1},
        {{"192.168.1.2", "192.168.1.254", "", "255.255.255.0", "8.8.8.8", ""}, 2},
        {{"192.168.1.2", "192.168.1.254", "192.168.1.1", "255.0.255.0", "8.8.8.8", ""}, 3},
        {{"192.168.1.2", "192.168.1.254", "192.168.1.1", "0.0.0.0", "8.8.8.8", ""}, 3},
        {{"192.168.1.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8", ""}, 4},
        {{"192.168.1.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", "x"}, 5},
        {{"192.168.2.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""}, 0},
        {{"192.168.1.2", "192.168.2.254", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""}, 1},
        {{"192.168.1.9", "192.168.1.5", "192.168.1.1", "255.255.255.0", "8.8.8.8", ""},
         0}, // first above last
        {{"192.168.1.2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.value(0).toString().toStdString() + " .. " +
                     c.config.value(3).toString().toStdString());
        EXPECT_EQ(SmartWizardNetworkStage::staticIpConfigError(c.config), c.field);
    }
    // This list is ordered address, mask, gateway, then DNS servers and account, so the indices
    // differ from those above.
    EXPECT_EQ(SmartWizardNetworkStage::networkConfigError(
                  {"10.0.0.7", "255.255.255.0", "10.0.0.1", "10.0.0.1", "", "admin", "pw"}),
              -1);
    EXPECT_EQ(SmartWizardNetworkStage::networkConfigError(
                  {"10.0.0.7", "255.255.255.0", "10.0.1.1", "10.0.0.1", "", "admin", "pw"}),
              2);
    EXPECT_EQ(SmartWizardNetworkStage::networkConfigError(
                  {"10.0.0.7", "255.255.0.255", "10.0.0.1", "10.0.0.1", "", "admin", "pw"}),
              1);
}

// The checks the static-address dialog and the row edit ask through QML: each fault tied to its
// field and to the text that explains it.
TEST(WizardAddressChecks, AddressesAndMasks)
{
    const std::pair<const char*, qint64> addresses[] = {
        {"0.0.0.0", 0},
        {"255.255.255.255", 4294967295},
        {"192.168.1.20", 3232235796},
        {" 10.0.0.1 ", 167772161},
        {"192.168.1.256", -1},
        {"192.168.1", -1},
        {"1.2.3.4.5", -1},
        {"1..3.4", -1},
        {"1.2.3.-4", -1},
        {"1.2.3.x", -1},
        {"1.2.3.0004", -1},
        {"", -1},
        {"1.2.3.+4", -1},
    };
    for (const auto& [text, value] : addresses) {
        const std::optional<quint32> parsed = SmartWizardAddressChecks::parseAddress(text);
        EXPECT_EQ(parsed ? qint64(*parsed) : -1, value) << text;
    }
    const std::pair<const char*, bool> masks[] = {
        {"255.255.255.0", true},   {"255.255.0.0", true},     {"128.0.0.0", true},
        {"255.255.255.255", true}, {"255.255.255.192", true}, {"0.0.0.0", false},
        {"255.0.255.0", false},    {"0.255.255.255", false},  {"255.255.255.1", false},
    };
    // The optional is dereferenced without a test, so the texts in this table have to be
    // well-formed addresses.
    for (const auto& [text, mask] : masks)
        EXPECT_EQ(SmartWizardAddressChecks::isMask(*SmartWizardAddressChecks::parseAddress(text)), mask)
            << text;
}

TEST(WizardAddressChecks, FaultsOfTheStaticAddressDialogAndTheRowEdit)
{
    using Faults = std::vector<std::pair<QString, QString>>;
    const QString bad = "devices.settings.networking.errors.bad_address";
    const QString badMask = "devices.settings.networking.errors.bad_mask";
    const QString outside = "devices.settings.networking.errors.range_outside_network";
    // Turns the faults into plain pairs, which can be compared as a list; their order counts too.
    const auto faults = [](const QVector<SmartWizardAddressChecks::Fault>& found) {
        Faults list;
        for (const auto& fault : found)
            list.emplace_back(fault.field, fault.error);
        return list;
    };
    // A valid set of fields. A case overrides some of them, so a fault that is reported comes from
    // the changed values.
    const QVariantMap suggested{{"first", "192.168.1.2"},   {"last", "192.168.1.254"},
                                {"gateway", "192.168.1.1"}, {"mask", "255.255.255.0"},
                                {"dns1", "192.168.1.1"},    {"dns2", "8.8.8.8"}};
    struct Case
    {
        const char* name;
        QVariantMap changes;
        Faults expected;
    };
    const Case dialog[] = {
        {"suggested values", {}, {}},
        {"one-address range", {{"first", "192.168.1.9"}, {"last", "192.168.1.9"}}, {}},
        {"wide network",
         {{"gateway", "10.1.2.254"},
          {"mask", "255.255.0.0"},
          {"first", "10.1.0.2"},
          {"last", "10.1.255.254"},
          {"dns1", "10.1.2.254"}},
         {}},
        {"dns part too big", {{"dns2", "8.8.8.800"}}, {{"dns2", bad}}},
        {"no second dns", {{"dns2", ""}}, {}},
        {"no first dns", {{"dns1", ""}}, {{"dns1", bad}}},
        {"gateway and last bad",
         {{"gateway", "192.168.1"}, {"last", "a"}},
         {{"last", bad}, {"gateway", bad}}},
        {"mask with a hole", {{"mask", "255.0.255.0"}}, {{"mask", badMask}}},
        {"range in another network",
         {{"first", "10.0.0.5"}, {"last", "10.0.0.9"}},
         {{"first", outside}, {"last", outside}}},
        {"last outside a /25", {{"mask", "255.255.255.128"}}, {{"last", outside}}},
        {"first above last",
         {{"first", "192.168.1.100"}, {"last", "192.168.1.99"}},
         {{"first", "devices.settings.networking.errors.range_order"}}},
        {"network above 128.0.0.0",
         {{"gateway", "200.1.1.1"}, {"first", "200.1.1.2"}, {"last", "200.1.1.130"}},
         {}},
    };
    for (const Case& c : dialog) {
        // Starts from a fresh copy, so the changes of one case do not reach the next.
        QVariantMap fields = suggested;
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            fields.insert(it.key(), it.value());
        EXPECT_EQ(faults(SmartWizardAddressChecks::staticIpFaults(fields)), c.expected) << c.name;
    }

    const QVariantMap device{{"address", "127.140.121.3"},
                             {"mask", "255.0.0.0"},
                             {"gateway", "127.0.0.1"},
                             {"dns1", "127.0.0.1"},
                             {"dns2", ""}};
    const Case edit[] = {
        {"as read, second dns empty", {}, {}},
        {"address with spaces", {{"address", " 127.1.2.3 "}}, {}},
        {"address part too big", {{"address", "127.0.0.300"}}, {{"address", bad}}},
        {"no gateway", {{"gateway", ""}}, {{"gateway", bad}}},
        {"mask with a hole", {{"mask", "255.0.255.0"}}, {{"mask", badMask}}},
        {"gateway in another network",
         {{"mask", "255.255.255.0"}},
         {{"gateway", "devices.settings.networking.errors.gateway_outside_network"}}},
    };
    for (const Case& c : edit) {
        QVariantMap fields = device;
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            fields.insert(it.key(), it.value());
        EXPECT_EQ(faults(SmartWizardAddressChecks::networkFaults(fields)), c.expected) << c.name;
    }

    // What QML gets: one {field, error} per fault.
    SmartWizardAddressChecks checks;
    QVariantMap fields = suggested;
    fields.insert("mask", "255.0.255.0");
    // A mask fault must give a single entry here; the range is not judged against a mask that
    // cannot be used.
    EXPECT_EQ(checks.staticIpErrors(fields),
              (QVariantList{QVariantMap{{"field", "mask"}, {"error", badMask}}}));
    EXPECT_TRUE(checks.networkErrors(device).isEmpty());
}

TEST_F(WizardStages, TheDialogIsOfferedThePcNetworkOnlyWithACheckedRow)
{
    start();
    // Without a checked row the answer is an empty list.
    EXPECT_TRUE(m_controller->getSystemConfig().isEmpty());
    addRow(camera("00:00:00:00:00:06", "10.1.0.9"));
    EXPECT_EQ(m_controller->getSystemConfig(),
              (QVariantList{"10.1.2.254", "255.255.0.0", "10.9.9.9", "8.8.8.8", "10.1.0.2", "10.1.255.254"}));
}

TEST_F(WizardStages, StaticAddresses)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeDevice&)> script;
        std::set<std::string> answering;
        int expected;
        std::vector<bool> dhcpWrites;
        std::vector<std::string> ipWrites;
    };
    const QVariantList config{"10.0.0.2", "10.0.0.4", "10.0.0.1", "255.255.255.0", "10.0.0.1", ""};
    const Case cases[] = {
        {"moves",
         [](FakeDevice& d) { d.foundIp = "10.0.0.3"; },
         {"10.0.0.2"},
         Status::NO_ERRORS,
         {false},
         {"10.0.0.3"}},
        {"did not move", [](FakeDevice&) {}, {"10.0.0.2"}, Status::CONNECTION_TIMEOUT, {false}, {"10.0.0.3"}},
        {"address refused",
         [](FakeDevice& d) { d.ipInfoCode = 52; },
         {"10.0.0.2"},
         Status::WRITE_CONFIG_ERROR,
         {false, true},
         {}},
        {"cannot set addresses",
         [](FakeDevice& d) { d.dhcpCode = ZSDK_ERR_NOT_SUPPORTED; },
         {},
         Status::NOT_SUPPORTED,
         {},
         {}},
        {"range used up",
         [](FakeDevice&) {},
         {"10.0.0.2", "10.0.0.3", "10.0.0.4"},
         Status::WRITE_CONFIG_ERROR,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer = std::make_shared<FakeLayer>();
        // Replaced before start(), which copies the pointer into the options.
        m_pinger = std::make_shared<ScriptedPinger>(c.answering);
        start();
        FakeDevice d = camera("00:00:00:00:00:07", "10.0.0.50");
        c.script(d);
        addRow(d);
        m_controller->setStaticIP(config);
        ASSERT_TRUE(settled());
        EXPECT_EQ(status(d.mac), c.expected);
        m_layer->with(d.mac, [&](FakeDevice& x) {
            EXPECT_EQ(x.dhcpWrites, c.dhcpWrites);
            EXPECT_EQ(x.ipWrites, c.ipWrites);
        });
        if (c.expected == Status::NO_ERRORS) {
            // The row has to follow the device, otherwise the next login would go to the old
            // address.
            EXPECT_EQ(row(d.mac).ip, "10.0.0.3");
            EXPECT_EQ(row(d.mac).gateway, "10.0.0.1");
        }
        TearDown();
    }
}

TEST_F(WizardStages, TwoRowsNeverGetOneAddressAndAnInvalidDialogWritesNothing)
{
    m_pinger = std::make_shared<ScriptedPinger>(std::set<std::string>{"10.0.0.2"});
    start();
    FakeDevice a = camera("00:00:00:00:00:08", "10.0.0.60");
    a.foundIp = "10.0.0.3";
    FakeDevice b = camera("00:00:00:00:00:09", "10.0.0.61");
    b.foundIp = "10.0.0.4";
    addRow(a);
    addRow(b);
    m_controller->setStaticIP({"10.0.0.2", "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.1", ""});
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(a.mac), Status::NO_ERRORS);
    EXPECT_EQ(status(b.mac), Status::NO_ERRORS);
    EXPECT_EQ(m_layer->with(a.mac, [](FakeDevice& x) { return x.ipWrites; }),
              std::vector<std::string>{"10.0.0.3"});
    EXPECT_EQ(m_layer->with(b.mac, [](FakeDevice& x) { return x.ipWrites; }),
              std::vector<std::string>{"10.0.0.4"});

    // Run again: the addresses the wizard's devices hold (or were handed) are not offered, though
    // a restarting device would not answer the ping.
    m_controller->setStaticIP({"10.0.0.2", "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.1", ""});
    ASSERT_TRUE(settled());
    // The lists hold both runs. The second run goes on with .5 and .6, because .3 and .4 belong to
    // the wizard's own devices.
    EXPECT_EQ(m_layer->with(a.mac, [](FakeDevice& x) { return x.ipWrites; }),
              (std::vector<std::string>{"10.0.0.3", "10.0.0.5"}));
    EXPECT_EQ(m_layer->with(b.mac, [](FakeDevice& x) { return x.ipWrites; }),
              (std::vector<std::string>{"10.0.0.4", "10.0.0.6"}));
    // The echoes of both runs together. A count of 1 shows that the second run left these
    // addresses out without asking again.
    const std::vector<std::string> pinged = m_pinger->pinged();
    EXPECT_EQ(std::count(pinged.begin(), pinged.end(), "10.0.0.3"), 1);
    EXPECT_EQ(std::count(pinged.begin(), pinged.end(), "10.0.0.4"), 1);

    // The mask has a gap, so the whole request is turned down before a device is written to.
    m_controller->setStaticIP({"10.0.0.2", "10.0.0.20", "10.0.0.1", "255.0.255.0", "10.0.0.1", ""});
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(a.mac), Status::WRITE_CONFIG_ERROR);
    EXPECT_EQ(m_layer->with(a.mac, [](FakeDevice& x) { return x.ipWrites.size(); }), 2u);
}

// An address is kept from later rows only within the run that handed it out, and only while its
// write may have reached the device: a refused write gives it back, a new search starts afresh.
TEST_F(WizardStages, HandedOutAddressesBelongToTheirRunAndAFailedWriteGivesItsBack)
{
    const QVariantList config{"10.0.0.2", "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.1", ""};
    m_pinger = std::make_shared<ScriptedPinger>(std::set<std::string>{"10.0.0.2"});
    start();
    FakeDevice refusing = camera("00:00:00:00:00:0a", "10.0.0.70");
    refusing.ipInfoCode = 52;
    addRow(refusing);
    m_controller->setStaticIP(config);
    ASSERT_TRUE(settled());
    ASSERT_EQ(status(refusing.mac), Status::WRITE_CONFIG_ERROR);

    // Same run: the refused address is offered again.
    FakeDevice first = camera("00:00:00:00:00:0b", "10.0.0.71");
    first.foundIp = "10.0.0.3";
    addRow(first);
    // Unchecks the refusing device, so the next run is about the new row alone.
    m_model->select(0, false);
    m_controller->setStaticIP(config);
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(first.mac), Status::NO_ERRORS);
    EXPECT_EQ(m_layer->with(first.mac, [](FakeDevice& x) { return x.ipWrites; }),
              std::vector<std::string>{"10.0.0.3"});

    // A new run (a new search): what the last one handed out is not held back any more.
    m_controller->clean();
    FakeDevice second = camera("00:00:00:00:00:0c", "10.0.0.72");
    second.foundIp = "10.0.0.3";
    addRow(second);
    m_controller->setStaticIP(config);
    ASSERT_TRUE(settled());
    EXPECT_EQ(status(second.mac), Status::NO_ERRORS);
    EXPECT_EQ(m_layer->with(second.mac, [](FakeDevice& x) { return x.ipWrites; }),
              std::vector<std::string>{"10.0.0.3"});
}

// --- operating modes ---

TEST_F(WizardStages, OperatingModeReadAndWrite)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeDevice&)> script;
        // Index of the table row to check; the recorder starts with mode 1.
        int chosen;
        int expected;
        int writes;
        int reboots;
    };
    // Choosing the current mode writes nothing. Code 55 means that the mode was stored but needs a
    // restart, which leads to one reboot and the reconnect wait; without 55 the stage is done
    // after the write. Refused writes are tried once and cause no reboot.
    const Case cases[] = {
        {"current mode", [](FakeDevice&) {}, 1, Status::NO_ERRORS, 0, 0},
        {"applied at once", [](FakeDevice&) {}, 2, Status::NO_ERRORS, 1, 0},
        {"restart needed", [](FakeDevice& d) { d.modesWriteCode = 55; }, 2, Status::NO_ERRORS, 1, 1},
        {"restart needed, never back",
         [](FakeDevice& d) {
             d.modesWriteCode = 55;
             d.neverFound = true;
         },
         0, Status::CONNECTION_TIMEOUT, 1, 1},
        {"write refused", [](FakeDevice& d) { d.modesWriteCode = 80; }, 0, Status::WRITE_CONFIG_ERROR, 1, 0},
        {"write not offered", [](FakeDevice& d) { d.modesWriteCode = 3; }, 0, Status::NOT_SUPPORTED, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer = std::make_shared<FakeLayer>();
        start();
        FakeDevice recorder = camera("00:00:00:00:01:01", "10.0.1.2");
        recorder.deviceType = 1;
        recorder.modes = threeModes(1);
        c.script(recorder);
        // A protocol-1 camera offers the feature, yet is never asked: only type 1 is the recorder.
        FakeDevice cam = camera("00:00:00:00:01:02", "10.0.1.3");
        // If the camera were read after all, this code would turn its row into an error, which the
        // status check below would notice.
        cam.modesReadCode = 80;
        addRow(recorder);
        addRow(cam);
        // Connected before the read is started, so the signal cannot be missed.
        QSignalSpy dialog(m_controller.get(), &SmartWizardController::showDialogOperationMode);
        m_controller->getOperatingMode();
        ASSERT_TRUE(waitUntil([&] { return dialog.count() == 1; }));
        EXPECT_EQ(status(cam.mac), Status::NO_ERRORS);
        // The recorder's row keeps this status while the dialog is open, so the test waits for the
        // signal here and not for the rows to settle.
        EXPECT_EQ(status(recorder.mac), Status::GET_OPERATION_MODE);
        // The table belongs to the fixture and is used by all the cases; the read fills it anew,
        // which is why its content is checked before a row is chosen.
        OperatingModeModel* table = m_operatingMode.model();
        ASSERT_EQ(table->rowCount(), 3);
        EXPECT_EQ(table->getCurrentMode(), 1);
        // Setting the checked role picks the mode, as a click in the dialog would;
        // setOperatingMode() then reads the choice from the table.
        table->setData(table->index(c.chosen, 0), true, OperatingModeModel::CheckedRole);
        m_controller->setOperatingMode();
        ASSERT_TRUE(settled());
        EXPECT_EQ(status(recorder.mac), c.expected);
        m_layer->with(recorder.mac, [&](FakeDevice& x) {
            EXPECT_EQ(x.modeWrites, c.writes);
            EXPECT_EQ(x.reboots, c.reboots);
        });
        TearDown();
    }
}

TEST_F(WizardStages, NoDialogWithoutARecorderWhoseModesCanBeRead)
{
    struct Case
    {
        const char* name;
        int deviceType;
        bool supported;
        int readCode;
        bool second; // a second row in the table
        int expected;
    };
    // A dialog needs a recorder of type 1 that supports modes and a second row in the table.
    // Missing any of these leaves the row without an error; a read that fails is reported in the
    // row, 3 as NOT_SUPPORTED and 80 as WRITE_CONFIG_ERROR.
    const Case cases[] = {
        {"camera only", 2, true, 0, true, Status::NO_ERRORS},
        {"recorder alone in the table", 1, true, 0, false, Status::NO_ERRORS},
        {"no modes", 1, false, 0, true, Status::NO_ERRORS},
        {"read refused", 1, true, 80, true, Status::WRITE_CONFIG_ERROR},
        {"read not offered", 1, true, 3, true, Status::NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer = std::make_shared<FakeLayer>();
        start();
        FakeDevice d = camera("00:00:00:00:02:01", "10.0.2.2");
        d.deviceType = c.deviceType;
        d.modesSupported = c.supported;
        d.modesReadCode = c.readCode;
        d.modes = threeModes(0);
        addRow(d);
        // This row is unchecked: it counts towards the size of the table but takes no part in the
        // read.
        if (c.second)
            addRow(camera("00:00:00:00:02:02", "10.0.2.3"), false);
        QSignalSpy dialog(m_controller.get(), &SmartWizardController::showDialogOperationMode);
        m_controller->getOperatingMode();
        ASSERT_TRUE(settled());
        // Delivers signals that are still queued, so that a dialog opened late would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.count(), 0);
        EXPECT_EQ(status(d.mac), c.expected);
        TearDown();
    }
}

TEST_F(WizardStages, RegisteringTheTypesAgainKeepsTheTablePublished)
{
    QQmlEngine engine;
    m_operatingMode.setEngine(&engine);
    // The second round registers again on the same engine. The context property must still hold
    // the same model and not be lost or replaced.
    for (int i = 0; i < 2; ++i) {
        m_operatingMode.registerTypes();
        EXPECT_EQ(engine.rootContext()->contextProperty("hvrModeModel").value<QObject*>(),
                  static_cast<QObject*>(m_operatingMode.model()));
    }
}

// --- the close ---

TEST_F(WizardStages, NoStageStartsWhileTheCloseRuns)
{
    SmartWizardWaits waits = fastWaits();
    // Long enough for the close and the refused calls below to fall into the pause of the running
    // reset.
    waits.rebootPauseMs = 800;
    start(waits);
    const FakeDevice d = camera("00:00:00:00:03:01", "10.0.3.2");
    addRow(d);
    m_controller->setItemStatus(Status::RESETTING);
    m_controller->resetDevice();
    // The device has taken the reset and is in its wait, so the close has something to wait for.
    ASSERT_TRUE(waitUntil([&] { return status(d.mac) == Status::REBOOTING; }));
    QSignalSpy closed(m_controller.get(), &SmartWizardController::closeWait);
    m_controller->closeSmartWizard();
    EXPECT_TRUE(m_controller->closing());
    // These calls come while closing() is true. They have to be dropped without a trace, which the
    // checks on upload and ipWrites confirm.
    m_controller->upgradeFirmware();
    m_controller->setStaticIP({"10.0.0.2", "10.0.0.20", "10.0.0.1", "255.255.255.0", "10.0.0.1", ""});
    m_controller->getOperatingMode();
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }, 10000)); // after the wait ended
    EXPECT_FALSE(m_controller->closing());
    m_layer->with(d.mac, [](FakeDevice& x) {
        EXPECT_EQ(x.upload, nullptr);
        EXPECT_TRUE(x.ipWrites.empty());
        // The reset that was running is neither repeated nor undone.
        EXPECT_EQ(x.resets, 1);
    });
}

// Close is pressed while a stage waits for its device's answer. However the stage ends, the close
// ends: a read that comes back during the close opens no dialog, writes nothing and settles its
// rows; the restart-type stages end by their own limits (the reconnect wait, the upload's watchdog).
TEST_F(WizardStages, TheCloseEndsWhicheverStageWaitsForItsDevice)
{
    struct Case
    {
        const char* name;
        // Has to be spelled exactly like the name given to pass(). Otherwise the call is not
        // caught and the wait for entered() below fails.
        const char* held; // the call that answers only after Close
        std::function<void(SmartWizardController&)> stage;
    };
    const Case cases[] = {
        {"operating-mode read", "getOperatingModeSettings",
         [](SmartWizardController& c) { c.getOperatingMode(); }},
        {"channel read", "getDigitalChannels", [](SmartWizardController& c) { c.getDigitalChannels(); }},
        {"reset", "resetDevice",
         [](SmartWizardController& c) {
             c.setItemStatus(Status::RESETTING);
             c.resetDevice();
         }},
        {"firmware", "firmwareStartUpgrade", [](SmartWizardController& c) { c.upgradeFirmware(); }},
        {"static address", "setDeviceIpInfo",
         [](SmartWizardController& c) {
             c.setStaticIP({"10.0.0.2", "10.0.0.4", "10.0.0.1", "255.255.255.0", "10.0.0.1", ""});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_layer = std::make_shared<FakeLayer>();
        m_pinger = std::make_shared<ScriptedPinger>(std::set<std::string>{"10.0.0.2"});
        start();
        // Built on this case's layer, so its logins and its held read belong to the same
        // bookkeeping.
        const auto channelPort = std::make_shared<ChannelPort>(m_layer);
        // The controller gets a plain pointer to this local object, so TearDown() at the end of
        // the body destroys the controller while the object still exists.
        SmartWizardDigitChannelModel channels({channelPort, nullptr, 1});
        m_controller->setDigitChannelModel(&channels);
        FakeDevice recorder = camera("00:00:00:00:04:01", "10.0.0.50");
        // As a type 1 device with modes, this row takes part in the operating-mode read as well as
        // in the other stages.
        recorder.deviceType = 1;
        recorder.modes = threeModes(0);
        addRow(recorder);
        addRow(camera("00:00:00:00:04:02", "10.0.0.51"));
        QSignalSpy closed(m_controller.get(), &SmartWizardController::closeWait);
        QSignalSpy modeDialog(m_controller.get(), &SmartWizardController::showDialogOperationMode);
        QSignalSpy channelDialog(m_controller.get(), &SmartWizardController::showDialogDigitalChannels);
        // Set before the stage starts, so the call cannot slip through.
        m_layer->held.hold(c.held);
        // Releases the held call also when an assertion leaves the test early. Without it the
        // blocked thread would stay blocked and TearDown() would wait until its limits ran out.
        struct Release
        {
            FakeLayer& layer;
            ~Release() { layer.held.release(); }
        } release{*m_layer};

        c.stage(*m_controller);
        // Makes sure that the close comes while the device's answer is still outstanding, not
        // before the call or after it.
        ASSERT_TRUE(waitUntil([&] { return m_layer->held.entered(); }));
        m_controller->closeSmartWizard();
        // Lets the close take effect with the call still held, before the answer is released on
        // the next line.
        QCoreApplication::processEvents();
        m_layer->held.release();
        EXPECT_TRUE(waitUntil([&] { return closed.count() == 1; }, 10000)) << "the close never ended";
        EXPECT_FALSE(m_controller->closing());
        // The close empties the table, so a late answer has no row left to write to.
        EXPECT_EQ(m_model->rowCount(), 0);
        EXPECT_EQ(modeDialog.count(), 0);
        EXPECT_EQ(channelDialog.count(), 0);
        m_layer->with(recorder.mac, [](FakeDevice& x) { EXPECT_EQ(x.modeWrites, 0); });
        // The channel read that came back during the close must not lead to a write, not even one
        // the port refuses.
        EXPECT_EQ(channelPort->writes(), 0);
        TearDown();
    }
}

} // namespace
