import QtQuick 2.15
import "."

Rectangle {
    id: root
    property var window
    readonly property bool released: !area.pressed
    color: Style.colors.transparent
    anchors.fill: parent

    // Zones: 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left.
    function zoneAt(x, y) {
        var m = Style.mouseMargins
        if (x <= m)
            return y <= 3 * m ? 0 : (y + 3 * m >= height ? 6 : 7)
        if (y <= m)
            return x + 3 * m >= width ? 2 : 1
        if (x >= width - m)
            return y + 3 * m >= height ? 4 : 3
        if (y >= height - m)
            return 5
        return -1
    }
    function cursorOf(zone) {
        switch (zone) {
        case 0: case 4: return Qt.SizeFDiagCursor
        case 1: case 5: return Qt.SizeVerCursor
        case 2: case 6: return Qt.SizeBDiagCursor
        case 3: case 7: return Qt.SizeHorCursor
        }
        return Qt.ArrowCursor
    }
    function fits(value, minimum, maximum) { return value >= minimum && value <= maximum }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        property int zone: -1
        property point pressPoint
        property size pressSize
        onPositionChanged: {
            if (!pressed) {
                cursorShape = root.cursorOf(root.zoneAt(mouse.x, mouse.y))
                return
            }
            if (zone < 0 || !root.window)
                return
            var w = root.window, dx = mouse.x - pressPoint.x, dy = mouse.y - pressPoint.y
            if (zone === 2 || zone === 3 || zone === 4) {
                if (root.fits(pressSize.width + dx, w.minimumWidth, w.maximumWidth)) w.width = pressSize.width + dx
            } else if (zone === 0 || zone === 6 || zone === 7) {
                if (root.fits(w.width - dx, w.minimumWidth, w.maximumWidth)) { w.width = w.width - dx; w.x = w.x + dx }
            }
            if (zone === 4 || zone === 5 || zone === 6) {
                if (root.fits(pressSize.height + dy, w.minimumHeight, w.maximumHeight)) w.height = pressSize.height + dy
            } else if (zone === 0 || zone === 1 || zone === 2) {
                if (root.fits(w.height - dy, w.minimumHeight, w.maximumHeight)) { w.height = w.height - dy; w.y = w.y + dy }
            }
        }
        onPressed: {
            zone = root.zoneAt(mouse.x, mouse.y)
            pressPoint = Qt.point(mouse.x, mouse.y)
            if (root.window)
                pressSize = Qt.size(root.window.width, root.window.height)
        }
        onReleased: zone = -1
    }
    // Only the border strip reacts: presses inside it are taken and do nothing.
    MouseArea {
        anchors.fill: parent
        anchors.margins: Style.mouseMargins
        acceptedButtons: Qt.AllButtons
    }
}
