import QtQuick 2.15
import "../style"

// The wired network settings of the connected device: DHCP, or a static address with mask,
// gateway and two DNS servers. Every address must be four numbers of 0 to 255 before it is saved,
// and nothing is saved before the device's values were read.
SettingsPageFrame {
    id: page
    objectName: "pageNetworkSettings"
    title: qsTrId("devices.settings.networking.network_settings")
    property var settings: null
    readonly property bool loaded: settings !== null && settings.loaded

    function init(data) { settings = settingsController.networkSettings() }
    function cleanup() {}
    function save() {
        settings.isDHCPenable = dhcp.checked
        settings.ipAdress = address.text
        settings.subnetMask = mask.text
        settings.defaultGateway = gateway.text
        settings.DNS1 = dns1.text
        settings.DNS2 = dns2.text
        settingsController.setNetworkSettings()
    }

    component AddressField: ZentravoTextField {
        width: page.fieldWidth
        validatorType: EnumValidatorTypes.ascii
        maximumLength: 15
        enabled: page.loaded && !dhcp.checked
        valid: mainController.validateIPv4(text)
    }

    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.networking.dhcp")
        ZentravoSwitch {
            id: dhcp
            objectName: "dhcpSwitch"
            enabled: page.loaded
            checked: page.settings ? page.settings.isDHCPenable : false
            Accessible.name: qsTrId("devices.settings.networking.dhcp")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.ip_address")
        AddressField { id: address; objectName: "ipAddressField"; text: page.settings ? page.settings.ipAdress : ""; accessibleName: qsTrId("connection.method.ip_address") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.netmask")
        AddressField { id: mask; objectName: "maskField"; text: page.settings ? page.settings.subnetMask : ""; accessibleName: qsTrId("connection.method.netmask") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.gateway")
        AddressField { id: gateway; objectName: "gatewayField"; text: page.settings ? page.settings.defaultGateway : ""; accessibleName: qsTrId("connection.method.gateway") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.dns") + " 1"
        AddressField { id: dns1; objectName: "dns1Field"; text: page.settings ? page.settings.DNS1 : ""; accessibleName: qsTrId("connection.method.dns") + " 1" }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.dns") + " 2"
        AddressField { id: dns2; objectName: "dns2Field"; text: page.settings ? page.settings.DNS2 : ""; accessibleName: qsTrId("connection.method.dns") + " 2" }
    }
    ZentravoGreenButton {
        objectName: "saveNetwork"
        text: qsTrId("common.buttons.save")
        enabled: page.loaded && address.valid && mask.valid && gateway.valid && dns1.valid && dns2.valid
        onClicked: page.save()
    }
}
