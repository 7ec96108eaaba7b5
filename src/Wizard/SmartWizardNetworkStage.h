#pragma once

#include "SmartWizardDeviceModelItem.h"
#include "SmartWizardStageOptions.h"

#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <memory>
#include <mutex>

class ProxySmartWizardDeviceModel;
class SmartWizardTaskFrame;
class SmartWizardDeviceModel;
class SmartWizardReconnectWait;
class SmartWizardStagePort;

// The addresses the static-address stage handed out in one run of the wizard (one table, one
// generation of the task frame): a device may be restarting at its address, silent, so a later
// stage of the same run must not offer it again. A new run starts empty; an address whose write
// failed is given back.
class HandedOutAddresses
{
public:
    // The addresses handed out in this run; those of an earlier run are forgotten.
    QStringList of(quint64 run);
    void add(quint64 run, const QStringList& addresses);
    void giveBack(quint64 run, const QString& address);

private:
    std::mutex m_mutex;
    quint64 m_run = 0;
    QStringList m_addresses;
};

// The stage STATIC IP and the row network edit of the setup wizard.
//
// STATIC IP: the PC's network is offered for the dialog; on Apply every checked device gets a free
// address of the typed range (one walk for all rows, so no address is given twice), the typed mask,
// gateway and DNS servers and DHCP off, then restarts; the row is done only when the device answers
// at its new address. Nothing is written for a row without a free address or from an invalid dialog.
// Row edit: writes one device's addresses through the LAN search library, then checks the login.
class SmartWizardNetworkStage
{
public:
    // Positions in the lists QML hands over.
    enum StaticIpField
    {
        First = 0,
        Last,
        Gateway,
        Mask,
        Dns1,
        Dns2,
        StaticIpFieldCount
    };
    enum NetworkField
    {
        Address = 0,
        NetMask,
        NetGateway,
        NetDns1,
        NetDns2,
        User,
        Password,
        NetworkFieldCount
    };

    SmartWizardNetworkStage(SmartWizardTaskFrame& frame, std::shared_ptr<SmartWizardDeviceModel> model,
                            std::shared_ptr<ProxySmartWizardDeviceModel> proxy,
                            std::shared_ptr<SmartWizardStagePort> port, SmartWizardReconnectWait& wait,
                            const SmartWizardStageOptions& options);

    // GUI thread. [gateway, mask, dns1, dns2, first, last]; empty with no checked row.
    QVariantList getSystemConfig() const;
    // -1 when [first, last, gateway, mask, dns1, dns2] may be applied, else the first field at fault.
    static int staticIpConfigError(const QVariantList& config);
    void setStaticIP(const QVariantList& config);
    // -1 when [ip, mask, gateway, dns1, dns2, user, password] may be written, else the first
    // address field at fault.
    static int networkConfigError(const QVariantList& config);
    void setNetworkConfig(int viewRow, const QVariantList& config);

    // The addresses handed to the rows of one run, in row order; empty where the range was used up.
    // Reserved addresses are never handed out nor pinged.
    static QStringList freeAddresses(int rows, const QVariantList& config, const platform::Pinger& pinger,
                                     const QStringList& reserved = {});

private:
    void setStaticIpThread(QVector<SmartWizardDeviceModelItem> rows, QVariantList config,
                           QStringList reserved, quint64 generation);
    void setStaticIpThreadNow(SmartWizardDeviceModelItem row, QString freeIp, quint64 generation);
    void setNetworkConfigThread(SmartWizardDeviceModelItem row, QVariantList config, quint64 generation);
    const platform::Pinger& pinger() const;

    SmartWizardTaskFrame& m_frame;
    const std::shared_ptr<SmartWizardDeviceModel> m_model;
    const std::shared_ptr<ProxySmartWizardDeviceModel> m_proxy;
    const std::shared_ptr<SmartWizardStagePort> m_port;
    SmartWizardReconnectWait& m_wait;
    const std::shared_ptr<const platform::Pinger> m_pinger;
    const std::shared_ptr<const platform::NetworkSource> m_network;
    HandedOutAddresses m_handedOut;
};
