// The HTTP exchange of the cloud client: form-encoded POSTs to the cloud account and
// device-management services, the login cookie, and the GET of the firmware information query.
#pragma once

#include "cloud/CloudSettings.h"
#include "core/InternalApi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zsdk::cloud {

enum class Service
{
    CloudAccount = 0,
    DeviceManagement = 1,
};

class ZSDK_INTERNAL ApiInteraction
{
public:
    explicit ApiInteraction(CloudSettings settings = CloudSettings::instance());
    virtual ~ApiInteraction() = default;

    // POSTs body (already form-encoded) to path under the service's base address and returns the
    // reply body, whatever its status and content type; empty when nothing came back. Writes the
    // reply's internal code through code; a transport failure writes kCloudTransportFailure.
    std::string postFormRequest(Service service, const std::string& path, const std::string& body,
                                int32_t* code);

    // GETs the firmware information query for a stamp; the reply body, empty on a transport failure.
    std::string requestLatestFirmware(const std::string& stamp, int32_t* code);

    // The last "Set-Cookie" value the cloud account service sent with a status 200; never logged.
    const std::string& loginCookie() const { return loginCookie_; }
    // Forgets the cookie: later requests go without a session until a reply sets one again.
    void forgetLoginCookie() { loginCookie_.clear(); }

    // Ends the requests under way as transport failures, and every later one at once. Thread-safe:
    // for the close, which waits for no service answer.
    void abortRequests();

private:
    struct Abort;

    CloudSettings settings_;
    std::string loginCookie_;
    std::shared_ptr<Abort> abort_;
};

} // namespace zsdk::cloud
