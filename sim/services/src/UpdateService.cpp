/*
 * Serves a small update check over HTTP on the local host: one path answers with a text about the
 * offered version, another with an HTML page for the download. The constructor reads and checks
 * the configuration, start opens the port and completes the text, and handle answers requests.
 * body_ and status_ can change while the server runs, so they are used under mutex_ from start on;
 * the paths and the version are set in the constructor and read without it.
 */
#include "zsim/services/UpdateService.h"

#include <stdexcept>

namespace zsim::services {

using nlohmann::json;

UpdateService::UpdateService(const json& section)
    : server_([this](const HttpRequest& request) { return handle(request); })
{
    if (!section.is_object())
        throw std::invalid_argument("update: the section is not an object");
    try {
        requestedPort_ = section.value("port", uint16_t{0});
        path_ = section.value("path", std::string(kDefaultPath));
        version_ = section.value("version", std::string());
        // The default contains version_, which therefore has to be read first.
        downloadPath_ = section.value("downloadPath", "/downloads/zentravo-" + version_ + ".html");
        if (section.contains("text"))
            body_ = section.at("text").get<std::string>();
    } catch (const json::exception& error) {
        throw std::invalid_argument(std::string("update: ") + error.what());
    }
    if (path_.empty() || path_[0] != '/' || downloadPath_.empty() || downloadPath_[0] != '/')
        throw std::invalid_argument("update: paths start with '/'");
    // A given text makes the version optional, because start builds the body from the version only
    // when body_ is empty.
    if (!section.contains("text") && version_.empty())
        throw std::invalid_argument("update: neither \"version\" nor \"text\"");
}

UpdateService::~UpdateService()
{
    stop();
}

void UpdateService::start()
{
    if (!server_.start("127.0.0.1", requestedPort_))
        throw std::runtime_error("update server: cannot listen on port " + std::to_string(requestedPort_));
    // Version "2.1" gives two lines: 2.1, then this server's address followed by downloadPath_. A
    // non-empty text from the configuration or an earlier setInfo stays as it is.
    std::lock_guard lock(mutex_);
    // The download address names this server, so it is known only once the port is.
    if (body_.empty())
        body_ = version_ + "\n" + "http://127.0.0.1:" + std::to_string(server_.port()) + downloadPath_ + "\n";
}

void UpdateService::stop()
{
    server_.stop();
}

std::vector<zsim::Endpoint> UpdateService::endpoints() const
{
    return {{"update server", "127.0.0.1", server_.port()}};
}

json UpdateService::stateJson() const
{
    // infoUrl() takes no lock, so it can be called while mutex_ is held.
    std::lock_guard lock(mutex_);
    return {{"infoUrl", infoUrl()}, {"infoRequests", infoRequests_.load()}, {"status", status_}};
}

std::string UpdateService::infoUrl() const
{
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path_;
}

void UpdateService::setInfo(std::string body, int status)
{
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    status_ = status;
}

HttpReply UpdateService::handle(const HttpRequest& request)
{
    if (request.method != "GET") {
        HttpReply reply;
        reply.status = 405;
        return reply;
    }
    HttpReply reply;
    if (request.path == path_) {
        // Counted whatever status_ is, so forced error replies show up too, although they go out
        // without a body. Requests other than GET have been answered with 405 above and are not
        // counted.
        ++infoRequests_;
        std::lock_guard lock(mutex_);
        reply.status = status_;
        reply.body = status_ == 200 ? body_ : std::string();
        reply.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        return reply;
    }
    if (request.path == downloadPath_) {
        reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Zentravo " + version_ +
                     "</title></head><body><h1>Zentravo " + version_ +
                     "</h1><p>The simulated site's update server offers this version.</p></body></html>\n";
        reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        return reply;
    }
    reply.status = 404;
    return reply;
}

// Returns nullptr when the site has no update section. A bad section surfaces as runtime_error
// instead of the constructor's invalid_argument, with the same text.
std::unique_ptr<zsim::Service> makeUpdateService(const zsim::SiteConfig& site)
{
    if (!site.raw.contains("update"))
        return nullptr;
    try {
        return std::make_unique<UpdateService>(site.raw.at("update"));
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(error.what());
    }
}

} // namespace zsim::services
