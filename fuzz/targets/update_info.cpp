// The update server's information file: the published version and the download address, and
// whether that address may be taken from the configured server.
#include "FuzzSupport.h"
#include "UpdateInfo.h"

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<UpdateInfo> info =
        parseUpdateInfo(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (!info)
        return 0;
    fuzz::require(!info->version.isEmpty() && !info->downloadUrl.isEmpty(), "both lines hold text");
    fuzz::require(!info->version.contains(QLatin1Char('\n')) && !info->downloadUrl.contains(QLatin1Char('\n')),
                  "a line holds no line feed");
    const QUrl configured(QStringLiteral("http://127.0.0.1:18083/Zentravo/Win/Zentravo.info"));
    const QUrl address(info->downloadUrl);
    if (isTrustedUpdateAddress(address, configured))
        fuzz::require(isWebAddress(address), "a trusted address is a web address");
    return 0;
}
