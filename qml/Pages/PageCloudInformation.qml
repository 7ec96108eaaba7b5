import QtQuick 2.15
import "../style"

// The connected device's MAC address, firmware identity and cloud module, and the QR code with
// which a phone adds the device. The code holds the device's password: it shows on request only.
SettingsPageFrame {
    id: page
    objectName: "pageCloudInformation"
    title: qsTrId("devices.settings.cloud_information")

    function init(data) {}
    function cleanup() { qrShown.checked = false }

    Repeater {
        model: [
            { id: "connection.method.mac_address", value: settingsController.cloudMacAddress, name: "cloudMac" },
            { id: "devices.settings.device_model", value: settingsController.deviceModel, name: "deviceModel" },
            { id: "devices.settings.cloud_information.cloud_firmware", value: settingsController.cloudFirmware, name: "cloudFirmware" },
            { id: "devices.settings.cloud_information.cloud_protocol_version", value: settingsController.cloudProtocolVersion, name: "cloudProtocol" },
            { id: "devices.settings.cloud_information.cloud_driver_series", value: settingsController.cloudDriverSeries, name: "cloudDriver" }
        ]
        SettingsRow {
            labelWidth: page.labelWidth
            label: qsTrId(modelData.id)
            ZentravoTextField {
                objectName: "field_" + modelData.name
                width: page.fieldWidth
                readOnly: true
                text: modelData.value
                accessibleName: qsTrId(modelData.id)
                // A long identity reads from its start.
                onTextChanged: cursorPosition = 0
            }
        }
    }
    SettingsRow {
        // Said only when the cloud service told something of the device.
        visible: settingsController.cloudDriverSeries !== ""
        labelWidth: page.labelWidth
        label: qsTrId("common.messages.titles.info")
        ZentravoText {
            objectName: "cloudDriverState"
            width: page.fieldWidth
            wrapMode: Text.WordWrap
            text: settingsController.isLastestFw ? qsTrId("devices.settings.cloud_information.device_using_latest_cloud_driver")
                                                 : qsTrId("devices.settings.cloud_information.device_using_outdated_cloud_driver")
            color: settingsController.isLastestFw ? Style.textColor : "#FFA000"
        }
    }
    ZentravoText {
        width: page.labelWidth + page.fieldWidth
        wrapMode: Text.WordWrap
        text: qsTrId("wizards.pc.scan_qr_code_to_add_the_device")
    }
    ZentravoButton {
        id: qrShown
        objectName: "showQrCode"
        checkable: true
        text: checked ? qsTrId("devices.settings.cloud_information.hide_qr_code")
                      : qsTrId("devices.settings.cloud_information.show_qr_code")
        enabled: settingsController.qrCode !== ""
    }
    // A phone with the code on its screen, made smaller when the page is narrower than it.
    Item {
        readonly property real fit: Math.min(1, page.column.width / phone.width)
        width: phone.width * fit
        height: phone.height * fit
        visible: qrShown.checked
        Rectangle {
            id: phone
            width: 434
            height: 292
            radius: 36
            color: "#37474f"
            scale: parent.fit
            transformOrigin: Item.TopLeft
            Rectangle {
                x: 40; y: 16
                width: parent.width - 80
                height: parent.height - 32
                radius: 6
                color: "white"
            }
            QRCode {
                objectName: "qrCode"
                x: 117
                y: 46
                width: 200
                height: 200
                value: qrShown.checked ? settingsController.qrCode : ""
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTrId("wizards.pc.scan_qr_code_to_add_the_device")
            }
        }
    }
}
