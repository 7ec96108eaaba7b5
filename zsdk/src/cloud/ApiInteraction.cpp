/*
 * Runs blocking HTTP exchanges with cpprest and reduces every outcome to a body text and an
 * internal code. Each call builds its own client from the settings, waits for the answer, and
 * turns an exception into an empty body with kCloudTransportFailure. Calls are linked by two
 * pieces of state: the login cookie, taken from one account reply and sent with the next account
 * request, and the cancellation source, whose token every request carries.
 */
#include "cloud/ApiInteraction.h"

#include "cloud/CloudReply.h"
#include "core/Log.h"

#include <cpprest/containerstream.h>
#include <cpprest/http_client.h>
#include <cpprest/uri_builder.h>

namespace zsdk::cloud {

namespace http = web::http;

namespace {

http::client::http_client_config clientConfig(const CloudSettings& settings)
{
    http::client::http_client_config config;
    config.set_timeout(settings.requestTimeout);
    return config;
}

// The whole body as bytes: no content-type check, so any status and type is read alike.
std::string bodyOf(http::http_response& response)
{
    const std::vector<unsigned char> bytes = response.extract_vector().get();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// One source for every request of the exchange: cancelling it ends those under way and later ones.
struct ApiInteraction::Abort
{
    pplx::cancellation_token_source source;
};

// The source is held by shared pointer, so a copied ApiInteraction shares it: aborting through one
// ends the requests of both.
ApiInteraction::ApiInteraction(CloudSettings settings)
    : settings_(std::move(settings)), abort_(std::make_shared<Abort>())
{}

void ApiInteraction::abortRequests()
{
    // Cancelling is final, as the source is never replaced; a new ApiInteraction is needed to send
    // again.
    abort_->source.cancel();
}

std::string ApiInteraction::postFormRequest(Service service, const std::string& path, const std::string& body,
                                            int32_t* code)
{
    int32_t localCode = kCloudTransportFailure;
    std::string reply;
    const bool toAccountService = service == Service::CloudAccount;
    const std::string& base =
        toAccountService ? settings_.cloudLoginBaseUrl : settings_.deviceManagementBaseUrl;
    try {
        http::http_request request(http::methods::POST);
        request.set_request_uri(path);
        // The cookie belongs to the cloud account service and is never shown to another one.
        if (toAccountService && !loginCookie_.empty())
            request.headers().add("Cookie", loginCookie_);
        request.set_body(body, "application/x-www-form-urlencoded");
        // Only the path is traced. The body can hold the login password and the header the session
        // cookie, so neither belongs in the log.
        traceLine("Request mess \nPOST " + path + " HTTP/1.1");

        http::client::http_client client(base, clientConfig(settings_));
        // get() blocks the calling thread until the response headers arrive, the time-out passes
        // or the token is cancelled; the last two surface as exceptions caught below.
        http::http_response response = client.request(request, abort_->source.get_token()).get();
        traceLine("Received response status code: " + std::to_string(response.status_code()));
        reply = bodyOf(response);
        // A reply without the header leaves the earlier cookie in place, so a session survives
        // ordinary requests.
        if (response.status_code() == http::status_codes::OK && toAccountService) {
            const auto found = response.headers().find("Set-Cookie");
            if (found != response.headers().end())
                loginCookie_ = found->second;
        }
        // The code comes from the body alone: a status 500 whose body says "error_code": 0 still
        // yields kCloudOk.
        localCode = parseCloudReply(reply);
    } catch (const std::exception& error) {
        logLine(std::string("cloud request failed: ") + error.what());
        // Clearing matters when the exception comes after the body was read: callers take an empty
        // reply as the sign of failure.
        reply.clear();
        localCode = kCloudTransportFailure;
    }
    if (code)
        *code = localCode;
    return reply;
}

std::string ApiInteraction::requestLatestFirmware(const std::string& stamp, int32_t* code)
{
    // Starts at 0, unlike the POST above, because this body is not searched for an "error_code":
    // any answer counts as 0, and only an exception changes it.
    int32_t localCode = 0;
    std::string reply;
    try {
        web::uri_builder query;
        query.append_query("code", stamp);
        http::client::http_client client(settings_.firmwareInfoUrl, clientConfig(settings_));
        http::http_response response =
            client.request(http::methods::GET, query.to_string(), abort_->source.get_token()).get();
        reply = bodyOf(response);
    } catch (const std::exception& error) {
        logLine(std::string("firmware information request failed: ") + error.what());
        reply.clear();
        localCode = kCloudTransportFailure;
    }
    if (code)
        *code = localCode;
    return reply;
}

} // namespace zsdk::cloud
