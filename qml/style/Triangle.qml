import QtQuick 2.15
import "."

// A solid triangle filling its box and pointing down; rotated for the other directions.
Canvas {
    id: triangle
    property color color: Style.scrollBarColor
    implicitWidth: Style.scrollBarIncDecSize.side1
    implicitHeight: Style.scrollBarIncDecSize.side2
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        var context = getContext("2d")
        context.reset()
        context.fillStyle = triangle.color
        context.beginPath()
        context.moveTo(0, 0)
        context.lineTo(width, 0)
        context.lineTo(width / 2, height)
        context.closePath()
        context.fill()
    }
}
