// A backend whose login answer is scripted, installed through the layer's factory hook.
// It offers nothing beyond the base's operations except a MAC address text and a
// person count, so tests can tell which backend a call reached.
#pragma once

#include "backend/BackendFactory.h"
#include "backend/BaseSdkInterface.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zsdk::testing {

// The answer and the code are separate, so a script can also return true together with an error.
// The members are set by position, as in {false, ZSDK_ERR_LOGIN_FAILED, -3}.
struct LoginScript
{
    bool answer = true;
    ZSDK_Error code = ZSDK_OK;
    int32_t vendorCode = 0;
};

// Counts of what scripted backends saw, shared by every backend of a test.
struct BackendLog
{
    std::vector<int32_t> loginProtocols; // protocol of each login attempt, in order
    // The three login lists grow together, so the same index in each belongs to the same attempt.
    std::vector<std::string> loginHosts;
    std::vector<int32_t> loginPorts;
    int destroyed = 0;
    int loggedOut = 0;
};

class ScriptedBackend : public BaseSdkInterface
{
public:
    // The log is kept by reference and written to even by the destructor, so it must outlive the
    // backend.
    ScriptedBackend(int32_t protocol, LoginScript script, BackendLog& log, std::string mac)
        : protocol_(protocol), script_(script), log_(log), mac_(std::move(mac))
    {}
    ~ScriptedBackend() override { ++log_.destroyed; }

    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override
    {
        // Recorded before the script is looked at, so refused logins are in the log too.
        log_.loginProtocols.push_back(info->protocol);
        log_.loginHosts.push_back(info->host);
        log_.loginPorts.push_back(info->port);
        if (result) {
            *result = ZSDK_Result{script_.code, script_.vendorCode, 0};
        }
        // Device data is filled in only if both the answer and the code say success; otherwise the
        // base's data stays as it was. The channel count is set to the protocol number, so 7
        // channels point to the backend for protocol 7.
        if (script_.answer && script_.code == ZSDK_OK) {
            cachedDeviceInfo_.deviceType = 1;
            cachedDeviceInfo_.typeName = deviceTypeName(1);
            cachedDeviceInfo_.totalChannels = protocol_;
        }
        return script_.answer;
    }

    bool logout(ZSDK_Result* result) override
    {
        ++log_.loggedOut;
        if (result) {
            *result = ZSDK_Result{};
        }
        return true;
    }

    bool getSupported(int32_t feature) override { return feature == ZSDK_FEATURE_LIVE_VIDEO; }

    // The result may be null, but the caller must pass a valid mac pointer.
    bool getMacAddress(std::string* mac, ZSDK_Result* result) override
    {
        *mac = mac_;
        if (result) {
            *result = ZSDK_Result{};
        }
        return true;
    }

    // Returns the requested person type in the reply, so a test can see that the argument arrived;
    // the count is 42 for every type.
    StdCountAnswer STD_getPersonsCount(ZSDK_Result* result, int32_t personType) override
    {
        if (result) {
            *result = ZSDK_Result{};
        }
        return StdCountAnswer{ZSDK_STD_Reply{0, personType}, 42};
    }

    // Returns the same twenty persons, p0 to p19, whatever the three unnamed numbers ask for. Only
    // the person type is taken over from the request.
    StdPersonsAnswer STD_getPersons(ZSDK_Result* result, int32_t personType, int32_t, int32_t,
                                    int32_t) override
    {
        if (result) {
            *result = ZSDK_Result{};
        }
        StdPersonsAnswer answer;
        for (int i = 0; i < 20; ++i) {
            ZSDK_STD_Person person;
            person.id = "p" + std::to_string(i);
            person.PersonType = static_cast<ZSDK_STD_PersonType>(personType);
            person.PersonInfo.PersonId = person.id;
            answer.persons.push_back(person);
        }
        return answer;
    }

    // There is no playback or export to end here, so the three stop functions answer false and
    // leave the result untouched.
    bool doLiveVideoStop(LivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStop(ArchivePlayInfo*, ZSDK_Result*) override { return false; }
    bool doArchiveVideoStopExport(ExportInfo*, ZSDK_Result*) override { return false; }

private:
    int32_t protocol_;
    LoginScript script_;
    BackendLog& log_;
    std::string mac_;
};

// Installs a scripted backend for a protocol; removes it when destroyed.
class ScopedBackend
{
public:
    // The log is captured by reference and must outlive this object and every backend made from
    // it. Script and MAC are copied, and each call of the factory makes a new backend.
    ScopedBackend(int32_t protocol, LoginScript script, BackendLog& log,
                  std::string mac = "00:11:22:33:44:55")
        : protocol_(protocol)
    {
        setBackendFactory(protocol, [protocol, script, &log, mac](const BackendContext&) {
            return std::make_unique<ScriptedBackend>(protocol, script, log, mac);
        });
    }
    // A null factory takes the entry for this protocol out again, so the next test starts without
    // it.
    ~ScopedBackend() { setBackendFactory(protocol_, nullptr); }
    // A copy would remove the factory when destroyed, while the original still relies on it.
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    int32_t protocol_;
};

} // namespace zsdk::testing
