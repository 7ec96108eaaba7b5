import QtQuick 2.15
import "./style"

// The standard popup contents: a message above a line and a row of buttons.
FocusScope {
    id: dialog
    property var popup: null
    property var context: null
    property string message: ""
    property string title: ""
    default property alias buttons: buttonRow.data
    // Fields of the dialog, between the message and the line above the buttons.
    property alias content: contentColumn.data

    implicitWidth: Math.max(StyleInternal.messageMinimumWidth, column.implicitWidth + 2 * Style.mediumMargins)
    implicitHeight: column.implicitHeight + 2 * Style.mediumMargins

    Column {
        id: column
        anchors.centerIn: parent
        spacing: Style.margins
        ZentravoText {
            objectName: "dialogMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            width: Math.min(implicitWidth, 600)
            wrapMode: Text.WordWrap
            text: dialog.message
            Accessible.role: Accessible.StaticText
            // The message as words: the line breaks of its markup become spaces.
            Accessible.name: text.replace(/<br\s*\/?>/gi, " ").replace(/<[^>]*>/g, "")
        }
        Column {
            id: contentColumn
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Style.smallMargins
        }
        ZentravoHorzLine { width: Math.max(buttonRow.implicitWidth, 220) }
        Row {
            id: buttonRow
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Style.smallMargins
        }
    }
}
