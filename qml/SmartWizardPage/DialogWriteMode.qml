import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// How every camera of every checked device records: all day, or only on motion.
WizardDialogWindow {
    id: dialog
    objectName: "dialogWriteMode"
    title: qsTrId("wizards.smartwizard.stages.recording_settings")
    hint: qsTrId("wizards.smartwizard.hints.recording_settings_request")
    width: 704
    height: 405
    onApplied: dialog.controller.setWriteMode(allDay.checked)

    ZentravoScrollView {
        anchors.fill: parent
        Column {
            spacing: Style.margins
            ButtonGroup { id: choices }
            RadioButton {
                id: allDay
                objectName: "allDayRecording"
                checked: true
                ButtonGroup.group: choices
                text: qsTrId("wizards.smartwizard.stages.recording_settings.all_day_recording")
                Accessible.name: text
            }
            RadioButton {
                id: onlyMotion
                objectName: "onlyMotionRecording"
                ButtonGroup.group: choices
                text: qsTrId("wizards.smartwizard.stages.recording_settings.only_motion")
                Accessible.name: text
            }
        }
    }
}
