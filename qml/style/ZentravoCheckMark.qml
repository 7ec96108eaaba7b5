import QtQuick 2.15
import "."

// A check mark drawn in a row; assistive technology sees a check box (name it after its row) whose
// toggle asks for what a click on the row does.
Rectangle {
    id: mark
    signal toggleRequested()
    property bool checked: false
    property color color: Style.checkBoxColor
    property color borderColor: Style.checkBoxBorderColor
    property bool highlighted: false
    width: Style.checkBoxIndicatorSize.width
    height: Style.checkBoxIndicatorSize.height
    radius: Style.checkBoxIndicatorRadius
    border.width: highlighted ? 2 : 1
    border.color: borderColor
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: mark.toggleRequested()
    Accessible.onPressAction: mark.toggleRequested()
    Rectangle {
        anchors.centerIn: parent
        visible: parent.checked
        width: parent.width - 8
        height: parent.height - 8
        radius: 2
        color: parent.color
    }
}
