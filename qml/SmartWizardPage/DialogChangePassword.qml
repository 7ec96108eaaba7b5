import QtQuick 2.15
import "../style"

// The password every checked device gets. Apply needs two equal entries of 1 to 31 printable ASCII
// characters without ";" (the QR codes of the final page separate their fields with it).
WizardDialogWindow {
    id: dialog
    objectName: "dialogChangePassword"
    title: qsTrId("common.buttons.change_password")
    hint: qsTrId("wizards.smartwizard.hints.change_device_password_request")
    width: 704
    height: 405

    property bool shown: false
    readonly property bool fit: /^[ -:<-~]{1,31}$/.test(newField.text)
    applyEnabled: fit && newField.text === confirmField.text
    onApplied: dialog.controller.changePassword(newField.text)

    Column {
        width: parent.width
        spacing: Style.smallMargins
        ZentravoText { text: qsTrId("user.credentials.new_password_w_colon") }
        ZentravoTextField {
            id: newField
            objectName: "newPasswordField"
            width: parent.width
            maximumLength: 31
            echoMode: dialog.shown ? TextInput.Normal : TextInput.Password
            valid: text === "" || dialog.fit
            accessibleName: qsTrId("user.credentials.new_password_w_colon")
            rightImageSource: dialog.shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
            rightImageName: dialog.shown ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
            onClicked: dialog.shown = !dialog.shown
            Component.onCompleted: setFocus(true)
        }
        ZentravoText { text: qsTrId("user.credentials.confirm_new_password_w_colon") }
        ZentravoTextField {
            id: confirmField
            objectName: "confirmPasswordField"
            width: parent.width
            maximumLength: 31
            echoMode: dialog.shown ? TextInput.Normal : TextInput.Password
            valid: text === "" || text === newField.text
            accessibleName: qsTrId("user.credentials.confirm_new_password_w_colon")
            rightImageSource: dialog.shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
            rightImageName: dialog.shown ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
            onClicked: dialog.shown = !dialog.shown
        }
    }
}
