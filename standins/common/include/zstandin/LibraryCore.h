#pragma once
// What every stand-in library is made of besides its own records: the per-thread last error, the
// failure helper, the handle tables of logins (and of whatever else the library hands out), the
// ask/answer exchange of a login's control connection with the library's error numbers, and the
// opening of a media stream. One object per library; a stand-in writes its error numbers, its
// refusal words and its records, not this flow again.

#include "zstandin/CallsInFlight.h"
#include "zstandin/Connection.h"
#include "zstandin/HandleTable.h"
#include "zstandin/MediaStream.h"
#include "zstandin/Wire.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zstandin {

// The library's numbers for the failures the core itself sees.
struct CoreErrors
{
    std::int32_t failed;      // a failure without a number of its own (also an unknown refusal)
    std::int32_t timeout;     // the device did not answer within the wait
    std::int32_t connect;     // no device answers at the address, or it went away
    std::int32_t notLoggedIn; // the login handle is not (or no longer) valid
};

// A refusal word of the devices ("bad_password", ...) and the library's number for it.
struct Refusal
{
    const char* word;
    std::int32_t number;
};

// One login: its control connection, and where and how its media streams open.
struct Session
{
    std::unique_ptr<Connection> connection;
    std::string host;
    std::uint16_t port = 0;
    std::string session; // the device's session text, sent with each stream's opening
};

// An opened media stream, or the library's number of why it did not open.
struct OpenedStream
{
    std::shared_ptr<MediaStream> stream;
    std::int32_t error = 0;
};

class LibraryCore
{
public:
    // family: the library's name in the family rows ("NetSDK", ...); a login names it, and a device
    // of another family does not take it (it answers as no device of this library would).
    LibraryCore(CoreErrors errors, std::initializer_list<Refusal> refusals, const char* family = nullptr);

    // The library's last error on the calling thread; every failing call sets it.
    std::int32_t lastError() const;
    void setLastError(std::int32_t error) const;
    // Sets the last error and gives back `answer`: "return core.fail(NUMBER, false);".
    template <typename T> T fail(std::int32_t error, T answer) const
    {
        setLastError(error);
        return answer;
    }

    // The library's number for a device's refusal ("vendorError" wins over the refusal word).
    std::int32_t errorOf(const nlohmann::json& reply) const;
    std::int32_t errorOf(const RequestResult& result) const;
    const CoreErrors& errors() const { return errors_; }

    // Opens a login's control connection and asks for the login, tries times within wait each. The
    // device's answer (its "device" object and session) is in the session on success; nullopt with
    // the last error set on failure. A login that the library's cleanup ended fails as one whose
    // device went away.
    std::optional<std::pair<std::int32_t, nlohmann::json>> login(const std::string& host, std::uint16_t port,
                                                                 const std::string& user,
                                                                 const std::string& password, Millis wait,
                                                                 int tries) const;
    // Ends a login: its streams are the caller's to stop first. False (last error set) for an unknown
    // handle.
    bool logout(std::int32_t login) const;
    // Asks the device of a login; the answer, or nullopt with the last error set.
    std::optional<nlohmann::json> ask(std::int32_t login, const nlohmann::json& request, Millis wait) const;
    // Opens a media stream of a login with the request (the session text is added); the last error
    // is set when it did not open.
    OpenedStream openStream(std::int32_t login, nlohmann::json request, Millis wait) const;

    // The library's logins. Mutable: the tables are thread-safe and shared by every call.
    mutable HandleTable<Session> logins;
    // The connects and reads of logins and stream openings under way: the library's cleanup ends
    // them first (calls.endAll()), its initialisation opens them again (calls.reopen()).
    mutable CallsInFlight calls;

private:
    CoreErrors errors_;
    std::vector<Refusal> refusals_;
    const char* family_ = nullptr;
};

} // namespace zstandin
