import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../style"

// A title of the device table; pressing it sorts the table by its column.
Item {
    id: cell
    property int role: -1
    property string title: ""
    property string accessibleTitle: title
    property bool sorted: false
    property bool ascending: true
    signal sortRequested()

    Layout.fillHeight: true

    Button {
        anchors.fill: parent
        flat: true
        Accessible.role: Accessible.ColumnHeader
        // Qt Quick Controls sets a Button's role to push button when assistive technology starts:
        // the heading keeps its own.
        Accessible.onRoleChanged: if (Accessible.role !== Accessible.ColumnHeader) Accessible.role = Accessible.ColumnHeader
        Accessible.name: cell.accessibleTitle
        onClicked: cell.sortRequested()
        background: Rectangle {
            color: parent.hovered ? Style.tableHeaderHoveredColor : Style.tableHeaderColor
        }
        contentItem: Row {
            spacing: Style.tinyMargins
            leftPadding: Style.smallMargins
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: cell.title
                color: Style.tableHeaderTextColor
                font.pixelSize: Style.fontPixelSize
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: cell.sorted
                text: cell.ascending ? "\u25B2" : "\u25BC"
                color: Style.tableHeaderTextColor
                font.pixelSize: Style.tinyFontPixelSize
            }
        }
    }
}
