import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// An on/off switch: a pill showing both texts, and a knob over the one not chosen that names the
// current state.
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
    property string onText: StyleInternal.textOn
    property string offText: StyleInternal.textOff
    property color color: Style.switchColor
    property color hoveredColor: Style.switchHoveredColor
    property color pressedColor: Style.switchPressedColor
    property color dimColor: Style.switchDimColor
    property color dimHoveredColor: Style.switchDimHoveredColor
    property color dimPressedColor: Style.switchDimPressedColor
    property color borderColor: Style.switchBackgroundColor
    property color textColor: Style.switchTextColor
    property color indicatorTextColor: Style.switchIndicatorTextColor
    property bool dimUnchecked: true
    readonly property real knobInset: 2
    readonly property real knobWidth: Math.max(onMetrics.width, offMetrics.width) + 2 * Style.smallMargins
    property size indicatorSize: Qt.size(2 * knobWidth + 2 * knobInset, Style.switchSize.height)
    readonly property bool dimmed: !checked && dimUnchecked

    checked: true
    padding: 0
    spacing: Style.switchSpacing
    implicitHeight: Style.switchSize.height
    implicitWidth: indicatorSize.width + (text !== "" ? spacing + label.implicitWidth : 0)
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5

    TextMetrics { id: onMetrics; font: control.font; text: control.onText }
    TextMetrics { id: offMetrics; font: control.font; text: control.offText }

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
            anchors.margins: control.knobInset
            Repeater {
                model: [control.onText, control.offText]
                Text {
                    width: control.knobWidth
                    height: parent.height
                    text: modelData
                    font: control.font
                    color: control.textColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Rectangle {
            objectName: "knob"
            x: control.checked ? control.knobInset : track.width - width - control.knobInset
            y: control.knobInset
            width: control.knobWidth
            height: track.height - 2 * control.knobInset
            radius: height / 2
            scale: control.down ? 0.9 : 1.0
            Behavior on x { NumberAnimation { duration: 100 } }
            Behavior on scale { NumberAnimation { duration: 50; easing.type: Easing.InOutQuad } }
            color: control.dimmed ? (control.down ? control.dimPressedColor : (control.hovered ? control.dimHoveredColor : control.dimColor))
                                  : (control.down ? control.pressedColor : (control.hovered ? control.hoveredColor : control.color))
            Text {
                anchors.centerIn: parent
                text: control.checked ? control.onText : control.offText
                font: control.font
                color: control.indicatorTextColor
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
