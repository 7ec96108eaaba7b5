import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The frame of a settings page: its title over a scrolling column of rows.
Rectangle {
    id: frame
    property string title: ""
    default property alias content: column.data
    property alias column: column
    readonly property real labelWidth: Math.min(260, column.width / 3)
    readonly property real fieldWidth: Math.max(120, Math.min(420, column.width - labelWidth - Style.smallMargins))

    color: Style.backgroundColor

    ZentravoText {
        id: heading
        objectName: "settingsPageTitle"
        x: Style.bigMargins
        y: Style.bigMargins
        width: parent.width - 2 * Style.bigMargins
        text: frame.title
        font.pixelSize: Style.bigFontPixelSize
        font.bold: true
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Flickable {
        anchors.top: heading.bottom
        anchors.topMargin: Style.smallMargins
        anchors.left: parent.left
        anchors.leftMargin: Style.bigMargins
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + Style.bigMargins
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            width: parent.width - Style.bigMargins
            spacing: Style.smallMargins
        }
    }
}
