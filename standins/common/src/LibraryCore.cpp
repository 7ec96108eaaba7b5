/*
 * Carries a device library's calls to the device as JSON requests and turns what goes wrong into
 * that library's own error numbers. A login opens a connection and files a session under a handle;
 * later requests and streams look the session up by that handle, and a logout takes it out before
 * closing the connection. A stream gets a connection of its own, tied to the login by the session
 * text. Logins and stream openings both register with the shared calls object, so that ending it
 * can break them off.
 */
#include "zstandin/LibraryCore.h"

#include <unordered_map>

namespace zstandin {

using nlohmann::json;

LibraryCore::LibraryCore(CoreErrors errors, std::initializer_list<Refusal> refusals, const char* family)
    : errors_(errors), refusals_(refusals), family_(family)
{}

namespace {

// The last errors of the calling thread, one per library object.
std::int32_t& lastErrorSlot(const LibraryCore* library)
{
    // The map creates a missing entry as 0, so a thread that has had no failure on this object
    // reads 0.
    thread_local std::unordered_map<const LibraryCore*, std::int32_t> slots;
    return slots[library];
}

} // namespace

std::int32_t LibraryCore::lastError() const
{
    return lastErrorSlot(this);
}

void LibraryCore::setLastError(std::int32_t error) const
{
    lastErrorSlot(this) = error;
}

std::int32_t LibraryCore::errorOf(const json& reply) const
{
    // A whole number in vendorError wins over the word: a reply with vendorError 21 and an error
    // word gives 21 without a look at refusals_. A vendorError of another type is passed over.
    const auto vendor = reply.find("vendorError");
    if (vendor != reply.end() && vendor->is_number_integer())
        return vendor->get<std::int32_t>();
    const auto word = reply.find("error");
    if (word != reply.end() && word->is_string()) {
        for (const Refusal& refusal : refusals_) {
            if (word->get_ref<const std::string&>() == refusal.word)
                return refusal.number;
        }
    }
    return errors_.failed;
}

std::int32_t LibraryCore::errorOf(const RequestResult& result) const
{
    switch (result.status) {
    case RequestStatus::Timeout:
        return errors_.timeout;
    case RequestStatus::Closed:
        return errors_.connect;
    case RequestStatus::Ok:
        break;
    }
    return errorOf(result.reply);
}

std::optional<std::pair<std::int32_t, json>> LibraryCore::login(const std::string& host, std::uint16_t port,
                                                                const std::string& user,
                                                                const std::string& password, Millis wait,
                                                                int tries) const
{
    std::unique_ptr<Connection> connection;
    // Each attempt is handed the whole wait, and the request after it gets it once more: 3 tries
    // at 2000 ms may take about 8 s.
    for (int attempt = 0; attempt < tries && !connection && !calls.ended(); ++attempt)
        connection = Connection::open(host, port, wait, nullptr, &calls);
    if (!connection)
        return fail(errors_.connect, std::nullopt);
    json request{{"op", "login"}, {"user", user}, {"password", password}};
    if (family_)
        request["family"] = family_;
    RequestResult result;
    {
        const CallsInFlight::Watch watch = connection->watchedBy(calls);
        result = connection->request(request, wait);
    }
    // Tested before the general refusal, so this word counts as a failed connection and not as
    // whatever number errorOf would find for it.
    if (result.status == RequestStatus::Ok && result.reply.value("error", "") == "other_family")
        return fail(errors_.connect, std::nullopt);
    if (!result.ok())
        return fail(errorOf(result), std::nullopt);
    auto session = std::make_shared<Session>();
    session->host = host;
    session->port = port;
    // The reply comes from the device: a "session" of another kind is no session, not a throw
    // out of the library's C function.
    const auto text = result.reply.find("session");
    if (text != result.reply.end() && text->is_string())
        session->session = text->get<std::string>();
    session->connection = std::move(connection);
    std::int32_t handle = 0;
    // The session is added inside unlessEnded, so a login that completes after the calls were
    // ended files no handle and closes its connection instead.
    if (!calls.unlessEnded([&] { handle = logins.add(session); })) {
        session->connection->close();
        return fail(errors_.connect, std::nullopt);
    }
    if (handle == 0) {
        session->connection->close();
        return fail(errors_.failed, std::nullopt);
    }
    return std::make_pair(handle, result.reply.value("device", json::object()));
}

bool LibraryCore::logout(std::int32_t login) const
{
    // Removing first makes the handle invalid for new calls while the device is still being asked;
    // a call that already found the session keeps it alive through its own pointer.
    const std::shared_ptr<Session> session = logins.remove(login);
    if (!session)
        return fail(errors_.notLoggedIn, false);
    constexpr Millis kLogoutWait{2000};
    const RequestResult result = session->connection->request({{"op", "logout"}}, kLogoutWait);
    session->connection->close();
    // A device that answers with a refusal: the session is closed on this side all the same, and the
    // refusal is the call's failure. A device that is gone ends the session without a word.
    if (result.status == RequestStatus::Ok && !result.ok())
        return fail(errorOf(result.reply), false);
    return true;
}

std::optional<json> LibraryCore::ask(std::int32_t login, const json& request, Millis wait) const
{
    const std::shared_ptr<Session> session = logins.find(login);
    if (!session)
        return fail(errors_.notLoggedIn, std::nullopt);
    const RequestResult result = session->connection->request(request, wait);
    if (!result.ok())
        return fail(errorOf(result), std::nullopt);
    return result.reply;
}

OpenedStream LibraryCore::openStream(std::int32_t login, json request, Millis wait) const
{
    const std::shared_ptr<Session> session = logins.find(login);
    if (!session)
        return {nullptr, fail(errors_.notLoggedIn, errors_.notLoggedIn)};
    if (!request.contains("op"))
        request["op"] = "stream.open"; // downloads name their own
    request["session"] = session->session;
    MediaStream::OpenResult opened = MediaStream::open(session->host, session->port, request, wait, &calls);
    if (opened.stream)
        return {std::move(opened.stream), 0};
    // A reply without a stream is a refusal and holds its own reason; with no reply, timedOut
    // separates a silent device from the other failures, which count as connect.
    const std::int32_t error = !opened.reply.is_null()
                                   ? errorOf(opened.reply)
                                   : (opened.timedOut ? errors_.timeout : errors_.connect);
    return {nullptr, fail(error, error)};
}

} // namespace zstandin
