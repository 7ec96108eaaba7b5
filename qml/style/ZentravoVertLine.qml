import QtQuick 2.15
import "."

Rectangle {
    property real size: Style.lineSize
    implicitWidth: size
    implicitHeight: 100
    color: Style.lineColor
}
