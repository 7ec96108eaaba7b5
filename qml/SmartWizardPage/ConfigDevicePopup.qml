import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import SmartWizardDeviceEnum 1.0
import "../style"
import ZentravoWizard 1.0

// A found device's network settings and login, edited from its row: Save writes the addresses
// to the device through the LAN search and then logs in again with the user name and password
// typed here. The device is named by its MAC address, so a table that is sorted or refreshed
// while the popup is open still gets the settings on the right row.
Popup {
    id: popup
    objectName: "wizardEditPopup"

    // The wizard's controller and its table (stand-ins in tests).
    property var controller: smartWizardController
    property var rows: proxySmartWizardDeviceModel
    property string factoryUser: mainController.factoryUser
    property string mac: ""
    readonly property var addressFields: [addressField, maskField, gatewayField, dns1Field, dns2Field]
    readonly property var errors: AddressChecks.networkErrors({
        address: addressField.text, mask: maskField.text, gateway: gatewayField.text,
        dns1: dns1Field.text, dns2: dns2Field.text
    })
    readonly property bool addressesValid: errors.length === 0
    // A login or password with ";" could not stand in the device's QR text.
    readonly property bool credentialsValid: loginField.acceptableInput && passwordField.acceptableInput
    function faulty(field) {
        for (var i = 0; i < errors.length; ++i)
            if (errors[i].field === field)
                return true
        return false
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    x: (parent ? parent.width - width : 0) / 2
    y: (parent ? parent.height - height : 0) / 2
    padding: Style.mediumMargins

    // The view row of the table whose device has this MAC address, or -1.
    function rowOf(mac) {
        var model = rows
        for (var i = 0; i < model.rowCount(); ++i)
            if (model.data(model.index(i, 0), SmartWizardDeviceEnum.MacRole) === mac)
                return i
        return -1
    }
    function openFor(row) {
        var model = rows
        mac = model.data(model.index(row, 0), SmartWizardDeviceEnum.MacRole)
        var config = controller.getNetworkConfig(row)
        var fields = addressFields.concat([loginField, passwordField])
        for (var i = 0; i < fields.length; ++i)
            fields[i].text = i < config.length ? config[i] : ""
        if (loginField.text === "")
            loginField.text = factoryUser
        showPassword.checked = false
        open()
        addressField.setFocus(true)
    }
    function save() {
        var row = rowOf(mac)
        if (!addressesValid || !credentialsValid || row < 0)
            return
        var config = []
        var fields = addressFields.concat([loginField])
        for (var i = 0; i < fields.length; ++i)
            config.push(fields[i].text.trim())
        // A password is kept as typed, blanks included, as everywhere else it is typed.
        config.push(passwordField.text)
        close()
        controller.setNetworkConfig(row, config)
    }
    // Typed texts leave with the popup: the password is not kept in a hidden item.
    onClosed: passwordField.text = ""

    background: Rectangle {
        color: Style.windowBackgroundColor
        border.width: Style.windowBorderMargins
        border.color: Style.windowBorderColor
    }
    contentItem: ColumnLayout {
        spacing: Style.margins
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTrId("common.buttons.edit") + " " + popup.mac
        Keys.onReturnPressed: popup.save()
        Keys.onEnterPressed: popup.save()

        ZentravoText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("common.buttons.edit") + "  " + popup.mac
            font.bold: true
        }
        GridLayout {
            columns: 2
            columnSpacing: Style.margins
            rowSpacing: Style.smallMargins

            ZentravoText { text: qsTrId("connection.method.ip_address_w_colon") }
            ZentravoTextField {
                id: addressField
                objectName: "editAddress"
                Layout.preferredWidth: 220
                accessibleName: qsTrId("connection.method.ip_address_w_colon")
                valid: !popup.faulty("address")
                maximumLength: 15
            }
            ZentravoText { text: qsTrId("connection.method.netmask_w_colon") }
            ZentravoTextField {
                id: maskField
                objectName: "editMask"
                Layout.preferredWidth: 220
                accessibleName: qsTrId("connection.method.netmask_w_colon")
                valid: !popup.faulty("mask")
                maximumLength: 15
            }
            ZentravoText { text: qsTrId("connection.method.gateway_w_colon") }
            ZentravoTextField {
                id: gatewayField
                objectName: "editGateway"
                Layout.preferredWidth: 220
                accessibleName: qsTrId("connection.method.gateway_w_colon")
                valid: !popup.faulty("gateway")
                maximumLength: 15
            }
            ZentravoText { text: qsTrId("connection.method.dns_w_colon") }
            ZentravoTextField {
                id: dns1Field
                objectName: "editDns1"
                Layout.preferredWidth: 220
                accessibleName: qsTrId("wizards.smartwizard.static_ip.dns_first")
                valid: !popup.faulty("dns1")
                maximumLength: 15
            }
            ZentravoText { text: qsTrId("connection.method.dns_w_colon") }
            ZentravoTextField {
                id: dns2Field
                objectName: "editDns2"
                Layout.preferredWidth: 220
                accessibleName: qsTrId("wizards.smartwizard.static_ip.dns_second")
                valid: !popup.faulty("dns2")
                maximumLength: 15
            }
            ZentravoText { text: qsTrId("devices.settings.device_login_w_colon") }
            ZentravoTextField {
                id: loginField
                objectName: "editLogin"
                Layout.preferredWidth: 220
                accessibleName: qsTrId("devices.settings.device_login_w_colon")
                validatorType: EnumValidatorTypes.credential
                maximumLength: 31
            }
            ZentravoText { text: qsTrId("devices.settings.device_password_w_colon") }
            RowLayout {
                spacing: Style.smallMargins
                ZentravoTextField {
                    id: passwordField
                    objectName: "editPassword"
                    Layout.preferredWidth: 220
                    accessibleName: qsTrId("devices.settings.device_password_w_colon")
                    validatorType: EnumValidatorTypes.credential
                    maximumLength: 31
                    echoMode: showPassword.checked ? TextInput.Normal : TextInput.Password
                }
                ZentravoButton {
                    id: showPassword
                    objectName: "editShowPassword"
                    checkable: true
                    text: checked ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
                    Accessible.name: text + " " + qsTrId("devices.settings.device_password_w_colon")
                }
            }
        }
        ZentravoText {
            objectName: "editError"
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            wrapMode: Text.WordWrap
            visible: !popup.addressesValid
            text: popup.errors.length > 0 ? qsTrId(popup.errors[0].error) : ""
            color: Style.colors.failureColor
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        ZentravoHorzLine { Layout.fillWidth: true }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: Style.smallMargins
            ZentravoGreenButton {
                objectName: "editSave"
                text: qsTrId("common.buttons.save")
                enabled: popup.addressesValid && popup.credentialsValid
                onClicked: popup.save()
            }
            ZentravoButton {
                objectName: "editCancel"
                text: qsTrId("common.buttons.cancel")
                onClicked: popup.close()
            }
        }
    }
}
