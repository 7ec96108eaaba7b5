import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import "../style"

// The frame of the wizard's stage dialogs: a frameless window, modal to the wizard, moved by its
// title bar; the stage's hint on the left (its divider can be dragged), the fields on the right,
// and one Apply button. Apply closes the window first, then reports `applied`.
Window {
    id: dialog

    // The wizard's controller and channel model (replaced by stand-ins in tests).
    property var controller: smartWizardController
    property var channels: smartWizardDigitCannelsController
    property string hint: ""
    property alias applyEnabled: applyButton.enabled
    property real hintWidth: 260
    default property alias fields: fieldArea.data
    signal applied()

    flags: Qt.Window | Qt.FramelessWindowHint
    modality: Qt.WindowModal
    width: 704
    height: 405
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Style.windowBackgroundColor

    // Set by Apply: the stage waits for its dialog, so the window manager's close is refused (a
    // dialog gone without Apply would leave its stage, and the wizard's close, waiting for ever).
    property bool applying: false

    function apply() {
        if (!applyButton.enabled)
            return
        applying = true
        close()
        applied()
    }
    onClosing: close.accepted = applying

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Style.windowBackgroundColor
        border.width: Style.windowBorderMargins
        border.color: Style.windowBorderColor
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Rectangle {
            id: titleBar
            x: frame.border.width
            y: frame.border.width
            width: parent.width - 2 * frame.border.width
            height: Style.titleBarHeight
            color: Style.titleBarColor
            MouseArea {
                anchors.fill: parent
                property point start
                onPressed: start = Qt.point(mouse.x, mouse.y)
                onPositionChanged: {
                    dialog.x += mouse.x - start.x
                    dialog.y += mouse.y - start.y
                }
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: Style.margins
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                color: Style.titleBarTextColor
                font.pixelSize: Style.titleBarFontSize
            }
        }
        Item {
            id: body
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: buttonRow.top
            anchors.margins: Style.margins

            ZentravoText {
                id: hintText
                objectName: "wizardDialogHint"
                width: dialog.hintWidth - Style.margins
                anchors.top: parent.top
                wrapMode: Text.WordWrap
                text: dialog.hint
            }
            Rectangle {
                id: divider
                x: dialog.hintWidth
                width: 2
                height: parent.height
                color: Style.lineColor
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -3
                    cursorShape: Qt.SplitHCursor
                    drag.target: divider
                    drag.axis: Drag.XAxis
                    drag.minimumX: 100
                    drag.maximumX: 380
                    onPositionChanged: dialog.hintWidth = divider.x
                }
            }
            Item {
                id: fieldArea
                anchors.left: divider.right
                anchors.leftMargin: Style.margins
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
            }
        }
        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Style.margins
            ZentravoGreenButton {
                id: applyButton
                objectName: "wizardDialogApply"
                text: qsTrId("common.buttons.apply")
                Accessible.name: text
                onClicked: dialog.apply()
            }
        }
    }
}
