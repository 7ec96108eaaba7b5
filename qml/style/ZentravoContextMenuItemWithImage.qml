import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A right-click entry with an image; `attention` marks it as a dangerous action in red.
MenuItem {
    id: entry
    property string image: ""
    property bool attention: false

    implicitWidth: picture.width + label.implicitWidth + 40
    implicitHeight: 40
    padding: 0
    leftPadding: Style.smallMargins
    rightPadding: 40 - Style.smallMargins - Style.tinyMargins
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5
    indicator: Item {}
    arrow: Item {}

    contentItem: Item {
        implicitWidth: picture.width + Style.tinyMargins + label.implicitWidth
        Image {
            id: picture
            anchors.verticalCenter: parent.verticalCenter
            width: Style.buttonImageSize.width
            height: Style.buttonImageSize.height
            fillMode: Image.PreserveAspectFit
            source: entry.image
        }
        Text {
            id: label
            anchors.left: picture.right
            anchors.leftMargin: Style.tinyMargins
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            color: entry.attention ? (entry.highlighted ? Style.colors.darkRed : Style.colors.red)
                                   : (entry.highlighted ? Style.colors.blueDarkTheme : Style.menuItemTextColor)
        }
    }
    background: Item {}
}
