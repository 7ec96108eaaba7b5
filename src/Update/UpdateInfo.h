#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// What the update server publishes: the version and the address its download is offered at.
struct UpdateInfo
{
    QString version;
    QString downloadUrl;
};

// Reads the two-line information file (UTF-8; lines end with LF or CRLF, empty lines do not
// count). Nothing unless there are exactly two lines.
std::optional<UpdateInfo> parseUpdateInfo(const QByteArray& body);

// Whether an address may come from the update server: an https address, or one on the
// configured server itself (same scheme, host and port), which a deployment may run over http.
bool isTrustedUpdateAddress(const QUrl& address, const QUrl& configuredServer);

// Whether an address may be handed to the system's browser: http and https only.
bool isWebAddress(const QUrl& address);
