import QtQuick 2.15
import Dialog 1.0
import "../style"
import "DeviceValues.js" as Values

// A device by hand: its address (host, host:port or MAC address) and its login.
WizardPage {
    id: page
    objectName: "pageDevicePropW"
    title: qsTrId("devices.add_device")
    readonly property bool valid: mainController.validateAddress(addressField.text) && credentials.valid

    function init(args) {
        credentials.login = approot.editDefaultLogin.text
        credentials.password = approot.editDefaultPassword.text
        credentials.markValid(credentials.login !== "")
        addressField.setFocus(true)
    }
    function build() {
        return Values.deviceFromText(deviceTreeManager, mainController, addressField.text.trim(),
                                     credentials.login, credentials.password)
    }

    Column {
        width: Math.min(parent.width, 400)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Style.smallMargins
        ZentravoText { text: qsTrId("devices.settings.device_address_w_colon") }
        ZentravoTextField {
            id: addressField
            objectName: "addressField"
            width: parent.width
            placeholderText: qsTrId("devices.settings.device_address_hint")
            valid: text === "" || mainController.validateAddress(text)
            Keys.onReturnPressed: if (page.valid) addButton.clicked()
        }
        CredentialFields {
            id: credentials
            width: parent.width
        }
    }
    leftButtons: ZentravoButton {
        objectName: "prevButton"
        text: qsTrId("common.buttons.wizard_prev")
        onClicked: wizard.showPage("PageAddDevice")
    }
    buttons: [
        ZentravoButton {
            id: addButton
            objectName: "manualAddButton"
            text: qsTrId("common.buttons.add")
            enabled: page.valid
            onClicked: {
                var device = page.build()
                if (Values.treeHolds(deviceTreeViewModel, device)) {
                    wizard.showDuplicate(device)
                    return
                }
                var added = deviceTreeModel.appendDevice(device)
                wizard.deviceTree.showItem(added)
                wizard.ok()
            }
        },
        ZentravoButton {
            objectName: "nextButton"
            text: qsTrId("common.buttons.wizard_next")
            enabled: page.valid
            onClicked: {
                wizard.item = page.build()
                wizard.showPage("PageItemProp", { kind: "device" })
            }
        }
    ]
}
