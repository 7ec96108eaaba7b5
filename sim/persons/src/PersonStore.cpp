/*
 * Keeps a device's persons and attendance entries in one JSON value and answers the client's
 * requests on it. initialPersonState() builds the value from the site file, and
 * answerPersonRequest() parses a body and hands its "Data" to the person list or attendance part
 * by the request's name. Persons from clients and from the site file pass through checkedPerson(),
 * so stored persons have the same members and kinds of value. The functions hold no state or lock
 * of their own; the caller must keep others from changing the value during a call.
 */
#include "zsim/persons/PersonStore.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace zsim::persons {

using nlohmann::json;

namespace {

// All of these must be present as texts, though apart from PersonId they may be empty. The photo
// and the extension are optional and are handled separately in checkedPerson().
const char* const kTextMembers[] = {"PersonId", "PersonName", "IDCard",    "Nation",  "Birthday",
                                    "Phone",    "Address",    "StartTime", "EndTime", "Label"};
const char* const kIntegerMembers[] = {"Sex", "LimitTime"};

// The list kind of a site file key: "white" 2, "vip" 3, or a number.
int kindOfKey(const std::string& key)
{
    if (key == "white")
        return 2;
    if (key == "vip")
        return 3;
    try {
        return std::stoi(key);
    } catch (...) {
        // Callers skip negative kinds, so an unknown key in the site file is ignored.
        return -1;
    }
}

// An integer as devices take it: a number, a decimal text, or a boolean.
bool readInteger(const json& value, int& out)
{
    if (value.is_number_integer()) {
        out = value.get<int>();
        return true;
    }
    if (value.is_boolean()) {
        out = value.get<bool>() ? 1 : 0;
        return true;
    }
    if (value.is_string()) {
        try {
            std::size_t used = 0;
            const std::string text = value.get<std::string>();
            out = std::stoi(text, &used);
            // stoi stops at the first character that is no digit: "12a" uses 2 of 3 characters and
            // is refused. out may already have changed by then, so the return value decides.
            return used == text.size();
        } catch (...) {
            return false;
        }
    }
    return false;
}

// Puts the result number into the data object. Successful answers pass code 1 with kResultOk;
// refused() passes code 0 with the reason.
json reply(int code, int result, json data = json::object())
{
    data["Result"] = result;
    return {{"Code", code}, {"Data", std::move(data)}};
}

json refused(int result)
{
    return reply(0, result);
}

// Creates the list, and "lists" itself, when missing or of the wrong kind, so even a mere query
// for an unused kind leaves an empty list in the state. The reference points into the state, so
// changes through it are kept.
json& listOf(json& state, int kind)
{
    json& lists = state["lists"];
    if (!lists.is_object())
        lists = json::object();
    json& list = lists[std::to_string(kind)];
    if (!list.is_array())
        list = json::array();
    return list;
}

// Returns list.end() when no person has the id. Adding or erasing entries makes the iterator
// invalid.
json::iterator findPerson(json& list, const std::string& id)
{
    return std::find_if(list.begin(), list.end(),
                        [&](const json& person) { return person.value("PersonId", std::string()) == id; });
}

// A person as sent by a client, checked; null when a member is missing or of another kind.
json checkedPerson(const json& info)
{
    if (!info.is_object())
        return nullptr;
    // Built anew from the known members, so anything else a client sends is dropped. Integers are
    // stored as numbers whatever form they came in: "1" and true both become 1.
    json person = json::object();
    for (const char* name : kTextMembers) {
        if (!info.contains(name) || !info[name].is_string())
            return nullptr;
        person[name] = info[name];
    }
    for (const char* name : kIntegerMembers) {
        int value = 0;
        if (!info.contains(name) || !readInteger(info[name], value))
            return nullptr;
        person[name] = value;
    }
    if (person["PersonId"].get<std::string>().empty())
        return nullptr;
    // A missing photo, or one that is not a text, becomes an empty text, which later code takes as
    // "no picture" rather than as an error.
    person["PersonPhoto"] =
        info.contains("PersonPhoto") && info["PersonPhoto"].is_string() ? info["PersonPhoto"] : json("");
    if (info.contains("PersonExtension")) {
        if (!info["PersonExtension"].is_object())
            return nullptr;
        person["PersonExtension"] = info["PersonExtension"];
    }
    return person;
}

// Compares times as numbers, so missing leading zeros do not matter: "2026-1-5 9:00:00" equals
// "2026-01-05 09:00:00". Fields that cannot be read stay 0, so a date alone means its midnight.
std::tuple<int, int, int, int, int, int> timeKey(const std::string& text)
{
    int f[6] = {0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    return {f[0], f[1], f[2], f[3], f[4], f[5]};
}

// Entries [first, first + size) of a page numbered from 1.
template <typename Each> void page(const json& items, int pageNumber, int pageSize, Each each)
{
    if (pageNumber < 1 || pageSize < 1)
        return;
    // Widened before multiplying so that large page numbers do not overflow an int. Page 2 of size
    // 10 starts at 10; with 13 items it yields entries 10 to 12, and a page past the end yields
    // none.
    const long long first = static_cast<long long>(pageNumber - 1) * pageSize;
    for (long long i = first; i < static_cast<long long>(items.size()) && i < first + pageSize; ++i)
        each(items[static_cast<std::size_t>(i)]);
}

json answerPersonList(json& state, const json& data, const std::string& now)
{
    int kind = 0, pageNumber = 0, pageSize = 0;
    const std::string action = data.value("Action", std::string());
    // The list kind is needed for all actions, so it is checked before the action is looked at.
    if (!data.contains("PersonType") || !readInteger(data["PersonType"], kind))
        return refused(kResultBadRequest);
    json& list = listOf(state, kind);

    if (action == "getPersonList") {
        // A missing number becomes null here, which readInteger() refuses.
        if (!readInteger(data.value("PageNo", json()), pageNumber) ||
            !readInteger(data.value("PageSize", json()), pageSize))
            return refused(kResultBadRequest);
        // The list carries ids only; a client gets the details of a person with getPerson.
        json ids = json::array();
        page(list, pageNumber, pageSize, [&](const json& person) {
            ids.push_back({{"PersonId", person["PersonId"]}});
        });
        return reply(1, kResultOk, {{"PersonType", kind}, {"PersonList", ids}});
    }
    if (action == "getPerson") {
        const auto found = findPerson(list, data.value("PersonId", std::string()));
        if (found == list.end())
            return refused(kResultNoSuchPerson);
        // Without GetPhoto the value stays 0 and the photo is left out.
        int withPhoto = 0;
        readInteger(data.value("GetPhoto", json(0)), withPhoto);
        // A copy, so that erasing the photo does not touch the stored person.
        json info = *found;
        if (!withPhoto)
            info.erase("PersonPhoto");
        return reply(1, kResultOk, {{"PersonType", kind}, {"PersonInfo", info}});
    }
    if (action == "addPerson" || action == "editPerson") {
        json person = checkedPerson(data.value("PersonInfo", json()));
        if (person.is_null())
            return refused(kResultBadPerson);
        const auto found = findPerson(list, person["PersonId"].get<std::string>());
        if (action == "addPerson") {
            if (found != list.end())
                return refused(kResultExists);
            // The device's time is used; a SaveTime sent by the client was already dropped by
            // checkedPerson().
            person["SaveTime"] = now;
            list.push_back(std::move(person));
            return reply(1, kResultOk);
        }
        if (found == list.end())
            return refused(kResultNoSuchPerson);
        // An edit replaces the whole person, so what has to survive is copied from the old entry
        // before it is overwritten. A PersonExtension that is not sent again is lost.
        person["SaveTime"] = found->value("SaveTime", std::string());
        // An edit without a picture keeps the one the device has.
        if (person["PersonPhoto"].get<std::string>().empty())
            person["PersonPhoto"] = found->value("PersonPhoto", std::string());
        *found = std::move(person);
        return reply(1, kResultOk);
    }
    if (action == "deletePerson") {
        const auto found = findPerson(list, data.value("PersonId", std::string()));
        if (found == list.end())
            return refused(kResultNoSuchPerson);
        list.erase(found);
        return reply(1, kResultOk);
    }
    if (action == "deletePersonListPart") {
        const json entries = data.value("PersonInfoList", json());
        if (!entries.is_array())
            return refused(kResultBadRequest);
        for (const json& entry : entries) {
            if (!entry.is_object())
                return refused(kResultBadRequest);
            const auto found = findPerson(list, entry.value("PersonId", std::string()));
            // Ids that are not in the list are passed over and the request still succeeds, unlike
            // deletePerson, which refuses them.
            if (found != list.end())
                list.erase(found);
        }
        return reply(1, kResultOk);
    }
    return refused(kResultBadRequest);
}

json answerAttendance(json& state, const json& data)
{
    int kind = 0, pageNumber = 0, pageSize = 0;
    // All five members are required; the two times must be texts, but their format is not checked.
    if (!readInteger(data.value("PersonType", json()), kind) ||
        !readInteger(data.value("PageNo", json()), pageNumber) ||
        !readInteger(data.value("PageSize", json()), pageSize) ||
        !data.value("TimeBegin", json()).is_string() || !data.value("TimeEnd", json()).is_string())
        return refused(kResultBadRequest);
    const auto begin = timeKey(data["TimeBegin"].get<std::string>());
    const auto end = timeKey(data["TimeEnd"].get<std::string>());
    json matching = json::array();
    for (const json& entry : state.value("attendance", json::array())) {
        const auto at = timeKey(entry.value("Time", std::string()));
        // Both ends of the time range are included. An entry without a PersonType takes the
        // requested kind as its default and so matches any kind.
        if (entry.value("PersonType", kind) == kind && at >= begin && at <= end)
            matching.push_back({{"UserID", entry.value("UserID", std::string())},
                                {"Name", entry.value("Name", std::string())},
                                {"Time", entry.value("Time", std::string())}});
    }
    json list = json::array();
    // Paging comes after filtering, so page numbers count matching entries and not stored ones.
    page(matching, pageNumber, pageSize, [&](const json& entry) { list.push_back(entry); });
    return reply(1, kResultOk, {{"list", list}});
}

} // namespace

// Lenient where the request handling is strict: unknown keys and persons that fail the check are
// left out without an error, and a site value that is not an object gives empty lists.
json initialPersonState(const json& site, const PhotoMaker& makePhoto)
{
    json state{{"lists", json::object()}, {"attendance", json::array()}};
    if (!site.is_object())
        return state;
    for (const auto& [key, value] : site.items()) {
        if (key == "attendance") {
            if (value.is_array())
                state["attendance"] = value;
            continue;
        }
        // Left for the loop below, so that generated persons follow the written ones. Keys come in
        // sorted order, and "generated" would otherwise be handled before "vip" and "white".
        if (key == "generated")
            continue;
        const int kind = kindOfKey(key);
        if (kind < 0 || !value.is_array())
            continue;
        json& list = listOf(state, kind);
        for (const json& entry : value) {
            json person = checkedPerson(entry);
            if (person.is_null())
                continue;
            person["SaveTime"] = entry.value("SaveTime", std::string("2026-01-05 09:00:00"));
            // "photo" is read from the site entry because checkedPerson() does not copy it. A
            // picture given in the file is kept, and without a PhotoMaker the photo stays empty.
            if (person["PersonPhoto"].get<std::string>().empty() && entry.value("photo", false) && makePhoto)
                person["PersonPhoto"] = makePhoto(person["PersonName"].get<std::string>());
            list.push_back(std::move(person));
        }
    }
    // Long lists without writing each person out: {"generated": {"<kind>": count}} appends that many
    // persons with made-up names and a photo each.
    const json generated = site.value("generated", json::object());
    if (!generated.is_object())
        return state;
    static const char* const kFirst[] = {"Alva", "Bruno", "Cleo", "Dario", "Edda",
                                         "Finn", "Greta", "Hugo", "Ines"};
    static const char* const kLast[] = {"Ahl", "Brandt", "Czerny", "Dahl", "Ek", "Frost", "Gran"};
    for (const auto& [key, count] : generated.items()) {
        const int kind = kindOfKey(key);
        // Counts outside 0 to 1000 are ignored altogether, not cut down to the limit.
        if (kind < 0 || !count.is_number_integer() || count.get<int>() < 0 || count.get<int>() > 1000)
            continue;
        json& list = listOf(state, kind);
        for (int i = 1; i <= count.get<int>(); ++i) {
            // Kind 2 gets the ids 20001, 20002 and so on. With at most 1000 persons per kind the
            // ranges of neighbouring kinds do not meet.
            const std::string id = std::to_string(kind * 10000 + i);
            // The name depends on i alone, so each start gives the same persons: i = 10 picks
            // first name 1 and last name 3, "Bruno Dahl 10". The number keeps names apart when the
            // combinations repeat.
            const std::string name =
                std::string(kFirst[i % 9]) + " " + kLast[i % 7] + " " + std::to_string(i);
            json person{{"PersonId", id},      {"PersonName", name}, {"Sex", 1 + i % 2},
                        {"IDCard", "G-" + id}, {"Nation", ""},       {"Birthday", "1990-01-01"},
                        {"Phone", ""},         {"Address", ""},      {"LimitTime", 0},
                        {"StartTime", ""},     {"EndTime", ""},      {"Label", "Generated"}};
            // Brings generated persons into the same form as the others, including an empty
            // PersonPhoto when no picture is made.
            person = checkedPerson(person);
            if (person.is_null())
                continue;
            person["SaveTime"] = "2026-01-06 08:00:00";
            if (makePhoto)
                person["PersonPhoto"] = makePhoto(name);
            list.push_back(std::move(person));
        }
    }
    return state;
}

// Refuses with kResultBadRequest when the body is not JSON, has no "Data" object or carries an
// unknown name.
json answerPersonRequest(json& state, const std::string& body, const std::string& now)
{
    // With exceptions turned off, a syntax error gives a discarded value, which is tested next.
    const json request = json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("Data") ||
        !request["Data"].is_object())
        return refused(kResultBadRequest);
    const std::string name = request.value("Name", std::string());
    json data = request["Data"];
    if (name == "personListRequest")
        return answerPersonList(state, data, now);
    if (name == "hisComListRequest")
        return answerAttendance(state, data);
    return refused(kResultBadRequest);
}

std::string base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Every started group of three bytes takes four characters: 7 bytes give (7 + 2) / 3 * 4 = 12.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes above 127 from being extended with sign bits that would spoil the
        // other parts of v.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    // One or two bytes are left over here, and '=' fills the group up to four characters: "A"
    // gives "QQ==" and "AB" gives "QUI=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

} // namespace zsim::persons
