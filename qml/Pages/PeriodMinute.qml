import QtQuick 2.15
import "../style"

// A minute of a recording period: 00 or 30, or the device's own minute when it has another, so
// that what is shown is what is stored. Only the operator's choice is written back.
ZentravoComboBox {
    id: box
    property int minute: 0
    property bool endOfDay: false // 24:00: no minute but 00
    property string accessibleName: ""
    signal edited(int value)

    readonly property var options: {
        if (endOfDay)
            return [0]
        var list = [0, 30]
        if (list.indexOf(minute) < 0)
            list.push(minute)
        return list.sort(function(a, b) { return a - b })
    }
    function show() { currentIndex = Math.max(0, options.indexOf(minute)) }

    width: 70
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    model: options.map(function(m) { return (m < 10 ? "0" : "") + m })
    Accessible.name: accessibleName
    // A new list resets the box's choice: the minute is shown again once the list is in.
    onModelChanged: show()
    onCountChanged: show()
    onMinuteChanged: show()
    Component.onCompleted: show()
    onActivated: if (options[index] !== minute) edited(options[index])
}
