import QtQuick 2.15
import QtQuick.Controls 2.15
import "./style"

// The day's timeline: a flickable strip whose centre line is the current time, arrows that step the
// time, and the day's recorded ranges.
Rectangle {
    id: timeline
    objectName: "timeline"

    property int currentMinutes: 0
    property string dateText: Qt.formatDate(new Date(), "dd.MM.yyyy")
    property int currentMinutesPosition: 0
    property int buttonStepMinutes: 60
    readonly property int buttonSize: 25
    readonly property int gaugeHeight: 14
    readonly property int spacing: 5
    readonly property alias gauge: gauge
    property bool settingTime: false

    signal timeChanged(int minutes, bool userClicked)

    color: "whitesmoke"
    implicitHeight: buttonSize + 2 * spacing + 28

    function formatNumber(number, length) {
        var text = String(number)
        while (text.length < length)
            text = "0" + text
        return text
    }
    function minutesToTimeStr(minutes) {
        return formatNumber(Math.floor(minutes / 60), 2) + ":" + formatNumber(minutes % 60, 2)
    }
    function toPixels(minutes) { return Math.round(minutes * gauge.width / 1440) }
    function toMinutes(pixels) { return Math.round(pixels * 1440 / gauge.width) }
    function scrollTo(minutes) {
        settingTime = true
        flick.cancelFlick()
        // The strip's margins make the view's centre line the minute shown.
        flick.contentX = toPixels(minutes) - flick.width / 2
        settingTime = false
    }
    function setTime(minutes, notify) {
        if (notify === undefined)
            notify = true
        minutes = Math.max(0, Math.min(1440, minutes))
        if (minutes === currentMinutes)
            return false
        console.log("Timeline.setTime(): Time: " + minutesToTimeStr(minutes) + "; notify: " + notify)
        currentMinutes = minutes
        scrollTo(minutes)
        if (notify)
            timeChanged(minutes, true)
        return true
    }
    function getTime() { return currentMinutes }
    function addRange(color, begin, end) { gauge.addRange(color, toPixels(begin), toPixels(end)) }
    function tick(color, position, label) { return gauge.tick(color, position, label) }
    function reset(clearTime) {
        gauge.clear()
        if (clearTime === undefined || clearTime)
            setTime(0, false)
    }
    function isEmpty() { return gauge.isEmpty() }

    onCurrentMinutesPositionChanged: {
        currentMinutes = Math.max(0, Math.min(1440, currentMinutesPosition))
        scrollTo(currentMinutes)
        timeChanged(currentMinutes, false)
    }

    Row {
        anchors.fill: parent
        anchors.margins: timeline.spacing
        spacing: timeline.spacing
        ZentravoImageButton {
            id: left
            objectName: "timelineLeft"
            width: timeline.buttonSize; height: timeline.buttonSize
            anchors.verticalCenter: parent.verticalCenter
            imageSource: "qrc:/res/images/arrow_white.png"
            enabled: timeline.currentMinutes > 0
            Accessible.name: qsTrId("gui.elements.timeline.earlier")
            onClicked: timeline.setTime(timeline.currentMinutes - timeline.buttonStepMinutes)
        }
        Flickable {
            id: flick
            objectName: "timelineStrip"
            width: parent.width - 2 * (timeline.buttonSize + timeline.spacing)
            height: parent.height
            clip: true
            contentWidth: gauge.width
            contentHeight: height
            leftMargin: width / 2
            rightMargin: width / 2
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            // Assistive technology sees the strip as the day's slider: its visible extents, the
            // minute at the centre line as the value, the whole day as the range.
            Accessible.role: Accessible.Slider
            Accessible.name: qsTrId("gui.elements.playback.archive_duration")
            Accessible.onIncreaseAction: timeline.setTime(timeline.currentMinutes + timeline.buttonStepMinutes)
            Accessible.onDecreaseAction: timeline.setTime(timeline.currentMinutes - timeline.buttonStepMinutes)
            property int value: timeline.currentMinutes
            readonly property int minimumValue: 0
            readonly property int maximumValue: 1440
            readonly property int stepSize: timeline.buttonStepMinutes
            onValueChanged: if (value !== timeline.currentMinutes) timeline.setTime(value)
            onMovementEnded: {
                if (timeline.settingTime)
                    return
                timeline.setTime(timeline.toMinutes(contentX + width / 2))
            }
            Gauge {
                id: gauge
                y: parent.height - height - 2
                height: timeline.gaugeHeight
                MouseArea {
                    anchors.fill: parent
                    onClicked: timeline.setTime(timeline.toMinutes(mouse.x))
                }
            }
        }
        ZentravoImageButton {
            objectName: "timelineRight"
            width: timeline.buttonSize; height: timeline.buttonSize
            anchors.verticalCenter: parent.verticalCenter
            imageSource: "qrc:/res/images/arrow_white.png"
            rotation: 180
            enabled: timeline.currentMinutes < 1440
            Accessible.name: qsTrId("gui.elements.timeline.later")
            onClicked: timeline.setTime(timeline.currentMinutes + timeline.buttonStepMinutes)
        }
    }
    // The centre line: the current time.
    Rectangle {
        x: flick.x + timeline.spacing + flick.width / 2 - 1
        y: timeline.spacing + 12
        width: 2
        height: parent.height - y - timeline.spacing
        color: "red"
    }
    Text {
        objectName: "timelineTime"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 2
        color: "dimgray"
        font.pixelSize: 11
        text: timeline.dateText + " " + timeline.minutesToTimeStr(timeline.currentMinutes)
    }

    Component.onCompleted: {
        for (var hour = 0; hour <= 24; ++hour)
            gauge.tick("dimgray", hour * 60, formatNumber(hour, 2))
        scrollTo(currentMinutes)
    }
}
