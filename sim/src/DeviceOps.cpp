// The maintenance and settings operations of a simulated device, on its semantic state.

#include "DeviceInternal.h"

#include <algorithm>

namespace zsim {

using nlohmann::json;
using namespace detail;

namespace {

// Answers maintenance requests out of the JSON sections held in sections_, with stateMutex_
// guarding that state. handleMaintenance picks the work by operation name, checks the input with
// the validators below and then either stores the change or replies through failure() with a short
// error word; setSettings replaces a whole section instead. Work that lasts or that asks other
// devices (formatStorage, digitalChannels, searchCameras) holds the lock just while it copies or
// changes the device's own state. Changes that take effect after a restart set restartNeeded_ and
// say so in the reply.
constexpr int kMaxPeriodsPerDay = 48;
constexpr int kMaxGridSide = 64;
constexpr std::int64_t kEarliestClock = 946684800; // 2000-01-01: no device clock goes back further

// Both bounds are included. Callers pass a null json for a missing member, and null fails here
// just as 5.0 or a text does, so one call covers absence, type and range.
bool isInt(const json& value, std::int64_t low, std::int64_t high)
{
    // The type test has to come first: get() throws on a json that holds no number.
    return value.is_number_integer() && value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
}

// {"days": 7 x [{"begin": s, "end": s, "kinds": mask}], ...}: seconds of the day, kinds bit 0 regular,
// 1 motion, 2 alarm, 3 manual. Other members are kept as they come.
bool validSchedule(const json& value)
{
    // The tests run from outer to inner shape, since indexing "days" on anything but an object
    // would throw.
    if (!value.is_object() || !value.contains("days") || !value["days"].is_array() ||
        value["days"].size() != 7)
        return false;
    for (const auto& day : value["days"]) {
        // An empty day is valid and means no periods; the upper limit bounds what one request can
        // store.
        if (!day.is_array() || day.size() > kMaxPeriodsPerDay)
            return false;
        for (const auto& period : day) {
            // Both ends may be 0 to 86400, so a period can reach midnight: begin 0, end 86400,
            // kinds 15 covers the whole day with every kind. The comparison stands last because it
            // reads begin and end as numbers, which the isInt tests have established by then.
            // Equal ends pass, and overlapping periods are not compared with each other.
            if (!period.is_object() || !isInt(period.value("begin", json()), 0, 86400) ||
                !isInt(period.value("end", json()), 0, 86400) ||
                !isInt(period.value("kinds", json()), 0, 15) ||
                period["begin"].get<int>() > period["end"].get<int>())
                return false;
        }
    }
    return true;
}

// {"enabled": b, "level": 1..6, "rows": r, "cols": c, "grid": r texts of c '0'/'1'}, other members kept.
bool validMotionArea(const json& value)
{
    // rows and cols are proven to be integers of at least 1 before the grid is measured against
    // them below.
    if (!value.is_object() || !value.value("enabled", json()).is_boolean() ||
        !isInt(value.value("level", json()), 0, 6) || !isInt(value.value("rows", json()), 1, kMaxGridSide) ||
        !isInt(value.value("cols", json()), 1, kMaxGridSide))
        return false;
    const json& grid = value.value("grid", json());
    // The grid must agree with the sizes sent beside it: rows 2 and cols 3 need two texts of three
    // characters, such as "010" and "111".
    if (!grid.is_array() || grid.size() != value["rows"].get<std::size_t>())
        return false;
    for (const auto& row : grid) {
        // The string test guards the two get() calls after it, which would throw on a number or a
        // list.
        if (!row.is_string() || row.get<std::string>().size() != value["cols"].get<std::size_t>() ||
            row.get<std::string>().find_first_not_of("01") != std::string::npos)
            return false;
    }
    return true;
}

// Expects a complete link, not a partial one: digital.set merges the request into the stored link
// first and passes the result here. Port 0 is accepted and is read by digitalChannels as "any
// port".
bool validDigitalLink(const json& value)
{
    const std::string protocol = value.value("protocol", "");
    const std::string stream = value.value("stream", "");
    return value.is_object() && value.value("enabled", json()).is_boolean() &&
           value.value("address", json()).is_string() && isInt(value.value("port", json()), 0, 65535) &&
           value.value("user", json()).is_string() && value.value("password", json()).is_string() &&
           (protocol == "native" || protocol == "onvif") && (stream == "main" || stream == "sub");
}

} // namespace

// Returns nullopt for an operation it does not know, so the caller can tell "not handled here"
// from a handled request that failed, which comes back as a reply with "ok" false.
std::optional<json> Device::handleMaintenance(const std::string& op, const json& request,
                                              const EventSink& event)
{
    // These three go before the lock below because each takes stateMutex_ itself; formatStorage
    // also sleeps between its reports and must not keep other requests waiting meanwhile.
    if (op == "storage.format")
        return formatStorage(request, event);
    if (op == "digital.get")
        return json{{"ok", true}, {"channels", digitalChannels()}};
    if (op == "cameras.search")
        return searchCameras(request);

    std::lock_guard lock(stateMutex_);
    // A missing channel becomes -1 and so fails the range test. The result is kept for the
    // recording and motion operations; the others do not look at it.
    const int channel = request.value("channel", -1);
    const bool channelOk = channel >= 0 && channel < static_cast<int>(config_.channels.size());
    if (op == "users.setPassword") {
        const std::string user = request.value("user", "");
        const json password = request.value("password", json());
        // One account can be changed here, the one in credentials_. The old password is compared
        // before the new one is examined, so a wrong old password is what gets reported when both
        // are bad.
        if (user != credentials_.user)
            return failure("unknown_user");
        if (request.value("old", "") != credentials_.password)
            return failure("bad_password");
        if (!password.is_string() || password.get<std::string>().size() > 64)
            return failure("bad_new_password");
        credentials_.password = password.get<std::string>();
        // The password is held twice, in credentials_ and in the "users" section. Both copies
        // change under the same lock, so a reader of either sees the same password.
        for (auto& entry : sections_["users"]) {
            if (entry.value("user", "") == user)
                entry["password"] = credentials_.password;
        }
        return json{{"ok", true}};
    }
    if (op == "time.get") {
        const json& time = sections_["time"];
        return json{{"ok", true},
                    {"time", deviceTimeUsLocked() / 1000000},
                    {"zoneMinutes", time.value("zoneMinutes", 0)},
                    {"dst", time.value("dst", false)},
                    {"ntp", time.value("ntp", json::object())}};
    }
    if (op == "time.set") {
        json& time = sections_["time"];
        if (!time.is_object())
            time = json::object();
        // Each member is optional and is left as stored when the request does not name it. The
        // zone is handled before the time because the shift computed at the end depends on it.
        if (request.contains("zoneMinutes")) {
            if (!isInt(request["zoneMinutes"], -720, 840))
                return failure("bad_zone");
            time["zoneMinutes"] = request["zoneMinutes"];
        }
        if (request.contains("dst")) {
            if (!request["dst"].is_boolean())
                return failure("bad_request");
            time["dst"] = request["dst"];
        }
        if (request.contains("ntp")) {
            if (!request["ntp"].is_object())
                return failure("bad_request");
            time["ntp"] = request["ntp"];
        }
        if (request.contains("time")) {
            if (!isInt(request["time"], kEarliestClock, 4102444800))
                return failure("bad_time");
            // The clock is kept as a shift from the host's: local time = UTC + zone + shift.
            const std::int64_t local =
                deviceTimeUsLocked() / 1000000 - time.value("offsetSeconds", std::int64_t{0});
            // Taking the old shift off gives the unshifted local time, and the new shift is the
            // distance from there to the wanted time. With the device at 1700000100 and an old
            // shift of 100, local is 1700000000; a request for 1700000600 stores 600. Without the
            // subtraction the old shift would be counted into the new one.
            time["offsetSeconds"] = request["time"].get<std::int64_t>() - local;
        }
        return json{{"ok", true}};
    }
    if (op == "wifi.scan" || op == "wifi.join") {
        if (!sections_["features"].value("wifi", false))
            return failure("no_wifi");
        const json networks = config_.raw.value("wifiNetworks", json::array());
        if (op == "wifi.scan") {
            json visible = json::array();
            for (const auto& network : networks) {
                json entry = network;
                // The list is a copy taken from the site's configuration, so removing the key here
                // hides it from the reply while wifi.join can still compare it.
                entry.erase("key");
                visible.push_back(entry);
            }
            return json{{"ok", true}, {"networks", visible}};
        }
        const std::string ssid = request.value("ssid", "");
        const auto found = std::find_if(networks.begin(), networks.end(), [&ssid](const json& network) {
            return network.value("ssid", "") == ssid;
        });
        if (ssid.empty() || found == networks.end())
            return failure("no_network");
        // Both sides fall back to an empty text, so a network configured without a key is joined
        // by a request without one.
        if (request.value("key", "") != found->value("key", ""))
            return failure("bad_key");
        // Indexing creates the member when the section has none; the null that results is then
        // turned into an object before its members are set.
        json& wifi = sections_["network"]["wifi"];
        if (!wifi.is_object())
            wifi = json::object();
        wifi["enabled"] = true;
        wifi["ssid"] = ssid;
        wifi["key"] = request.value("key", "");
        wifi["dhcp"] = request.value("dhcp", true);
        restartNeeded_ = true;
        return json{{"ok", true}, {"restartNeeded", true}};
    }
    if (op == "digital.set") {
        const int index = request.value("index", -1);
        json& links = sections_["digital"];
        if (index < 0 || index >= static_cast<int>(links.size()))
            return failure("bad_channel");
        // The merge is done on a copy and stored after it validates, so a refused request leaves
        // the link as it was. update() replaces the members named at the top level and keeps the
        // rest: sending just {"enabled": false} keeps address, user and password.
        json link = links[index];
        if (!request.contains("value") || !request["value"].is_object())
            return failure("bad_request");
        link.update(request["value"]);
        if (!validDigitalLink(link))
            return failure("bad_value");
        links[index] = link;
        return json{{"ok", true}};
    }
    if (op == "recording.get" || op == "motion.get") {
        if (!channelOk)
            return failure("bad_channel");
        // The per-channel sections are indexed by the same channel number, which channelOk has
        // checked against the configured channels.
        return json{{"ok", true},
                    {"value", sections_[op == "recording.get" ? "schedules" : "motionAreas"][channel]}};
    }
    if (op == "recording.set" || op == "motion.set") {
        if (!channelOk)
            return failure("bad_channel");
        const json value = request.value("value", json());
        const bool recording = op == "recording.set";
        if (recording ? !validSchedule(value) : !validMotionArea(value))
            return failure("bad_value");
        // The value replaces the channel's former one entirely; members left out of the request
        // are not carried over.
        sections_[recording ? "schedules" : "motionAreas"][channel] = value;
        return json{{"ok", true}};
    }
    return std::nullopt;
}

// Replaces one section as a whole: members missing from the value are gone afterwards. Every
// refusal happens before the store, so a failed write changes nothing. A write that needs no
// restart leaves restartNeeded_ alone, so a restart called for earlier stays pending.
json Device::setSettings(const std::string& section, const json& value)
{
    // Two devices never get one address and port: the write is refused as any unusable address is.
    // Asked before taking the own lock, since it reads the other devices.
    if (section == "network" && value.is_object() && value.value("address", json()).is_string() &&
        value["address"].get<std::string>() != address() && addressTakenByPeer(value["address"]))
        return failure("bad_address");
    std::lock_guard lock(stateMutex_);
    if (!sections_.contains(section))
        return failure("no_section");
    // Accounts change through users.setPassword, per-channel settings through their own operations;
    // the archive is what the site recorded.
    if (section == "users" || section == "schedules" || section == "motionAreas" || section == "digital" ||
        section == "archive")
        return failure("read_only");
    bool restart = false;
    if (section == "network") {
        if (!value.is_object())
            return failure("bad_value");
        const json& current = sections_["network"];
        if (value.contains("address") && !zwire::isLoopbackAddress(value.value("address", json()).is_string()
                                                                       ? value["address"].get<std::string>()
                                                                       : std::string()))
            return failure("bad_address");
        // The wired interface's addressing takes effect when the device restarts.
        for (const char* member : {"address", "mask", "gateway", "dhcp", "wifi"}) {
            // A missing member reads as null on both sides, so absent in both counts as unchanged,
            // while dropping a stored mask or adding a new one counts as a change.
            if (value.value(member, json()) != current.value(member, json()))
                restart = true;
        }
    } else if (section == "operatingMode") {
        if (!value.is_object())
            return failure("bad_value");
        restart = value.value("current", json()) != sections_[section].value("current", json());
    } else if (section == "time" && !value.is_object()) {
        // The time operations read this section through value(), which throws on anything but an
        // object, so no other type may be stored.
        return failure("bad_value");
    }
    // Placed after all checks and before the store: refused writes are not logged, and the old
    // section is still in place while the log entry is made.
    if (section == "network")
        logNetworkWriteLocked("session", value);
    sections_[section] = value;
    if (!restart)
        return {{"ok", true}};
    restartNeeded_ = true;
    return {{"ok", true}, {"restartNeeded", true}};
}

// Runs in three phases: check and claim under the lock, report progress without it, then empty the
// disk under it again. A request without "partition" formats each partition of the disk, otherwise
// just the one whose "logical" number matches.
json Device::formatStorage(const json& request, const EventSink& event)
{
    const int disk = request.value("disk", -1);
    const json partition = request.value("partition", json());
    {
        std::lock_guard lock(stateMutex_);
        const json& disks = sections_["disks"];
        const bool known = std::any_of(disks.begin(), disks.end(), [disk](const json& entry) {
            return entry.value("number", -1) == disk;
        });
        if (!known)
            return failure("no_disk");
        // formatting_ stands in for the lock during the long middle phase: a second request gets
        // "busy" until the flag is cleared below.
        if (formatting_)
            return failure("busy");
        formatting_ = true;
    }
    // Progress in tenths over the site's "formatSeconds" (1 s unless it says otherwise). The disk is
    // emptied before the last report: whoever sees 100 % reads the formatted state.
    const auto duration = scaledSeconds("formatSeconds", 1.0, 60.0);
    bool done = true;
    // Reports 0, 10 and so on to 90, with a tenth of the duration after each, so a format of 1 s
    // reports every 100 ms. sleepWhile turns false when the device stops listening, which ends the
    // loop early.
    for (int percent = 0; percent < 100 && done; percent += 10) {
        event({{"event", "format"}, {"disk", disk}, {"percent", percent}});
        done = sleepWhile(listening_, duration / 10);
    }
    {
        std::lock_guard lock(stateMutex_);
        // Cleared before the check for an aborted run, since otherwise a device that went offline
        // midway would answer "busy" from then on.
        formatting_ = false;
        if (!done)
            return failure("offline"); // went away midway: the disk keeps what it had
        for (auto& entry : sections_["disks"]) {
            if (entry.value("number", -1) != disk)
                continue;
            for (auto& part : entry["partitions"]) {
                if (partition.is_null() || part.value("logical", -1) == partition)
                    part["freeMB"] = part.value("totalMB", 0);
            }
        }
        // What was recorded is gone.
        sections_["archive"]["since"] = deviceTimeUsLocked() / 1000000;
    }
    event({{"event", "format"}, {"disk", disk}, {"percent", 100}});
    return {{"ok", true}, {"disk", disk}};
}

// Lists the stored links with a state worked out anew at each call: "disabled", "offline" when no
// peer matches, "connected" when an online peer has the address and port and accepts the user and
// password.
json Device::digitalChannels() const
{
    json links;
    PeerList peers;
    {
        // Links and peer list are copied so that the peers are asked with the own lock released;
        // two devices asking each other while holding their locks could block one another.
        std::lock_guard lock(stateMutex_);
        links = sections_.value("digital", json::array());
        peers = peers_;
    }
    if (!links.is_array())
        return json::array();
    const std::vector<Device*> devices = peers ? peers() : std::vector<Device*>{};
    json list = json::array();
    for (std::size_t i = 0; i < links.size(); ++i) {
        json entry = links[i];
        entry["index"] = i;
        // Digital channels are numbered after the analog ones: with 4 analog channels, link 1 is
        // channel 5.
        entry["channel"] = config_.analogChannels + static_cast<int>(i);
        std::string state = "disabled";
        if (entry.value("enabled", false)) {
            state = "offline";
            for (Device* peer : devices) {
                // Port 0 in the link matches a peer on whatever port it has; any other value must
                // be equal.
                if (peer == this || !peer->online() || peer->address() != entry.value("address", "") ||
                    (entry.value("port", 0) != 0 && peer->port() != entry.value("port", 0)))
                    continue;
                if (peer->acceptsCredentials(entry.value("user", ""), entry.value("password", "")))
                    state = "connected";
            }
        }
        entry["state"] = state;
        list.push_back(entry);
    }
    return list;
}

// Finds other online devices of kind "camera". "native" means the camera speaks the same protocol
// as this device, so the same camera can be native to one device and foreign to another. With no
// peer list set the reply is still ok, with an empty list.
json Device::searchCameras(const json& request) const
{
    const std::string protocol = request.value("protocol", "all");
    if (protocol != "all" && protocol != "native" && protocol != "onvif")
        return failure("bad_request");
    PeerList peers;
    {
        std::lock_guard lock(stateMutex_);
        peers = peers_;
    }
    json found = json::array();
    for (Device* peer : peers ? peers() : std::vector<Device*>{}) {
        const DeviceConfig& c = peer->config();
        if (peer == this || c.kind != "camera" || !peer->online())
            continue;
        const bool native = c.protocol == config_.protocol;
        // A camera counts as reachable by onvif unless its configuration says otherwise.
        const bool onvif = c.raw.value("onvif", true);
        if ((protocol == "native" && !native) || (protocol == "onvif" && !onvif))
            continue;
        found.push_back({{"id", c.id},
                         {"address", peer->address()},
                         {"port", peer->port()},
                         {"mac", c.mac},
                         {"model", c.model},
                         {"protocol", c.protocol},
                         {"native", native},
                         {"onvif", onvif},
                         {"channels", c.channels.size()}});
    }
    return {{"ok", true}, {"cameras", found}};
}

} // namespace zsim
