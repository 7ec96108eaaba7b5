/*
 * Turns the JSON description of a simulated site into checked settings, and back. fromFile parses
 * the text and hands it to fromJson, which reads the devices one by one through readDevice and
 * then compares ids and endpoints across them. An absent member takes its default before the
 * checks run, and a value that fails one throws, so no half-read site is returned. The JSON as
 * read stays in raw beside the typed fields: toJson builds on it, and initialSections takes from
 * it what has no typed field.
 */
#include "zsim/SiteConfig.h"

#include "zsim/Archive.h"
#include "zwire/Families.h"
#include "zwire/Socket.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace zsim {
namespace {

using nlohmann::json;

// The profile passed in supplies the defaults. A non-object returns it unchanged and unchecked;
// otherwise the checks run on the merged result.
StreamProfile readProfile(const json& object, StreamProfile profile)
{
    if (!object.is_object())
        return profile;
    profile.codec = object.value("codec", profile.codec);
    profile.width = object.value("width", profile.width);
    profile.height = object.value("height", profile.height);
    profile.fps = object.value("fps", profile.fps);
    // Falls back to the frame rate just read, not to the gop passed in: an object with fps 10 and
    // no gop gets a key frame every 10 frames, one per second.
    profile.gop = object.value("gop", profile.fps);
    // A-law is an audio codec, so it is refused here even if the name lookup knows it.
    if (!zwire::codecFromName(profile.codec) || profile.codec == "alaw")
        throw std::runtime_error("unknown video codec \"" + profile.codec + "\"");
    // Even sides suit 4:2:0 pictures, whose chroma planes have half the width and half the height:
    // 160x96 passes, 161x96 does not.
    if (profile.width < 16 || profile.height < 16 || profile.width > 3840 || profile.height > 2160 ||
        profile.width % 2 || profile.height % 2)
        throw std::runtime_error("bad picture size");
    if (profile.fps < 1 || profile.fps > 60 || profile.gop < 1)
        throw std::runtime_error("bad frame rate or key frame interval");
    return profile;
}

Credentials readCredentials(const json& object)
{
    Credentials credentials;
    if (object.is_object()) {
        credentials.user = object.value("user", "");
        credentials.password = object.value("password", "");
    }
    return credentials;
}

DeviceConfig readDevice(const json& object, std::size_t index)
{
    if (!object.is_object())
        throw std::runtime_error("a device is not an object");
    DeviceConfig device;
    device.raw = object;
    // Read first because the later messages of this function begin with it. The index serves only
    // this fallback, counted from 1.
    device.id = object.value("id", "device" + std::to_string(index + 1));
    device.protocol = object.value("protocol", 1);
    const zwire::Family* family = zwire::findFamily(device.protocol);
    if (!family)
        throw std::runtime_error(device.id + ": unknown protocol " + std::to_string(device.protocol));
    device.kind = object.value("kind", "recorder");
    if (device.kind != "recorder" && device.kind != "camera")
        throw std::runtime_error(device.id + ": kind must be \"recorder\" or \"camera\"");
    device.address = object.value("address", "");
    if (!zwire::isLoopbackAddress(device.address))
        throw std::runtime_error(device.id + ": address must lie in 127.0.0.0/8");
    device.port = static_cast<std::uint16_t>(object.value("port", static_cast<int>(family->defaultPort)));
    device.mac = object.value("mac", "");
    device.model = object.value("model", "");
    device.firmware = object.value("firmware", "");
    device.credentials = readCredentials(object.value("credentials", json::object()));
    // Without factory credentials of its own, a device gets a copy of the current ones, so these
    // must be read before.
    device.factoryCredentials = object.contains("factoryCredentials")
                                    ? readCredentials(object["factoryCredentials"])
                                    : device.credentials;
    device.maxSessions = object.value("maxSessions", 16);
    for (const auto& channel : object.value("channels", json::array())) {
        ChannelConfig config;
        // The channels stored so far give the number, so an unnamed third channel becomes "Channel
        // 3" even when the first two have names.
        config.name = channel.value("name", "Channel " + std::to_string(device.channels.size() + 1));
        config.audio = channel.value("audio", false);
        config.ptz = channel.value("ptz", false);
        config.main = readProfile(channel.value("main", json::object()), config.main);
        config.sub = readProfile(channel.value("sub", json::object()), config.sub);
        device.channels.push_back(config);
    }
    const int count = static_cast<int>(device.channels.size());
    // A recorder's channels count as analog unless the site says otherwise; digital ones are the
    // remainder. With 4 channels and analogChannels 3, digitalChannels becomes 1.
    device.analogChannels = object.value("analogChannels", device.kind == "recorder" ? count : 0);
    device.digitalChannels = object.value("digitalChannels", count - device.analogChannels);
    // For a camera the lines above would give 0 analog channels and count the rest as digital.
    // Unless analogChannels is given, its channels are all analog, whatever digitalChannels says.
    if (device.kind == "camera" && !object.contains("analogChannels"))
        device.analogChannels = count, device.digitalChannels = 0;
    // initialSections relies on this sum: it takes the digital channels to be the end of the list.
    if (device.analogChannels < 0 || device.digitalChannels < 0 ||
        device.analogChannels + device.digitalChannels != count)
        throw std::runtime_error(device.id + ": channel counts do not match the channel list");
    try {
        // The plan itself is dropped. Parsing it here makes a bad one fail while the site loads,
        // with the device's id in the message, and not later in initialSections.
        ArchivePlan::fromJson(object.value("archive", json()));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(device.id + ": " + error.what());
    }
    return device;
}

} // namespace

