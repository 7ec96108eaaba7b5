import QtQuick 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "../style"

// The frame of a wizard stage's dialog: a frameless window of fixed size, modal to the wizard,
// with a title bar, the stage's hint in a left column beside a divider that can be dragged, the
// dialog's own content on the right, and its buttons below. A stage waits for its dialog, so the
// window manager's close is refused: the dialog ends only through its own button.
Window {
    id: dialog

    property string hint: ""
    property int hintWidth: 260
    property int hintMinimumWidth: 100
    property int hintMaximumWidth: 380
    default property alias content: contentArea.data
    property alias buttons: buttonRow.data
    property bool finished: false

    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.WindowModal
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    x: transientParent ? transientParent.x + (transientParent.width - width) / 2 : (Screen.width - width) / 2
    y: transientParent ? transientParent.y + (transientParent.height - height) / 2 : (Screen.height - height) / 2
    color: Style.windowBackgroundColor

    // Closes the window for good; the dialog's button calls it before the stage's work.
    function finish() {
        finished = true
        close()
    }
    onClosing: close.accepted = finished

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
        RowLayout {
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: frame.border.width + Style.mediumMargins
            spacing: 0

            ZentravoText {
                objectName: "wizardDialogHint"
                Layout.preferredWidth: dialog.hintWidth
                Layout.fillHeight: true
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                text: dialog.hint
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The divider between the hint and the content.
            Item {
                Layout.preferredWidth: 2 * Style.margins
                Layout.fillHeight: true
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 1
                    height: parent.height
                    color: Style.lineColor
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SplitHCursor
                    property real start
                    onPressed: start = mouse.x
                    onPositionChanged: dialog.hintWidth = Math.max(dialog.hintMinimumWidth, Math.min(
                        dialog.hintMaximumWidth, dialog.hintWidth + mouse.x - start))
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Style.margins
                Item {
                    id: contentArea
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
                Row {
                    id: buttonRow
                    Layout.alignment: Qt.AlignRight
                    spacing: Style.smallMargins
                }
            }
        }
    }
}
