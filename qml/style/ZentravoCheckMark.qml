import QtQuick 2.15
import "."

Rectangle {
    property bool checked: false
    property color color: Style.checkBoxColor
    property color borderColor: Style.checkBoxBorderColor
    property bool highlighted: false
    width: Style.checkBoxIndicatorSize.width
    height: Style.checkBoxIndicatorSize.height
    radius: Style.checkBoxIndicatorRadius
    border.width: highlighted ? 2 : 1
    border.color: borderColor
    Rectangle {
        anchors.centerIn: parent
        visible: parent.checked
        width: parent.width - 8
        height: parent.height - 8
        radius: 2
        color: parent.color
    }
}
