import QtQuick 2.15

// A camera's pin on the video map: dragged inside the picture, a double click opens its preview.
Item {
    id: pin
    objectName: "mapPin" + index

    property int index: 0
    property real fx: 0 // the top-left corner as fractions of the picture
    property real fy: 0
    property rect area: Qt.rect(0, 0, 0, 0) // the painted picture, in the page
    property bool selected: false
    property string label: ""
    readonly property bool hovered: mouse.containsMouse

    signal released(real fx, real fy)
    signal toggled()

    width: 32
    height: 32
    x: area.x + area.width * fx
    y: area.y + area.height * fy

    Image {
        anchors.fill: parent
        source: pin.selected ? "qrc:/res/images/Windows/camera_red.png" : "qrc:/res/images/Windows/camera.png"
    }
    Text {
        anchors.top: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: pin.label
        font.pixelSize: 11
        color: "black"
    }
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: toggled()

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        property point start
        property real startX
        property real startY
        onPressed: {
            start = mapToItem(pin.parent, mouse.x, mouse.y)
            startX = pin.fx
            startY = pin.fy
        }
        onPositionChanged: {
            if (!pressed || pin.area.width <= 0 || pin.area.height <= 0)
                return
            var now = mapToItem(pin.parent, mouse.x, mouse.y)
            // The pin stays inside the picture.
            var maxX = Math.max(0, 1 - pin.width / pin.area.width)
            var maxY = Math.max(0, 1 - pin.height / pin.area.height)
            pin.fx = Math.min(maxX, Math.max(0, startX + (now.x - start.x) / pin.area.width))
            pin.fy = Math.min(maxY, Math.max(0, startY + (now.y - start.y) / pin.area.height))
        }
        onReleased: {
            if (pin.fx !== startX || pin.fy !== startY)
                pin.released(pin.fx, pin.fy)
        }
        onDoubleClicked: pin.toggled()
    }
}
