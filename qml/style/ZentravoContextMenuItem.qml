import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// An entry of the right-click menu; an entry that opens a sub-menu shows an arrow at the right.
MenuItem {
    id: entry
    property color textColor: Style.menuItemTextColor

    implicitWidth: leftPadding + label.implicitWidth + rightPadding + (subMenu ? subMenuArrow.width + Style.smallMargins : 0)
    implicitHeight: 40
    padding: 0
    leftPadding: Style.smallMargins
    rightPadding: Style.mediumMargins
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5
    indicator: Item {}

    arrow: Image {
        id: subMenuArrow
        // Placed by the entry's size: the arrow has no parent yet while the entry is made.
        x: entry.width - width - Style.smallMargins
        y: (entry.height - height) / 2
        visible: entry.subMenu !== null
        source: entry.highlighted ? "qrc:/res/images/context_menu_arrow_highlighted.png" : "qrc:/res/images/context_menu_arrow.png"
    }
    contentItem: Text {
        id: label
        text: entry.text
        font: entry.font
        verticalAlignment: Text.AlignVCenter
        color: entry.highlighted ? Style.colors.blueDarkTheme : entry.textColor
    }
    background: Item {}
}
