#include "ApplyIpWorker.h"

#include "LoginRecord.h"
#include "ZsdkErrorText.h"

#include <QDebug>
#include <zsdk/lifecycle.h>
#include <zsdk/search.h>
#include <zsdk/settings.h>

ApplyIpWorker::ApplyIpWorker(const DeviceTree::Device& device, QObject* parent) : QThread(parent)
{
    qDebug() << "ApplyIpWorker::ApplyIpWorker";
    m_device.copyProperties(device);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

ApplyIpWorker::~ApplyIpWorker()
{
    qDebug() << "ApplyIpWorker::~ApplyIpWorker";
}

void ApplyIpWorker::run()
{
    const DeviceTree::Device& d = m_device;
    // The search library finds the device by the MAC address the search reported; the address field
    // already holds the new address, which no device has yet.
    ZSDK_Search_DeviceAuth auth;
    auth.mac = d.mac.toLower().toStdString();
    auth.user = d.login.toStdString();
    auth.password = d.password.toStdString();
    ZSDK_Search_NetworkConfig config;
    config.ip = d.address.toStdString();
    config.netmask = d.mask.toStdString();
    config.gateway = d.gateway.toStdString();
    config.dns1 = d.dns1.toStdString();
    config.dns2 = d.dns2.toStdString();
    ZSDK_Result result;
    if (d.mac.isEmpty()) {
        qDebug() << "No MAC address: the device was not found by a search";
        result.code = ZSDK_ERR_BAD_ARGUMENT;
    } else {
        ZSDK_search_setNetworkConfig(&auth, &config, &result);
    }
    qDebug() << "address:" << d.address << "login:" << d.login << "mask:" << d.mask << "gateway:" << d.gateway
             << "dns1:" << d.dns1 << "dns2:" << d.dns2;
    qDebug() << "ZSDK_search_setNetworkConfig() result:" << result.code << result.vendorCode;

    bool success = false;
    QString message = qtTrId("devices.ip_address_changed");
    if (result.code == ZSDK_OK) {
        ZSDK_LoginInfo login = DeviceTasks::loginRecord(d, DeviceTasks::PortRule::MediaPort);
        for (int attempt = 1; attempt <= kLoginAttempts; ++attempt) {
            ZSDK_login(&login, &result);
            qDebug() << "ZSDK_login() res:" << result.code << result.vendorCode;
            if (result.code == ZSDK_OK)
                break;
            QThread::msleep(ulong(m_retryDelayMs));
        }
        if (result.code == ZSDK_OK) {
            ZSDK_setDhcpState(login.loginId, false, &result);
            qDebug() << "ZSDK_setDhcpState() res:" << result.code << result.vendorCode;
            success = result.code == ZSDK_OK;
            ZSDK_logout(login.loginId, nullptr);
        }
    }
    if (result.code != ZSDK_OK)
        message = zsdkErrorText(result.code);
    emit applyIpFinished(success, message);
}
