import QtQuick 2.15

// The strip of one day: one pixel per minute, ticks with labels, coloured recorded ranges.
Rectangle {
    id: gauge
    width: 1440
    height: 14
    color: "darkgray"

    function tick(color, position, label) {
        var tickItem = tickComponent.createObject(ticks, { x: position, color: color, label: label || "" })
        return tickItem
    }
    function addRange(color, begin, end) {
        rangeComponent.createObject(ranges, { x: begin, width: end - begin + 1, color: color })
    }
    function clear() {
        for (var i = ranges.children.length - 1; i >= 0; --i)
            ranges.children[i].destroy()
    }
    function clearTicks() {
        for (var i = ticks.children.length - 1; i >= 0; --i)
            ticks.children[i].destroy()
    }
    function isEmpty() { return ranges.children.length === 0 }
    readonly property int rangeCount: ranges.children.length

    Item { id: ranges; anchors.fill: parent }
    Item { id: ticks; anchors.fill: parent }

    Component {
        id: rangeComponent
        Rectangle { height: gauge.height; objectName: "range" }
    }
    Component {
        id: tickComponent
        Rectangle {
            property string label: ""
            width: 1
            height: gauge.height
            Text {
                visible: parent.label !== ""
                text: parent.label
                color: parent.color
                font.pixelSize: 10
                anchors.bottom: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
}
