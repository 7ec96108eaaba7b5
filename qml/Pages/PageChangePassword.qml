import QtQuick 2.15
import "../style"

// The password of the connected device: the current one (checked against the stored one), the
// new one twice.
SettingsPageFrame {
    id: page
    objectName: "pageChangePassword"
    title: qsTrId("common.buttons.change_password")

    function init(data) {}
    function cleanup() {
        currentField.text = ""
        newField.text = ""
        confirmField.text = ""
    }
    // The change's wait shows until the device answers (the settings show and close it).
    function apply() {
        var error = ""
        if (currentField.text !== settingsController.device.password)
            error = "user.credentials.errors.current_password_is_incorrect"
        else if (newField.text === "" || confirmField.text === "" || newField.text !== confirmField.text)
            error = "user.credentials.errors.passwords_do_not_match"
        if (error === "") {
            settingsController.changePassword(confirmField.text)
            cleanup()
        }
        if (error !== "" && typeof approot !== "undefined")
            approot.popup.showError(qsTrId(error))
        errorText.text = error === "" ? "" : qsTrId(error)
    }

    SettingsRow {

        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.login")
        ZentravoTextField {
            objectName: "loginField"
            width: page.fieldWidth
            readOnly: true
            text: settingsController.device.login
            accessibleName: qsTrId("user.credentials.login")
        }
    }
    // A hidden password entry with a button that shows and hides it.
    component PasswordField: ZentravoTextField {
        property bool shown: false
        width: page.fieldWidth
        maximumLength: 31
        validatorType: EnumValidatorTypes.ascii
        echoMode: shown ? TextInput.Normal : TextInput.Password
        rightImageSource: shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
        rightImageName: shown ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
        onClicked: shown = !shown
        Keys.onReturnPressed: page.apply()
        Keys.onEnterPressed: page.apply()
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.current_password")
        PasswordField { id: currentField; objectName: "currentPassword"; accessibleName: qsTrId("user.credentials.current_password") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.new_password")
        PasswordField { id: newField; objectName: "newPassword"; accessibleName: qsTrId("user.credentials.new_password") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.confirm_new_password")
        PasswordField { id: confirmField; objectName: "confirmPassword"; accessibleName: qsTrId("user.credentials.confirm_new_password") }
    }

    ZentravoText {
        id: errorText
        objectName: "passwordError"
        width: page.labelWidth + page.fieldWidth
        color: Style.colors.red
        wrapMode: Text.WordWrap
    }
    ZentravoGreenButton {
        objectName: "applyPassword"
        text: qsTrId("common.buttons.apply")
        onClicked: page.apply()
    }
}
