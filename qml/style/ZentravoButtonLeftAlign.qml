import QtQuick 2.15
import "."

// A button whose image stands at the left edge and whose text fills the rest, with an optional
// image at the tail.
ZentravoButton {
    id: control
    property string tailImageSource: ""
    property bool textHorizontalCenter: true

    contentItem: Item {
        implicitWidth: lead.width + label.implicitWidth + tail.width + 2 * Style.buttonSpacing
        implicitHeight: Math.max(label.implicitHeight, Style.buttonImageSize.height)
        opacity: control.enabled ? 1.0 : 0.75
        Image {
            id: lead
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: control.imageSource !== "" ? Style.buttonImageSize.width : 0
            height: Style.buttonImageSize.height
            fillMode: Image.PreserveAspectFit
            source: control.hovered && control.hoveredImageSource !== "" ? control.hoveredImageSource : control.imageSource
        }
        Text {
            id: label
            anchors.left: lead.right
            anchors.leftMargin: lead.width > 0 ? Style.buttonSpacing : 0
            anchors.right: tail.left
            anchors.rightMargin: tail.width > 0 ? Style.buttonSpacing : 0
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: control.textHorizontalCenter ? Text.AlignHCenter : Text.AlignLeft
            elide: Text.ElideRight
            text: control.text
            font: control.font
            color: control.textColor
        }
        Image {
            id: tail
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: control.tailImageSource !== "" ? Style.buttonImageSize.width : 0
            height: Style.buttonImageSize.height
            fillMode: Image.PreserveAspectFit
            source: control.tailImageSource
        }
    }
}
