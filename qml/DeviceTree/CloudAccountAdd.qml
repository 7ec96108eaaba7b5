import QtQuick 2.15
import Dialog 1.0
import "../style"

// Adds a cloud account, or edits or deletes one (context data {edit, index, emailStr, passwordStr}).
Rectangle {
    id: dialog
    objectName: "cloudAccountAdd"

    property var popup: null
    property var context: null
    property bool edit: false
    property int index: -1
    property bool passwordShown: false
    // Any address of the form name@domain.tld: the service decides whether it knows it.
    readonly property bool emailAcceptable: /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/.test(emailField.text)

    function init() {
        emailField.text = ""
        passwordField.text = ""
        passwordShown = false
        var data = context && context.data ? context.data : {}
        index = data.index !== undefined ? data.index : -1
        edit = data.edit === true
        if (edit) {
            emailField.text = data.emailStr || ""
            passwordField.text = data.passwordStr || ""
        }
        popup.title = edit ? qsTrId("common.buttons.edit") : qsTrId("Add cloud account (nt)")
        emailField.setFocus(true)
    }
    function cancel() { popup.answer(ChoiceId.Cancel) }
    function accept() {
        if (!emailAcceptable)
            return
        if (edit)
            cloudAccountsModel.editAccount(index, emailField.text, passwordField.text)
        else
            cloudAccountsModel.addNewAccount(emailField.text, passwordField.text)
        popup.answer(ChoiceId.Ok)
    }
    function remove() {
        cloudAccountsModel.deleteAccount(index)
        popup.answer(ChoiceId.Ok)
    }

    implicitWidth: Math.floor(StyleInternal.wizardSize.width * 0.7)
    implicitHeight: Math.floor(StyleInternal.wizardSize.height * 0.7)
    color: Style.windowBackgroundColor

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Style.bigMargins, 420)
        spacing: Style.smallMargins

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40; height: 40
            source: "qrc:/res/images/zentravo_cloud.png"
        }
        ZentravoText { text: qsTrId("Email (nt):") }
        ZentravoTextField {
            id: emailField
            objectName: "cloudEmailField"
            width: parent.width
            placeholderText: qsTrId("name@example.com")
            accessibleName: qsTrId("Email (nt):")
            leftImageSource: "qrc:/res/images/Login.png"
            maximumLength: 254
            valid: text === "" || dialog.emailAcceptable
        }
        ZentravoText { text: qsTrId("user.credentials.password_w_colon") }
        ZentravoTextField {
            id: passwordField
            objectName: "cloudPasswordField"
            width: parent.width
            placeholderText: qsTrId("user.credentials.password")
            accessibleName: qsTrId("user.credentials.password_w_colon")
            leftImageSource: "qrc:/res/images/Password.png"
            validatorType: EnumValidatorTypes.ascii
            maximumLength: 31
            echoMode: dialog.passwordShown ? TextInput.Normal : TextInput.Password
            rightImageSource: dialog.passwordShown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
            rightImageName: qsTrId("user.credentials.password")
            onClicked: dialog.passwordShown = !dialog.passwordShown
        }
        Item { width: 1; height: Style.smallMargins }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Style.smallMargins
            ZentravoRedButton {
                objectName: "cloudAccountDelete"
                visible: dialog.edit
                enabled: dialog.edit
                text: qsTrId("common.buttons.delete")
                onClicked: dialog.remove()
            }
            ZentravoButton {
                objectName: "cloudAccountClose"
                text: qsTrId("common.buttons.close")
                onClicked: dialog.cancel()
            }
            ZentravoGreenButton {
                objectName: "cloudAccountApply"
                enabled: dialog.emailAcceptable
                text: dialog.edit ? qsTrId("common.buttons.apply") : qsTrId("common.buttons.add")
                onClicked: dialog.accept()
            }
        }
    }
}