SiteConfig SiteConfig::fromJson(const json& document)
{
    if (!document.is_object())
        throw std::runtime_error("the site is not a JSON object");
    SiteConfig site;
    site.raw = document;
    site.controlPort = static_cast<std::uint16_t>(document.value("control", json::object()).value("port", 0));
    const json devices = document.value("devices", json::array());
    std::set<std::pair<std::string, std::uint16_t>> endpoints;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        DeviceConfig device = readDevice(devices[i], i);
        // Also catches a fallback id that meets a written one, such as a second device without an
        // id beside one named "device2".
        if (!ids.insert(device.id).second)
            throw std::runtime_error("two devices named " + device.id);
        // Port 0 asks the system for a free port, so such devices may share an address and are not
        // entered in the set.
        if (device.port != 0 && !endpoints.insert({device.address, device.port}).second)
            throw std::runtime_error(device.id + ": address and port already taken");
        site.devices.push_back(std::move(device));
    }
    // The outer value() returns a json of its own, which the loop keeps alive after the temporary
    // "cloud" object is gone.
    for (const auto& account : document.value("cloud", json::object()).value("accounts", json::array())) {
        CloudAccount cloud;
        cloud.raw = account;
        cloud.login = account.value("login", "");
        cloud.password = account.value("password", "");
        site.cloudAccounts.push_back(cloud);
    }
    return site;
}

SiteConfig SiteConfig::fromFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // With exceptions turned off, a syntax error yields a discarded value, which lets the message
    // name the path.
    json document = json::parse(in, nullptr, false);
    if (document.is_discarded())
        throw std::runtime_error(path + " is not valid JSON");
    return fromJson(document);
}

json SiteConfig::toJson() const
{
    // Starting from raw keeps members that have no typed field. Of a device, only id, address and
    // port are written from the typed fields; a change to another field does not show in the
    // result.
    json document = raw;
    document["devices"] = json::array();
    for (const auto& device : devices) {
        json object = device.raw;
        object["id"] = device.id;
        object["address"] = device.address;
        object["port"] = device.port;
        document["devices"].push_back(object);
    }
    return document;
}

