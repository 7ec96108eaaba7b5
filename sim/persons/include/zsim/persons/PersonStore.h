#pragma once
// The person database of one face-recognising device as the device answers it: persons per list
// kind (2 white list, 3 VIP list, ...) with their photos, and attendance entries. The state is one
// JSON section of the device:
//   {"lists": {"<kind>": [person, ...]}, "attendance": [{"UserID", "Name", "Time", "PersonType"}]}
// where a person is the device's "PersonInfo" object ("SaveTime" set when it was added).

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace zsim::persons {

// Device result numbers of a refused request ("Code" 0).
enum PersonResult : int
{
    kResultOk = 0,
    kResultBadRequest = 1,
    kResultNoSuchPerson = 2,
    kResultExists = 3,
    kResultBadPerson = 4,
};

// Makes the Base64 text of a JPEG picture labelled with the text (a person's photo).
using PhotoMaker = std::function<std::string(const std::string& label)>;

// The state a device starts with, from its "persons" object in the site file:
//   {"white": [person...], "vip": [person...], "<kind>": [...], "attendance": [...]}
// A person with "photo": true (and no "PersonPhoto") gets a picture from makePhoto;
// "generated": {"<kind>": n} appends n made-up persons with a picture each.
nlohmann::json initialPersonState(const nlohmann::json& site, const PhotoMaker& makePhoto);

// Answers one request body (the JSON text without its trailing CR LF), changing the state.
// `now` is the device's time as "Y-MM-DD hh:mm:ss" (the "SaveTime" of added persons).
nlohmann::json answerPersonRequest(nlohmann::json& state, const std::string& body, const std::string& now);

// The Base64 text of bytes.
std::string base64(const std::string& bytes);

} // namespace zsim::persons
