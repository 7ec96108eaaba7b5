/*
 * Parses the update server's two-line answer and judges addresses. isWebAddress is the base test,
 * and isTrustedUpdateAddress builds on it by taking https from any host and http only from the
 * configured server.
 */
#include "UpdateInfo.h"

#include <QStringList>

std::optional<UpdateInfo> parseUpdateInfo(const QByteArray& body)
{
    const QString text = QString::fromUtf8(body);
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A file written with CRLF line ends says the same as one with LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    if (lines.size() != 2)
        return std::nullopt;
    return UpdateInfo{lines.at(0), lines.at(1)};
}

bool isWebAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isTrustedUpdateAddress(const QUrl& address, const QUrl& configuredServer)
{
    if (!isWebAddress(address))
        return false;
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    return address.scheme().compare(configuredServer.scheme(), Qt::CaseInsensitive) == 0 &&
           address.host().compare(configuredServer.host(), Qt::CaseInsensitive) == 0 &&
           address.port(80) == configuredServer.port(80);
}
