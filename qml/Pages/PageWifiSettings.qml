import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The Wi-Fi settings of the connected device and the networks it sees. With fixed addresses, Save
// needs every address to be four numbers of 0 to 255.
SettingsPageFrame {
    id: page
    objectName: "pageWifiSettings"
    title: qsTrId("devices.settings.networking.wifi_settings")

    readonly property bool addressesInUse: wifi.checked && !dhcp.checked
    readonly property bool addressesValid: address.valid && mask.valid && gateway.valid

    function init(data) { wifiSettings.getWifiSettings() }
    function cleanup() {}
    function save() {
        wifiSettings.isWIFIenable = wifi.checked
        wifiSettings.isDHCPenable = dhcp.checked
        if (page.addressesInUse) { // with DHCP (or Wi-Fi off) the fields are not the operator's
            wifiSettings.wifiIPadress = address.text
            wifiSettings.subnetMask = mask.text
            wifiSettings.defaultGateway = gateway.text
        }
        wifiSettings.networkTitle = networkName.text
        wifiSettings.password = password.text
        wifiSettings.setWifiSettings()
    }
    function choose(row, name) {
        if (!wifi.checked || name === "")
            return
        networkName.text = name
        password.text = ""
        wifiScan.setHighlightedIndex(row)
    }

    component AddressField: ZentravoTextField {
        width: page.fieldWidth
        validatorType: EnumValidatorTypes.ascii
        maximumLength: 15
        enabled: wifi.checked && !dhcp.checked
        valid: mainController.validateIPv4(text)
    }

    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.networking.wifi_settings.enable_wifi")
        ZentravoSwitch {
            id: wifi
            objectName: "wifiSwitch"
            enabled: wifiSettings.loaded
            checked: wifiSettings.isWIFIenable
            Accessible.name: qsTrId("devices.settings.networking.wifi_settings.enable_wifi")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.networking.dhcp")
        ZentravoSwitch {
            id: dhcp
            objectName: "wifiDhcpSwitch"
            enabled: wifi.checked
            checked: wifiSettings.isDHCPenable
            Accessible.name: qsTrId("devices.settings.networking.dhcp")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.ip_address")
        AddressField { id: address; objectName: "wifiAddressField"; text: wifiSettings.wifiIPadress; accessibleName: qsTrId("connection.method.ip_address") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.netmask")
        AddressField { id: mask; objectName: "wifiMaskField"; text: wifiSettings.subnetMask; accessibleName: qsTrId("connection.method.netmask") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.gateway")
        AddressField { id: gateway; objectName: "wifiGatewayField"; text: wifiSettings.defaultGateway; accessibleName: qsTrId("connection.method.gateway") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.wifi.wifi_name")
        ZentravoTextField {
            id: networkName
            objectName: "wifiNameField"
            width: page.fieldWidth
            readOnly: true
            enabled: wifi.checked
            text: wifiSettings.networkTitle
            accessibleName: qsTrId("devices.settings.wifi.wifi_name")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.password")
        ZentravoTextField {
            id: password
            objectName: "wifiPasswordField"
            property bool shown: false
            width: page.fieldWidth
            maximumLength: 31
            enabled: wifi.checked
            echoMode: shown ? TextInput.Normal : TextInput.Password
            rightImageSource: shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
            rightImageName: shown ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
            text: wifiSettings.password
            accessibleName: qsTrId("user.credentials.password")
            onClicked: shown = !shown
        }
    }
    Row {
        spacing: Style.smallMargins
        ZentravoText {
            width: page.labelWidth
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            text: qsTrId("devices.settings.networking.wifi_settings.available_networks")
        }
        ZentravoButton {
            objectName: "wifiSearch"
            text: qsTrId("common.buttons.search")
            onClicked: {
                wifiScan.clearModel()
                wifiSettings.wifiScan()
            }
        }
    }
    ListView {
        id: networks
        objectName: "wifiNetworks"
        width: page.labelWidth + page.fieldWidth
        height: Math.min(contentHeight, 6 * Style.buttonSize.height)
        clip: true
        model: wifiScan
        ScrollBar.vertical: ScrollBar {}
        Accessible.role: Accessible.List
        Accessible.name: qsTrId("devices.settings.networking.wifi_settings.available_networks")
        delegate: ItemDelegate {
            id: row
            width: networks.width
            height: Style.buttonSize.height
            readonly property bool chosen: wifiScan.isIndexHighlighted(index)
            Accessible.name: model.SSID
            background: Rectangle {
                color: row.chosen ? (row.hovered ? Style.greenButtonHoveredColor : Style.greenButtonColor) : "transparent"
            }
            contentItem: Row {
                spacing: Style.smallMargins
                // The signal level, 1 to 5 bars.
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Repeater {
                        model: 5
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: 3
                            height: 4 + 3 * index
                            color: index < row.signal ? (row.chosen ? "white" : Style.textColor) : Style.colors.lightGray
                        }
                    }
                }
                ZentravoText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.SSID
                    color: row.chosen ? "white" : Style.textColor
                }
            }
            readonly property int signal: model.RSSI_SINGNAL
            onClicked: page.choose(index, model.SSID)
        }
    }
    ZentravoGreenButton {
        objectName: "saveWifi"
        text: qsTrId("common.buttons.save")
        enabled: wifiSettings.loaded && (!page.addressesInUse || page.addressesValid)
        onClicked: page.save()
    }
}
