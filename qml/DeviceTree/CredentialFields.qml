import QtQuick 2.15
import "../style"

// Login and password of a device: at most 31 printable ASCII characters each; the login must not
// be empty. The eye on the password field shows or hides it.
Column {
    id: fields
    property alias login: loginField.text
    property alias password: passwordField.text
    property bool loginValid: login !== ""
    readonly property bool valid: loginValid && login !== ""
    property bool passwordShown: false
    spacing: Style.smallMargins

    // Typing either marks the pair valid again when a login is there.
    function markValid(value) { loginValid = value }

    ZentravoText { text: qsTrId("devices.settings.device_login_w_colon") }
    ZentravoTextField {
        id: loginField
        objectName: "loginField"
        width: parent.width
        placeholderText: qsTrId("user.credentials.login")
        leftImageSource: "qrc:/res/images/Login.png"
        validatorType: EnumValidatorTypes.ascii
        maximumLength: 31
        valid: fields.valid
        onTextEdited: fields.loginValid = text !== ""
    }
    ZentravoText { text: qsTrId("devices.settings.device_password_w_colon") }
    ZentravoTextField {
        id: passwordField
        objectName: "passwordField"
        width: parent.width
        placeholderText: qsTrId("user.credentials.password")
        accessibleName: qsTrId("devices.settings.device_password_w_colon")
        leftImageSource: "qrc:/res/images/Password.png"
        validatorType: EnumValidatorTypes.ascii
        maximumLength: 31
        echoMode: fields.passwordShown ? TextInput.Normal : TextInput.Password
        rightImageSource: fields.passwordShown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
        rightImageName: qsTrId("user.credentials.password")
        onClicked: fields.passwordShown = !fields.passwordShown
        onTextEdited: fields.loginValid = loginField.text !== ""
    }
}
