#pragma once

#include <QString>
#include <optional>
#include <zsdk/settings.h>

// IPv4 address texts of the settings pages: exactly four decimal parts of 0 to 255. Anything else
// is refused rather than written to a device as some other address.
std::optional<ZSDK_IPv4> parseIPv4(const QString& text);
QString ipv4Text(const ZSDK_IPv4& address);
