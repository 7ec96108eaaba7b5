/*
 * Keeps a page's loaded flag in step with its values when the device changes or a read fails, and
 * reports how reads and writes went.
 */
#include "DevicePage.h"

DevicePage::DevicePage(ConnectedDevice& device, QObject* parent) : QObject(parent), m_device(device)
{
    connect(&device, &ConnectedDevice::changed, this, [this] {
        // The previous device's read, if one runs, is dropped when it answers.
        setLoaded(false);
        forget();
    });
}

void DevicePage::setLoaded(bool loaded)
{
    // read() sets the flag to false first, so each successful read announces loadedChanged again,
    // even on a page already loaded.
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void DevicePage::readFailed(const char* callName, const ZSDK_Result& result, const QuietFailure& quiet)
{
    qDebug() << callName << "error:" << result.code << result.vendorCode;
    setLoaded(false);
    forget();
    // An empty std::function throws when called, so it is tested first.
    if (!quiet || !quiet(result))
        emit m_device.showMessage(qtTrId("devices.settings.config.read_config_error"));
}

void DevicePage::written(const char* callName, bool ok, const ZSDK_Result& result, Success success)
{
    if (!ok)
        qDebug() << callName << "error:" << result.code << result.vendorCode;
    // Success::Silent hides just the success message; a failure is still shown.
    if (!ok || success == Success::Said)
        emit m_device.showMessage(qtTrId(ok ? "devices.settings.config.write_config_success"
                                            : "devices.settings.config.write_config_error"));
}
