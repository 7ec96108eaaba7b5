import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

CheckBox {
    id: control
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    // A screen reader's toggle does what a click does (Qt's own only changes the mark): the logic
    // runs on toggled, whichever way the control was toggled.
    Accessible.onPressAction: control.activateByAssistiveTechnology()
    Accessible.onToggleAction: control.activateByAssistiveTechnology()
    function activateByAssistiveTechnology() {
        if (!enabled)
            return
        toggle()
        toggled()
        clicked()
    }
    property color color: Style.checkBoxColor
    property color hoveredColor: Style.checkBoxHoveredColor
    property color pressedColor: Style.checkBoxPressedColor
    property color borderColor: Style.checkBoxBorderColor
    property color borderHoveredColor: Style.checkBoxBorderHoveredColor
    property color borderPressedColor: Style.checkBoxBorderPressedColor
    property color textColor: Style.checkBoxTextColor
    property size indicatorSize: Style.checkBoxIndicatorSize

    implicitHeight: indicatorSize.height
    padding: 0
    spacing: indicatorSize.width
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: control.indicatorSize.width
        height: control.indicatorSize.height
        radius: Style.checkBoxIndicatorRadius
        scale: control.down ? 0.9 : 1.0
        Behavior on scale { NumberAnimation { duration: 50; easing.type: Easing.InOutQuad } }
        border.width: (control.hovered || control.down || control.activeFocus) ? 2 : 1
        border.color: control.visualFocus ? Style.focusColor
                                          : (control.down ? control.borderPressedColor
                                                          : (control.hovered ? control.borderHoveredColor : control.borderColor))
        Rectangle {
            anchors.centerIn: parent
            visible: control.checked
            width: parent.width - 8
            height: parent.height - 8
            radius: 2
            color: control.down ? control.pressedColor : (control.hovered ? control.hoveredColor : control.color)
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.textColor
        verticalAlignment: Text.AlignVCenter
    }
}
