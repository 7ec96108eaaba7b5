import QtQuick 2.15
import "../style"

// The week's detection periods on a time bar: seven rows, Monday first, one period a row. A left
// drag on a row draws its period, a right click removes it. The keys edit the focused row in half
// hours: Left/Right move its begin, Shift+Left/Right its end, Delete removes it. Only what the
// operator draws is stored; the periods read are only drawn.
Item {
    id: bar
    objectName: "customSetTimePeriod"

    property var model: null
    property int revision: 0 // bumped at every change of the model: the rows redraw
    readonly property real labelWidth: 80
    readonly property real rowHeight: 36
    readonly property real scaleHeight: 24
    readonly property real barWidth: Math.max(1, width - labelWidth)
    readonly property var dayNames: ["monday_short", "tuesday_short", "wednesday_short", "thursday_short",
                                     "friday_short", "saturday_short", "sunday_short"]

    implicitHeight: scaleHeight + 7 * rowHeight

    function xOf(minutes) { return minutes * barWidth / 1440 }
    function timeText(minutes) {
        var h = Math.floor(minutes / 60), m = minutes % 60
        return (h < 10 ? "0" : "") + h + ":" + (m < 10 ? "0" : "") + m
    }
    function store(row, beginMinutes, endMinutes) {
        model.setPeriodFromPositions(row, beginMinutes, endMinutes, 1440)
    }
    function clear(row) { model.clearPeriod(row) }
    function clearAll() {
        for (var r = 0; r < 7; ++r)
            if (model.endMinutes(r) > model.beginMinutes(r))
                clear(r)
    }

    Connections {
        target: bar.model
        function onDataChanged() { bar.revision++ }
        function onModelReset() { bar.revision++ }
    }

    // The hours above the first row.
    Repeater {
        model: 12
        Item {
            x: bar.labelWidth + bar.barWidth * index / 12
            width: bar.barWidth / 12
            height: bar.scaleHeight
            ZentravoText {
                text: String(index * 2)
                font.pixelSize: Style.smallFontPixelSize
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: 1
                height: 6
                color: Style.textColor
            }
        }
    }

    Repeater {
        model: 7
        FocusScope {
            id: day
            objectName: "timeBarRow_" + index
            readonly property int row: index
            readonly property int begin: bar.revision >= 0 && bar.model && row < bar.model.rowCount()
                                         ? bar.model.beginMinutes(row) : 0
            readonly property int end: bar.revision >= 0 && bar.model && row < bar.model.rowCount()
                                       ? bar.model.endMinutes(row) : 0
            readonly property bool hasPeriod: end > begin
            readonly property string dayName: qsTrId("gui.elements.calendar.days." + bar.dayNames[index])
            y: bar.scaleHeight + index * bar.rowHeight
            width: bar.width
            height: bar.rowHeight
            activeFocusOnTab: true
            Accessible.role: Accessible.Slider
            Accessible.name: dayName + " " + (hasPeriod ? bar.timeText(begin) + "–" + bar.timeText(end) : "–")
            Accessible.focusable: true

            Keys.onPressed: {
                var step = 30
                var b = hasPeriod ? begin : 0
                var e = hasPeriod ? end : 0
                if (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) {
                    bar.clear(row)
                } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                    var delta = event.key === Qt.Key_Left ? -step : step
                    if (event.modifiers & Qt.ShiftModifier)
                        e = Math.max(b, Math.min(1440, e + delta))
                    else
                        b = Math.max(0, Math.min(e, b + delta))
                    if (!hasPeriod)
                        e = Math.max(e, Math.min(1440, b + step))
                    bar.store(row, b, e)
                } else {
                    return
                }
                event.accepted = true
            }

            ZentravoText {
                width: bar.labelWidth
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: day.dayName
            }
            Rectangle {
                id: track
                x: bar.labelWidth
                width: bar.barWidth
                height: parent.height - 6
                anchors.verticalCenter: parent.verticalCenter
                color: Style.colors.lightGray
                border.width: day.activeFocus ? 2 : 1
                border.color: day.activeFocus ? Style.focusColor : Style.colors.gray
                Rectangle {
                    objectName: "period"
                    visible: day.hasPeriod
                    x: bar.xOf(day.begin)
                    width: Math.max(1, bar.xOf(day.end) - bar.xOf(day.begin))
                    height: parent.height
                    color: Style.redButtonHoveredColor
                }
                Rectangle {
                    id: drawing
                    visible: false
                    height: parent.height
                    color: Style.redButtonHoveredColor
                    opacity: 0.6
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    property real pressX: 0
                    onPressed: {
                        day.forceActiveFocus()
                        if (mouse.button === Qt.RightButton) {
                            bar.clear(day.row)
                            return
                        }
                        pressX = Math.max(0, Math.min(width, mouse.x))
                        drawing.x = pressX
                        drawing.width = 0
                        drawing.visible = true
                    }
                    onPositionChanged: {
                        var x = Math.max(0, Math.min(width, mouse.x))
                        drawing.x = Math.min(pressX, x)
                        drawing.width = Math.abs(x - pressX)
                    }
                    onReleased: {
                        if (mouse.button !== Qt.LeftButton)
                            return
                        drawing.visible = false
                        var x = Math.max(0, Math.min(width, mouse.x))
                        if (x !== pressX)
                            bar.model.setPeriodFromPositions(day.row, pressX, x, width)
                    }
                }
            }
        }
    }
}
