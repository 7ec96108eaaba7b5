// The configuration file "config.dat": Base64 of a key and the scrambled JSON text, or plain JSON
// text, with the settings, the device tree and the other sections it carries.
#include "Config.h"
#include "FuzzSupport.h"

#include <QByteArray>
#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Config config;
    if (!config.readContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;
    // What the client writes back must read again, to the same text.
    const QByteArray written = config.toJson();
    Config again;
    fuzz::require(again.readContent(written), "a written configuration reads again");
    fuzz::require(again.toJson() == written, "a configuration survives a second save unchanged");
    return 0;
}
