import QtQuick 2.15
import "../style"

// The checked recorder's channels: a checked camera for each digital channel, a name for every
// channel, and the live picture of the selected one. Apply stops the picture and writes it all.
WizardDialogWindow {
    id: dialog
    objectName: "dialogEditDigitalChannels"
    title: qsTrId("devices.settings.video_settings.digital_channels")
    hint: qsTrId("wizards.smartwizard.hints.digital_channels_request")
    width: 904
    height: 551
    hintWidth: 374

    property int selectedRow: 0
    // The rows; the channel model itself unless a test hands over others.
    property var channelRows: channels

    function showPreview(row) {
        dialog.channels.stopAllVideo()
        if (row >= 0)
            preview.play(row)
    }
    onApplied: {
        dialog.channels.stopAllVideo()
        dialog.controller.setDigitalChannelSettings()
    }
    Component.onCompleted: showPreview(0)

    // Under the hint, in the left column.
    VideoPreviewChannel {
        id: preview
        channels: dialog.channels
        parent: dialog.contentItem
        x: Style.margins + Style.windowBorderMargins
        width: 338
        height: Math.round(width * 9 / 16)
        y: dialog.height - height - Style.margins - 60
    }

    Column {
        anchors.fill: parent
        Row {
            height: 30
            ZentravoText { width: 40; text: "" }
            ZentravoText { width: 189; text: qsTrId("connection.method.ip_address"); font.bold: true }
            ZentravoText { width: 218; text: qsTrId("devices.settings.video_settings.camera_names.name"); font.bold: true }
        }
        ListView {
            id: table
            objectName: "channelTable"
            width: parent.width
            height: parent.height - 30
            clip: true
            model: dialog.channelRows
            currentIndex: -1
            keyNavigationEnabled: true
            Accessible.role: Accessible.Table
            Accessible.name: dialog.title
            onCurrentIndexChanged: {
                dialog.selectedRow = currentIndex
                if (currentIndex >= 0)
                    dialog.showPreview(currentIndex)
            }
            delegate: Rectangle {
                id: line
                width: table.width
                height: 50
                color: "transparent"
                border.width: (dialog.selectedRow === index || (dialog.selectedRow < 0 && index === 0)) ? 1 : 0
                border.color: Style.focusColor
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width - 2
                    height: 40
                    z: -1
                    color: index % 2 === 0 ? Style.lineColor : "transparent"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: table.currentIndex = index
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    ZentravoText {
                        width: 40
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: channelNumber
                    }
                    Item {
                        width: 189
                        height: 40
                        ZentravoText {
                            visible: isAnalogChannel
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTrId("wizards.smartwizard.stages.digital_channels.analog_camera")
                        }
                        ZentravoComboBox {
                            objectName: "cameraBox" + index
                            visible: !isAnalogChannel
                            width: 180
                            anchors.verticalCenter: parent.verticalCenter
                            model: isAnalogChannel ? [] : dialog.channels.getDigitalCameralist()
                            currentIndex: isAnalogChannel ? -1 : dialog.channels.getDigitalCameraIndex(index)
                            Accessible.name: qsTrId("connection.method.ip_address") + " " + channelNumber
                            onActivated: {
                                dialog.channels.setDigitalCameraIndex(index, currentIndex)
                                if (currentIndex >= 0 && dialog.selectedRow === index)
                                    dialog.showPreview(index)
                            }
                        }
                    }
                    ZentravoTextField {
                        objectName: "channelName" + index
                        width: 210
                        anchors.verticalCenter: parent.verticalCenter
                        maximumLength: 24
                        validatorType: EnumValidatorTypes.ascii
                        text: channelName
                        accessibleName: qsTrId("devices.settings.video_settings.camera_names.name") + " " + channelNumber
                        onTextEdited: model.channelName = text
                    }
                }
            }
        }
    }
}
