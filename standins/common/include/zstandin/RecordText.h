#pragma once
// Filling the text fields of a library's records from the devices' JSON answers.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace zstandin {

// Copies the text member `key` into a fixed field, cut to leave room for the NUL; a missing or
// non-text member leaves the field as it is.
template <std::size_t N> void copyText(char (&field)[N], const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return;
    const std::string& text = found->template get_ref<const std::string&>();
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

} // namespace zstandin
