import QtQuick 2.15
import QtQuick.Controls 2.15
import RecordModel 1.0
import "../style"

// The recording mode of each camera and, for recording by schedule, up to four periods per weekday
// with the events each records. The last camera entry stands for all cameras.
SettingsPageFrame {
    id: page
    objectName: "pageRecordSettings"
    title: qsTrId("devices.settings.recording")

    readonly property bool loaded: recordSettingsManager.loaded
    readonly property var dayNames: [
        "gui.elements.calendar.days.monday_long", "gui.elements.calendar.days.tuesday_long",
        "gui.elements.calendar.days.wednesday_long", "gui.elements.calendar.days.thursday_long",
        "gui.elements.calendar.days.friday_long", "gui.elements.calendar.days.saturday_long",
        "gui.elements.calendar.days.sunday_long", "gui.elements.calendar.days.all"]

    function init(data) {
        camera.currentIndex = -1
        settingsController.getRecordSettings()
        showRead()
    }
    // The first camera once the device's settings are read; nothing chosen while none are.
    function showRead() {
        if (loaded) {
            camera.currentIndex = 0
            chooseCamera(0)
        } else {
            camera.currentIndex = -1
            mode.currentIndex = -1
            day.currentIndex = -1
        }
    }
    onLoadedChanged: showRead()
    function cleanup() { console.log("PageRecordSettings cleanup") }

    function modeOf(row) {
        return recordSettingsModel.data(recordSettingsModel.index(row, 0), RecordSettingsRoles.RecordModeRole)
    }
    function chooseCamera(row) {
        mode.currentIndex = modeOf(row)
        recordSettingsModel.setRecordSchedule(row)
        chooseDay(7)
    }
    function chooseDay(index) {
        day.currentIndex = index
        recordScheduleModel.setScheduleDay(index)
    }

    SettingsRow {
        label: qsTrId("devices.settings.video_settings.digital_channels.camera")
        labelWidth: page.labelWidth
        ZentravoComboBox {
            id: camera
            objectName: "recordCameraBox"
            width: page.fieldWidth
            model: recordSettingsModel
            textRole: "channelNumber"
            Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.camera")
            onActivated: page.chooseCamera(index)
        }
    }
    SettingsRow {
        label: qsTrId("devices.settings.recording.mode")
        labelWidth: page.labelWidth
        ZentravoComboBox {
            id: mode
            objectName: "recordModeBox"
            width: page.fieldWidth
            enabled: page.loaded
            model: [qsTrId("devices.settings.recording.mode.disabled"), qsTrId("devices.settings.recording.mode.manual"),
                    qsTrId("devices.settings.recording.mode.schedule")]
            Accessible.name: qsTrId("devices.settings.recording.mode")
            onActivated: {
                recordSettingsModel.setData(recordSettingsModel.index(camera.currentIndex, 0), index,
                                            RecordSettingsRoles.RecordModeRole)
                recordSettingsModel.initAllRecordItem()
            }
        }
    }
    SettingsRow {
        label: qsTrId("gui.elements.calendar.day_week")
        labelWidth: page.labelWidth
        visible: mode.currentIndex === 2
        ZentravoComboBox {
            id: day
            objectName: "recordDayBox"
            width: page.fieldWidth
            enabled: mode.currentIndex === 2
            model: page.dayNames.map(function(id) { return qsTrId(id) })
            Accessible.name: qsTrId("gui.elements.calendar.day_week")
            onActivated: page.chooseDay(index)
        }
    }

    // The periods of the day (or days) chosen.
    Column {
        id: periods
        objectName: "recordPeriods"
        visible: mode.currentIndex === 2
        enabled: mode.currentIndex === 2
        spacing: 0
        readonly property var widths: [110, 330, 110, 110, 110]
        Row {
            height: 40
            Repeater {
                model: ["", "", qsTrId("devices.settings.recording.events.regular"),
                        qsTrId("devices.settings.recording.events.motion"), qsTrId("devices.settings.recording.events.alarm")]
                ZentravoText {
                    width: periods.widths[index]
                    height: 40
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: index > 1 ? Text.AlignHCenter : Text.AlignLeft
                    font.bold: true
                    text: modelData
                }
            }
        }
        ListView {
            id: table
            objectName: "recordPeriodTable"
            width: 770
            height: Math.min(400, contentHeight)
            interactive: contentHeight > height
            clip: true
            model: recordScheduleModel
            Accessible.role: Accessible.Table
            Accessible.name: qsTrId("devices.settings.recording")
            delegate: Row {
                id: period
                objectName: "recordPeriod_" + index
                height: 40
                readonly property string name: model.scheduleNumber ? model.scheduleNumber : ""
                readonly property int rowIndex: index
                // The row's roles, reachable from controls that have a model of their own.
                readonly property var values: model
                ZentravoText {
                    width: periods.widths[0]
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: period.name
                }
                Row {
                    width: periods.widths[1]
                    height: parent.height
                    spacing: 4
                    PeriodHour {
                        objectName: "beginHour_" + index
                        from: 0
                        to: model.endHour === 0 ? 24 : Math.max(0, model.endHour - 1)
                        hour: model.beginHour
                        accessibleName: period.name + " " + qsTrId("gui.elements.time_period.begin_hour")
                        onEdited: model.beginHour = value
                    }
                    ZentravoText { anchors.verticalCenter: parent.verticalCenter; text: ":" }
                    PeriodMinute {
                        objectName: "beginMinute_" + index
                        minute: period.values.beginMinute
                        accessibleName: period.name + " " + qsTrId("gui.elements.time_period.begin_minute")
                        onEdited: period.values.beginMinute = value
                    }
                    ZentravoText { anchors.verticalCenter: parent.verticalCenter; text: "–" }
                    PeriodHour {
                        objectName: "endHour_" + index
                        from: 0
                        to: 24
                        hour: model.endHour
                        accessibleName: period.name + " " + qsTrId("gui.elements.time_period.end_hour")
                        onEdited: model.endHour = value
                    }
                    ZentravoText { anchors.verticalCenter: parent.verticalCenter; text: ":" }
                    PeriodMinute {
                        objectName: "endMinute_" + index
                        minute: period.values.endMinute
                        endOfDay: period.values.endHour === 24
                        accessibleName: period.name + " " + qsTrId("gui.elements.time_period.end_minute")
                        onEdited: period.values.endMinute = value
                    }
                }
                Repeater {
                    model: [{ role: "regularCheck", text: "devices.settings.recording.events.regular" },
                            { role: "motionCheck", text: "devices.settings.recording.events.motion" },
                            { role: "alarmCheck", text: "devices.settings.recording.events.alarm" }]
                    Item {
                        width: periods.widths[index + 2]
                        height: period.height
                        ZentravoCheckBox {
                            objectName: modelData.role + "_" + period.rowIndex
                            anchors.centerIn: parent
                            checked: period.roleValue(modelData.role)
                            Accessible.name: period.name + " " + qsTrId(modelData.text)
                            onToggled: period.setRole(modelData.role, checked)
                        }
                    }
                }
                function roleValue(role) { return values[role] }
                function setRole(role, value) { values[role] = value }
            }
        }
    }
    ZentravoGreenButton {
        objectName: "saveRecordSettings"
        enabled: page.loaded
        text: qsTrId("common.buttons.save")
        onClicked: settingsController.setRecordSettings()
    }
}
