import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The PTZ actions motion on one camera starts: one action (none, preset, tour or pattern) and its
// number per entry.
SettingsPageFrame {
    id: editor
    objectName: "pageAlarmActivePTZ"
    title: qsTrId("devices.settings.alarms.motion_detection.activate_ptz")

    property int camera: 0
    property var stack: null

    // Back stores the actions into the camera's settings; cancel drops the changes (the next
    // opening reads the camera's actions again).
    function close(store) {
        if (store)
            alarmMotionSettingsModel.setAlarmMotionPTZ(camera)
        if (stack)
            stack.pop(StackView.Immediate)
    }

    ListView {
        id: actions
        objectName: "ptzActionList"
        width: Math.min(editor.column.width, 520)
        height: Math.min(contentHeight, 400)
        clip: true
        model: alarmMotionActivePTZModel
        Accessible.role: Accessible.List
        Accessible.name: qsTrId("devices.settings.alarms.motion_detection.activate_ptz")
        delegate: Row {
            id: entry
            // The entry's roles, reachable from controls that have a model of their own.
            readonly property var values: model
            height: 44
            spacing: Style.smallMargins
            readonly property string entryName: qsTrId("devices.settings.alarms.motion_detection.activate_ptz")
                                                + " " + (index + 1)
            ZentravoText {
                width: 40
                anchors.verticalCenter: parent.verticalCenter
                text: String(index + 1)
            }
            ZentravoComboBox {
                id: typeBox
                objectName: "ptzType_" + index
                width: 220
                anchors.verticalCenter: parent.verticalCenter
                model: ["none", "preset", "tour", "pattern"].map(function(kind) {
                    return qsTrId("devices.settings.alarms.motion_detection.activate_ptz." + kind)
                })
                currentIndex: entry.values.ptzType
                Accessible.name: parent.entryName
                onActivated: entry.values.ptzType = index
            }
            ZentravoSpinBox {
                objectName: "ptzValue_" + index
                width: 100
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 255
                validator: IntValidator { bottom: 0; top: 255 }
                accessibleName: parent.entryName + " " + typeBox.currentText
                Component.onCompleted: setValue(entry.values.ptzValue)
                onValueChanged: if (value !== entry.values.ptzValue) entry.values.ptzValue = value
            }
        }
    }
    Row {
        spacing: Style.smallMargins
        ZentravoGreenButton {
            objectName: "ptzBack"
            text: qsTrId("common.buttons.back")
            onClicked: editor.close(true)
        }
        ZentravoWhiteButton {
            objectName: "ptzCancel"
            text: qsTrId("common.buttons.cancel")
            onClicked: editor.close(false)
        }
    }
}
