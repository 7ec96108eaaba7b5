import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The weekly detection schedule of one camera.
SettingsPageFrame {
    id: editor
    objectName: "pageAlarmMotionSchedule"
    title: qsTrId("devices.settings.alarms.motion_detection.schedule")

    property int camera: 0
    property var stack: null

    // Back stores the periods into the camera's settings; cancel leaves them as they were.
    function close(store) {
        if (store)
            alarmMotionSettingsModel.setAlarmMotionSchedule(camera)
        if (stack)
            stack.pop(StackView.Immediate)
    }

    CustomSetTimePeriod {
        id: timeBar
        width: Math.min(editor.column.width, 900)
        height: implicitHeight
        model: alarmMotionScheduleModel
    }
    Row {
        spacing: Style.smallMargins
        ZentravoButton {
            objectName: "scheduleClear"
            text: qsTrId("common.buttons.clear")
            onClicked: timeBar.clearAll()
        }
        ZentravoGreenButton {
            objectName: "scheduleBack"
            text: qsTrId("common.buttons.back")
            onClicked: editor.close(true)
        }
        ZentravoWhiteButton {
            objectName: "scheduleCancel"
            text: qsTrId("common.buttons.cancel")
            onClicked: editor.close(false)
        }
    }
}