json initialSections(const DeviceConfig& device)
{
    // The site's "settings" come first, so the sections assigned below replace those of the same
    // name, while others, such as "motion", pass through.
    json sections = device.raw.value("settings", json::object());
    json channels = json::array();
    for (const auto& channel : device.channels) {
        auto profile = [](const StreamProfile& p) {
            return json{
                {"codec", p.codec}, {"width", p.width}, {"height", p.height}, {"fps", p.fps}, {"gop", p.gop}};
        };
        channels.push_back({{"name", channel.name},
                            {"audio", channel.audio},
                            {"ptz", channel.ptz},
                            {"main", profile(channel.main)},
                            {"sub", profile(channel.sub)}});
    }
    sections["channels"] = channels;
    json network = device.raw.value("network", json::object());
    // The typed address and port win over the "network" member, as they may have changed since the
    // site was read.
    network["address"] = device.address;
    network["port"] = device.port;
    network["mac"] = device.mac;
    sections["network"] = network;
    sections["time"] = device.raw.value("time", json::object());
    sections["disks"] = device.raw.value("disks", json::array());
    sections["archive"] = device.raw.value("archive", json::object());
    sections["features"] = device.raw.value("features", json::object());
    sections["users"] =
        json::array({{{"user", device.credentials.user}, {"password", device.credentials.password}}});
    // Per channel: the recording schedule (from the archive plan) and the motion area.
    const ArchivePlan plan = ArchivePlan::fromJson(sections["archive"]);
    const json motion = sections.value("motion", json::object());
    // value() throws on JSON that is not an object, hence the is_object() test before each use; a
    // "motion" of another type means defaults.
    const int rows = motion.is_object() ? motion.value("rows", 18) : 18;
    const int cols = motion.is_object() ? motion.value("cols", 22) : 22;
    json schedules = json::array();
    json areas = json::array();
    for (int c = 0; c < static_cast<int>(device.channels.size()); ++c) {
        json days = json::array();
        for (int day = 0; day < 7; ++day) {
            json periods = json::array();
            for (const auto& entry : plan.entries()) {
                auto has = [](const std::vector<int>& list, int value) {
                    return std::find(list.begin(), list.end(), value) != list.end();
                };
                // Channels and days count from 0. Each matching entry becomes a period of its own,
                // with no merging of overlaps. Minutes turn into seconds and the kind into one
                // bit: beginMinute 480 gives begin 28800, and a kind of value 2 gives kinds 4.
                if (has(entry.channels, c) && has(entry.days, day))
                    periods.push_back({{"begin", entry.beginMinute * 60},
                                       {"end", entry.endMinute * 60},
                                       {"kinds", 1 << static_cast<int>(entry.kind)}});
            }
            days.push_back(periods);
        }
        schedules.push_back({{"days", days}});
        areas.push_back({{"enabled", motion.is_object() ? motion.value("enabled", true) : true},
                         {"level", motion.is_object() ? motion.value("level", 3) : 3},
                         {"rows", rows},
                         {"cols", cols},
                         {"grid", json::array()}});
        // One string per row with one '1' per column, by default 18 strings of 22. The max() keeps
        // a negative cols from turning into a huge length.
        for (int r = 0; r < rows; ++r)
            areas.back()["grid"].push_back(std::string(static_cast<std::size_t>(std::max(cols, 0)), '1'));
        // What else motion on this channel does (e-mail, record channels, PTZ links, weekly times):
        // the site's "motion" members, then its "cameras" entry for the channel.
        if (motion.is_object()) {
            for (const char* member : {"email", "recordChannels", "ptzLinks", "ptzAction", "week"})
                if (motion.contains(member))
                    areas.back()[member] = motion[member];
            const json cameras = motion.value("cameras", json::array());
            // Entries match channels by position, and the size test must precede the index, since
            // reading past the end of a const array is undefined. Updating last lets a camera's
            // entry override the shared values and the filled grid.
            if (cameras.is_array() && c < static_cast<int>(cameras.size()) && cameras[c].is_object())
                areas.back().update(cameras[c]);
        }
    }
    sections["schedules"] = schedules;
    sections["motionAreas"] = areas;
    // Digital channels: the last ones of the channel list, each linked to a camera or not.
    json digital = json::array();
    const json links = device.raw.value("digital", json::array());
    // Here i counts digital channels only: with 3 analog channels and 1 digital, links[0] belongs
    // to the channel at index 3. A link's members overwrite the defaults one by one, so a partial
    // link still has the full set.
    for (int i = 0; i < device.digitalChannels; ++i) {
        json link{{"enabled", false}, {"address", ""},        {"port", 0},  {"user", ""},
                  {"password", ""},   {"protocol", "native"}, {"name", ""}, {"stream", "main"}};
        if (links.is_array() && i < static_cast<int>(links.size()) && links[i].is_object())
            link.update(links[i]);
        digital.push_back(link);
    }
    sections["digital"] = digital;
    return sections;
}

} // namespace zsim
