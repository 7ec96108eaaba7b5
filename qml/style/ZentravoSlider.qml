import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A thin groove filled up to the position, and a round handle as high as the slider.
Slider {
    id: control
    property color color: Style.sliderColor
    property color hoveredColor: Style.sliderHoveredColor
    property color pressedColor: Style.sliderPressedColor
    property color backgroundColor: Style.sliderBackgroundColor
    readonly property color stateColor: pressed ? pressedColor : (hovered ? hoveredColor : color)

    implicitWidth: Style.sliderSize.width
    implicitHeight: Style.sliderSize.height
    padding: 0
    stepSize: 1
    opacity: enabled ? 1.0 : 0.5
    // The names under which assistive technology reads a slider's range.
    readonly property real minimumValue: from
    readonly property real maximumValue: to

    background: Rectangle {
        x: control.leftPadding + control.handle.width / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth - control.handle.width
        height: Style.sliderBackgroundHeight
        color: control.backgroundColor
        Rectangle {
            objectName: "fill"
            width: control.visualPosition * parent.width
            height: parent.height
            color: control.stateColor
        }
    }
    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableHeight
        height: control.availableHeight
        radius: height / 2
        color: control.stateColor
        border.width: control.visualFocus ? 2 : 0
        border.color: Style.focusColor
        scale: control.pressed ? 0.9 : 1.0
        Behavior on scale { NumberAnimation { duration: 50; easing.type: Easing.InOutQuad } }
    }
}
