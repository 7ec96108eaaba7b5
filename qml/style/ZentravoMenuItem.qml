import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// An entry of the kit's menus: a pill when highlighted, a dotted line under the mouse.
MenuItem {
    id: entry
    property color textColor: Style.menuItemTextColor

    implicitWidth: leftPadding + rightPadding + label.implicitWidth
    implicitHeight: Style.menuItemHeight
    padding: 0
    leftPadding: Style.smallMargins
    rightPadding: Style.smallMargins
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5
    indicator: Item {}
    arrow: Item {}

    contentItem: Text {
        id: label
        text: entry.text
        font: entry.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: entry.highlighted ? Style.colors.white : entry.textColor
    }
    background: Item {
        implicitHeight: Style.menuItemHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            visible: entry.highlighted
            color: entry.hovered ? Style.greenButtonHoveredColor : Style.greenButtonColor
        }
        ZentravoHorzLine {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Style.smallMargins
            size: 1
            dotted: true
            color: Style.comboBoxLineColor
            opacity: entry.hovered && !entry.highlighted ? 1.0 : 0.0
            Behavior on opacity { NumberAnimation { duration: 250 } }
        }
    }
}
