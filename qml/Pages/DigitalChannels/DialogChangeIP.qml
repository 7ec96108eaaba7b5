import QtQuick 2.15
import Dialog 1.0
import "../.."
import "../../style"

// The address settings of a found camera, kept in the temporary settings until the edit page takes
// them; "Auto IP" looks for a free address in the PC's network.
DialogBase {
    id: dialog
    objectName: "dialogChangeIPDigital"
    // Kept with the dialog, not shown.
    property string macAddress: ""
    property int port: 0
    readonly property bool canSave: mainController.validateIPv4(ip.text) && mainController.validateIPv4(mask.text)
                                    && mainController.validateIPv4(gateway.text)

    function fill() {
        ip.text = digitSearchDeviceList.tempIpAdress
        mask.text = digitSearchDeviceList.tempSubmask
        gateway.text = digitSearchDeviceList.tempGatwey
        userName.text = digitSearchDeviceList.tempUserName
        password.text = digitSearchDeviceList.tempPassword
        macAddress = digitSearchDeviceList.tempMacAdress
        port = digitSearchDeviceList.tempPort
    }
    function init() {
        popup.title = qsTrId("Dialog Change IP")
        fill()
    }
    function accept() {
        if (!canSave)
            return
        digitSearchDeviceList.tempIpAdress = ip.text
        digitSearchDeviceList.tempSubmask = mask.text
        digitSearchDeviceList.tempGatwey = gateway.text
        digitSearchDeviceList.tempUserName = userName.text
        digitSearchDeviceList.tempPassword = password.text
        digitSearchDeviceList.tempMacAdress = macAddress
        digitSearchDeviceList.tempPort = port
        digitSearchDeviceList.updateTempSettings()
        popup.answer(ChoiceId.Ok)
    }
    function cancel() { popup.answer(ChoiceId.Cancel) }

    component Field: ZentravoTextField {
        width: 260
        validatorType: EnumValidatorTypes.ascii
    }
    component Label: ZentravoText {
        width: 110
        height: Style.textFieldSize.height
        verticalAlignment: Text.AlignVCenter
    }

    content: Column {
        spacing: Style.smallMargins
        Row {
            spacing: Style.smallMargins
            Label { text: qsTrId("IP") }
            Field {
                id: ip; objectName: "changeIpAddress"; maximumLength: 15
                valid: mainController.validateIPv4(text); accessibleName: qsTrId("IP")
            }
        }
        Row {
            spacing: Style.smallMargins
            Label { text: qsTrId("MASK") }
            Field {
                id: mask; objectName: "changeIpMask"; maximumLength: 15
                valid: mainController.validateIPv4(text); accessibleName: qsTrId("MASK")
            }
        }
        Row {
            spacing: Style.smallMargins
            Label { text: qsTrId("Gateway") }
            Field {
                id: gateway; objectName: "changeIpGateway"; maximumLength: 15
                valid: mainController.validateIPv4(text); accessibleName: qsTrId("Gateway")
            }
        }
        Row {
            spacing: Style.smallMargins
            Label { text: qsTrId("User name") }
            Field { id: userName; objectName: "changeIpUser"; maximumLength: 31; accessibleName: qsTrId("User name") }
        }
        Row {
            spacing: Style.smallMargins
            Label { text: qsTrId("Password") }
            Field {
                id: password
                objectName: "changeIpPassword"
                property bool shown: false
                maximumLength: 31
                echoMode: shown ? TextInput.Normal : TextInput.Password
                rightImageSource: shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
                rightImageName: shown ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
                accessibleName: qsTrId("Password")
                onClicked: shown = !shown
            }
        }
    }
    ZentravoButton { objectName: "changeIpAuto"; text: qsTrId("Auto IP"); onClicked: digitSearchDeviceList.findFreeIP() }
    ZentravoButton { objectName: "changeIpCancel"; text: qsTrId("common.buttons.cancel"); onClicked: dialog.cancel() }
    ZentravoGreenButton {
        objectName: "changeIpSave"; text: qsTrId("common.buttons.save")
        enabled: dialog.canSave; onClicked: dialog.accept()
    }
    Connections {
        target: digitSearchDeviceList
        function onUpdateDialogChangeIP() { dialog.fill() }
    }
}
