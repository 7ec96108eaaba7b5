import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// Asks whether the wizard is to be interrupted: Yes closes it, No goes back to it.
Popup {
    id: dialog
    objectName: "wizardCloseDialog"
    signal accepted()

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    x: (parent ? parent.width - width : 0) / 2
    y: (parent ? parent.height - height : 0) / 2
    padding: Style.mediumMargins
    onOpened: noButton.forceActiveFocus()

    background: Rectangle {
        color: Style.windowBackgroundColor
        border.width: Style.windowBorderMargins
        border.color: Style.windowBorderColor
    }
    contentItem: Column {
        spacing: Style.margins
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTrId("wizards.smartwizard")
        ZentravoText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("wizards.smartwizard")
            font.bold: true
        }
        ZentravoText {
            objectName: "wizardCloseQuestion"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 480)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTrId("wizards.common.interrupt_request")
        }
        ZentravoHorzLine { width: Math.max(buttons.implicitWidth, 260) }
        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Style.smallMargins
            ZentravoGreenButton {
                objectName: "wizardCloseYes"
                text: qsTrId("common.buttons.yes")
                onClicked: {
                    dialog.close()
                    dialog.accepted()
                }
            }
            ZentravoButton {
                id: noButton
                objectName: "wizardCloseNo"
                text: qsTrId("common.buttons.no")
                onClicked: dialog.close()
            }
        }
    }
}
