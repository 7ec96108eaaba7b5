import QtQuick 2.15
import "."

// The kit's scroll bar for the views of Quick Controls 1: a narrow track and handle between two
// arrows. Track, handle and arrows hide while the view is too low to hold them.
QtObject {
    id: parts
    property real viewHeight: 0
    property bool handleVisible: true
    readonly property bool roomy: viewHeight >= 6 * Style.scrollBarIncDecSize.side2

    function colorOf(data) {
        return data.pressed ? Style.scrollBarPressedColor : (data.hovered ? Style.scrollBarHoveredColor : Style.scrollBarColor)
    }

    property Component handle: Item {
        implicitWidth: Style.scrollBarSize
        implicitHeight: Style.scrollBarSize
        Rectangle {
            anchors.centerIn: parent
            width: styleData.horizontal ? parent.width : Style.scrollBarHandleSize
            height: styleData.horizontal ? Style.scrollBarHandleSize : parent.height
            radius: Style.scrollBarHandleRadius
            visible: parts.roomy && parts.handleVisible
            color: parts.colorOf(styleData)
        }
    }
    property Component scrollBarBackground: Item {
        implicitWidth: Style.scrollBarSize
        implicitHeight: Style.scrollBarSize
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: styleData.horizontal ? Style.scrollBarHandleMargin : (parent.width - width) / 2
            anchors.rightMargin: styleData.horizontal ? Style.scrollBarHandleMargin : (parent.width - width) / 2
            anchors.topMargin: styleData.horizontal ? (parent.height - height) / 2 : Style.scrollBarHandleMargin
            anchors.bottomMargin: styleData.horizontal ? (parent.height - height) / 2 : Style.scrollBarHandleMargin
            width: styleData.horizontal ? undefined : Style.scrollBarHandleSize
            height: styleData.horizontal ? Style.scrollBarHandleSize : undefined
            radius: Style.scrollBarHandleRadius
            visible: parts.roomy
            color: Style.scrollBarBackgroundColor
        }
    }
    // Quick Controls 1 puts the decrement control first (top or left).
    property Component decrementControl: arrowUp
    property Component incrementControl: arrowDown

    property Component arrowUp: Item {
        implicitWidth: styleData.horizontal ? Style.scrollBarIncDecSize.side2 : Style.scrollBarSize
        implicitHeight: styleData.horizontal ? Style.scrollBarSize : Style.scrollBarIncDecSize.side2
        Triangle {
            anchors.centerIn: parent
            width: Style.scrollBarIncDecSize.side1
            height: Style.scrollBarIncDecSize.side2
            rotation: styleData.horizontal ? 90 : 180
            visible: parts.roomy
            scale: styleData.pressed ? 0.85 : 1.0
            color: parts.colorOf(styleData)
        }
    }
    property Component arrowDown: Item {
        implicitWidth: styleData.horizontal ? Style.scrollBarIncDecSize.side2 : Style.scrollBarSize
        implicitHeight: styleData.horizontal ? Style.scrollBarSize : Style.scrollBarIncDecSize.side2
        Triangle {
            anchors.centerIn: parent
            width: Style.scrollBarIncDecSize.side1
            height: Style.scrollBarIncDecSize.side2
            rotation: styleData.horizontal ? -90 : 0
            visible: parts.roomy
            scale: styleData.pressed ? 0.85 : 1.0
            color: parts.colorOf(styleData)
        }
    }
}
