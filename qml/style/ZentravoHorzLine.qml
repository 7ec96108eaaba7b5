import QtQuick 2.15
import "."

Item {
    id: line
    property real size: Style.lineSize
    property color color: Style.lineColor
    property bool dotted: false
    implicitWidth: 100
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        visible: !line.dotted
        color: line.color
    }
    Row {
        visible: line.dotted
        spacing: Style.lineDotSpacing
        clip: true
        width: parent.width
        Repeater {
            model: line.dotted ? Math.ceil(line.width / (Style.lineDotSize + Style.lineDotSpacing)) : 0
            Rectangle { width: Style.lineDotSize; height: line.size; color: line.color }
        }
    }
}
