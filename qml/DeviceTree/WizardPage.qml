import QtQuick 2.15
import "../style"

// One page of the add assistant or of a property dialog: its content above a row of buttons.
FocusScope {
    id: page
    property var wizard: null
    property string title: ""
    default property alias content: body.data
    property alias buttons: buttonRow.data
    property alias leftButtons: leftRow.data

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: buttonBar.top
        anchors.margins: Style.margins
    }
    Item {
        id: buttonBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Style.margins
        height: Style.buttonSize.height
        Row {
            id: leftRow
            anchors.left: parent.left
            spacing: Style.smallMargins
        }
        Row {
            id: buttonRow
            anchors.right: parent.right
            spacing: Style.smallMargins
        }
    }
}
