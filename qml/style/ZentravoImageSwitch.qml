import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// An on/off switch that shows images instead of texts: a grey pill and a knob over the image not chosen.
Switch {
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
    property string onImage: ""
    property string offImage: ""
    property color color: Style.switchColor
    property color hoveredColor: Style.switchHoveredColor
    property color pressedColor: Style.switchPressedColor
    property color borderColor: Style.colors.gray3DarkTheme
    property color textColor: Style.switchTextColor
    readonly property real knobWidth: Style.buttonImageSize.width + 2 * Style.smallMargins
    property size indicatorSize: Qt.size(2 * knobWidth, 26)

    checked: true
    padding: 0
    spacing: Style.switchSpacing
    implicitHeight: 26
    implicitWidth: indicatorSize.width + (text !== "" ? spacing + label.implicitWidth : 0)
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5

    indicator: Rectangle {
        id: track
        x: control.leftPadding
        y: (control.height - height) / 2
        width: control.indicatorSize.width
        height: control.indicatorSize.height
        radius: height / 2
        color: control.borderColor
        border.width: control.visualFocus ? 2 : 0
        border.color: Style.focusColor

        Row {
            anchors.fill: parent
            Repeater {
                model: [control.onImage, control.offImage]
                Item {
                    width: control.knobWidth
                    height: track.height
                    Image {
                        anchors.centerIn: parent
                        width: Style.buttonImageSize.width
                        height: Style.buttonImageSize.height
                        fillMode: Image.PreserveAspectFit
                        source: modelData
                    }
                }
            }
        }
        Rectangle {
            objectName: "knob"
            x: control.checked ? 0 : track.width - width
            width: control.knobWidth
            height: track.height
            radius: height / 2
            scale: control.down ? 0.9 : 1.0
            Behavior on x { NumberAnimation { duration: 100 } }
            Behavior on scale { NumberAnimation { duration: 50; easing.type: Easing.InOutQuad } }
            color: control.down ? control.pressedColor : (control.hovered ? control.hoveredColor : control.color)
            Image {
                anchors.centerIn: parent
                width: Style.buttonImageSize.width
                height: Style.buttonImageSize.height
                fillMode: Image.PreserveAspectFit
                source: control.checked ? control.onImage : control.offImage
            }
        }
    }
    contentItem: Text {
        id: label
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: control.textColor
        verticalAlignment: Text.AlignVCenter
    }
}
