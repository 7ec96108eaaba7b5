import QtQuick 2.15
import "../style"

// The name of a new folder under a path; a name with "/" cannot be confirmed.
Rectangle {
    id: dialog
    objectName: "dialogNewFolder"
    property string path: "/"
    readonly property bool valid: nameField.text !== "" && nameField.text.indexOf("/") < 0
    signal accepted(string name)

    function open(underPath) {
        path = underPath
        nameField.text = ""
        visible = true
        nameField.setFocus(true)
    }
    function accept() {
        if (!valid)
            return
        visible = false
        accepted(nameField.text)
    }

    visible: false
    z: 5
    color: Qt.rgba(1, 1, 1, 0.95)
    MouseArea { anchors.fill: parent }
    Keys.onEscapePressed: visible = false

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Style.bigMargins, 400)
        spacing: Style.smallMargins
        ZentravoText { text: qsTrId("devices.create_folder"); font.bold: true; font.pixelSize: Style.bigFontPixelSize }
        ZentravoText { width: parent.width; elide: Text.ElideMiddle; text: qsTrId("devices.folder_w_colon") + " " + dialog.path }
        ZentravoText { text: qsTrId("devices.create_folder.folder_name_w_colon") }
        ZentravoTextField {
            id: nameField
            objectName: "newFolderName"
            accessibleName: qsTrId("devices.create_folder.folder_name_w_colon")
            width: parent.width
            maximumLength: 24
            valid: dialog.valid || text === ""
            Keys.onReturnPressed: dialog.accept()
            Keys.onEnterPressed: dialog.accept()
        }
        Row {
            anchors.right: parent.right
            spacing: Style.smallMargins
            ZentravoButton {
                objectName: "newFolderCancel"
                text: qsTrId("common.buttons.cancel")
                onClicked: dialog.visible = false
            }
            ZentravoButton {
                objectName: "newFolderCreate"
                text: qsTrId("common.buttons.create")
                enabled: dialog.valid
                onClicked: dialog.accept()
            }
        }
    }
}
