import QtQuick 2.15
import QtQuick.Controls 2.15
import AlarmMotion 1.0
import "../style"

// Motion detection per camera: on or off, sensitivity, region, weekly schedule, PTZ actions, the
// cameras to record and the e-mail notice. The region, schedule and PTZ editors open over it.
Rectangle {
    id: page
    objectName: "pageAlarmMotion"
    color: Style.backgroundColor

    readonly property var main: stack.depth > 0 ? stack.get(0) : null

    function init(data) {
        stack.clear(StackView.Immediate)
        stack.push(mainComponent, {}, StackView.Immediate)
    }
    function cleanup() {
        while (stack.depth > 1) {
            var top = stack.currentItem
            if (top && top.close)
                top.close(false)
            else
                stack.pop(StackView.Immediate)
        }
        console.log("PageAlarmMotion cleanup")
    }
    function openEditor(source, camera) {
        stack.push(Qt.resolvedUrl(source), { camera: camera, stack: stack }, StackView.Immediate)
    }

    StackView {
        id: stack
        objectName: "alarmMotionStack"
        anchors.fill: parent
    }

    Component {
        id: mainComponent
        SettingsPageFrame {
            id: frame
            objectName: "alarmMotionMain"
            title: qsTrId("devices.settings.alarms.motion_detection")

            // The values of the camera on screen, stored into the model when another is chosen
            // or on save.
            property int camera: -1
            property bool motionOn: false
            property int sensitivity: 0
            property bool email: false
            property bool regionFlag: false
            property bool scheduleFlag: false
            property bool ptzFlag: false

            function role(row, r) {
                return alarmMotionSettingsModel.data(alarmMotionSettingsModel.index(row, 0), r)
            }
            function storeEdits() {
                if (camera < 0 || camera >= alarmMotionSettingsModel.rowCount())
                    return
                var at = alarmMotionSettingsModel.index(camera, 0)
                alarmMotionSettingsModel.setData(at, motionOn, AlarmMotionRoles.MotionEnabledRole)
                alarmMotionSettingsModel.setData(at, sensitivity, AlarmMotionRoles.SensitivityRole)
                alarmMotionSettingsModel.setData(at, email, AlarmMotionRoles.SendEmailEnableRole)
            }
            function load(i) {
                storeEdits()
                if (i < 0 || i >= alarmMotionSettingsModel.rowCount()) {
                    camera = -1
                    cameraBox.currentIndex = -1
                    return
                }
                motionOn = role(i, AlarmMotionRoles.MotionEnabledRole) !== 0
                ptzFlag = role(i, AlarmMotionRoles.ActivePTZSettingsRole) !== 0
                scheduleFlag = role(i, AlarmMotionRoles.AlarmScheduleRole) !== 0
                sensitivity = role(i, AlarmMotionRoles.SensitivityRole)
                alarmMotionSettingsModel.getAlarmMotionRecord(i)
                email = role(i, AlarmMotionRoles.SendEmailEnableRole) !== 0
                regionFlag = role(i, AlarmMotionRoles.RegionEnabledRole) !== 0
                camera = i
                motionSwitch.checked = motionOn
                sensitivityBox.currentIndex = sensitivity
                emailSwitch.checked = email
                cameraBox.currentIndex = i
            }
            function init() {
                camera = -1
                settingsController.getAlarmMotionSettings()
            }
            Component.onCompleted: init()

            // A read that brings the settings (of this or another device) shows camera 1; other
            // popups closing leave the page and its unsaved edits as they are.
            Connections {
                target: alarmMotionSettingsModel
                function onModelReset() {
                    frame.camera = -1
                    frame.load(0)
                }
            }

            SettingsRow {
                label: qsTrId("devices.settings.video_settings.digital_channels.camera")
                labelWidth: frame.labelWidth
                ZentravoComboBox {
                    id: cameraBox
                    objectName: "motionCameraBox"
                    width: frame.fieldWidth
                    model: alarmMotionSettingsModel
                    textRole: "channelNumber"
                    Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.camera")
                    onActivated: frame.load(index)
                }
            }
            SettingsRow {
                label: qsTrId("devices.settings.alarms.motion_detection.detection_area")
                labelWidth: frame.labelWidth
                Row {
                    spacing: Style.bigMargins
                    ZentravoSwitch {
                        id: motionSwitch
                        objectName: "motionSwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        enabled: frame.camera >= 0
                        text: qsTrId("devices.settings.alarms.motion_detection")
                        onToggled: frame.motionOn = checked
                    }
                    ZentravoImageButton {
                        objectName: "openRegionEditor"
                        width: 48
                        height: 48
                        enabled: frame.motionOn && frame.regionFlag
                        opacity: enabled ? 1 : 0.4
                        imageSource: "qrc:/res/images/128x128-XY_3.png"
                        hoveredImageSource: "qrc:/res/images/128x128-XY_3.png"
                        Accessible.name: qsTrId("devices.settings.alarms.motion_detection.detection_area")
                        onClicked: {
                            alarmMotionSettingsModel.getAlarmMotionRegion(frame.camera)
                            page.openEditor("PageAlarmRegion.qml", frame.camera)
                        }
                    }
                }
            }
            SettingsRow {
                label: qsTrId("devices.settings.alarms.motion_detection.schedule")
                labelWidth: frame.labelWidth
                visible: frame.scheduleFlag
                ZentravoButton {
                    objectName: "openScheduleEditor"
                    enabled: frame.motionOn
                    text: qsTrId("common.menu.settings")
                    Accessible.name: qsTrId("devices.settings.alarms.motion_detection.schedule")
                    onClicked: {
                        alarmMotionSettingsModel.getAlarmMotionSchedule(frame.camera)
                        page.openEditor("PageAlarmMotionSchedule.qml", frame.camera)
                    }
                }
            }
            SettingsRow {
                label: qsTrId("devices.settings.alarms.motion_detection.activate_ptz")
                labelWidth: frame.labelWidth
                visible: frame.ptzFlag
                ZentravoButton {
                    objectName: "openPtzActions"
                    enabled: frame.motionOn
                    text: qsTrId("common.menu.settings")
                    Accessible.name: qsTrId("devices.settings.alarms.motion_detection.activate_ptz")
                    onClicked: {
                        alarmMotionSettingsModel.getAlarmMotionPTZ(frame.camera)
                        page.openEditor("PageAlarmActivePTZ.qml", frame.camera)
                    }
                }
            }
            SettingsRow {
                label: qsTrId("devices.settings.alarms.motion_detection.motion_sensitivity")
                labelWidth: frame.labelWidth
                ZentravoComboBox {
                    id: sensitivityBox
                    objectName: "motionSensitivityBox"
                    width: frame.fieldWidth
                    enabled: frame.motionOn
                    model: ["lowest", "lower", "middle", "high", "higher", "highest"].map(function(level) {
                        return qsTrId("devices.settings.alarms.motion_detection.motion_sensitivity." + level)
                    })
                    Accessible.name: qsTrId("devices.settings.alarms.motion_detection.motion_sensitivity")
                    onActivated: frame.sensitivity = index
                }
            }
            SettingsRow {
                label: qsTrId("devices.settings.alarms.motion_detection.start_recording")
                labelWidth: frame.labelWidth
                Grid {
                    objectName: "motionRecordGrid"
                    enabled: frame.motionOn
                    opacity: enabled ? 1 : 0.5
                    columns: Math.max(1, Math.floor(frame.fieldWidth / 60))
                    Repeater {
                        model: alarmMotionRecordModel
                        Item {
                            width: 60
                            height: 60
                            ZentravoCheckBox {
                                objectName: "recordCamera_" + index
                                anchors.centerIn: parent
                                text: model.channelNumber
                                checked: model.recordEnabled
                                Accessible.name: qsTrId("devices.settings.alarms.motion_detection.start_recording") + " "
                                                 + qsTrId("devices.settings.video_settings.digital_channels.camera") + " "
                                                 + model.channelNumber
                                onToggled: model.recordEnabled = checked
                            }
                        }
                    }
                }
            }
            SettingsRow {
                label: qsTrId("devices.settings.alarms.motion_detection.send_email")
                labelWidth: frame.labelWidth
                ZentravoSwitch {
                    id: emailSwitch
                    objectName: "emailSwitch"
                    enabled: frame.motionOn
                    text: qsTrId("devices.settings.alarms.motion_detection.send_email")
                    onToggled: frame.email = checked
                }
            }
            ZentravoGreenButton {
                objectName: "saveMotionSettings"
                enabled: frame.camera >= 0
                text: qsTrId("common.buttons.save")
                onClicked: {
                    frame.storeEdits()
                    if (settingsController.setAlarmMotionSettings())
                        frame.init()
                }
            }
        }
    }
}
