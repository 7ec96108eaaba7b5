import QtQuick 2.15
import "../style"

// The names of the connected device's cameras.
SettingsPageFrame {
    id: page
    objectName: "pageVideoOverlay"
    title: qsTrId("devices.settings.video_settings.camera_names")

    function init(data) {
        settingsController.getChannelsNameInfo()
        save.enabled = false
    }
    function cleanup() { console.log("PageVideoOverlay cleanup") }

    PageNotOffered { visible: !videoSettingsManager.offered }

    Row {
        visible: videoSettingsManager.offered
        spacing: Style.smallMargins
        ZentravoText { width: 80; text: qsTrId("devices.settings.video_settings.camera_names.camera"); font.bold: true }
        ZentravoText { text: qsTrId("devices.settings.video_settings.camera_names.name"); font.bold: true }
    }
    ListView {
        id: names
        objectName: "cameraNames"
        visible: videoSettingsManager.offered
        width: Math.min(420, page.column.width)
        height: contentHeight
        interactive: false
        model: channelsNameModel
        delegate: Rectangle {
            width: names.width
            height: Style.buttonSize.height + 6
            color: index % 2 ? Style.colors.transparent : Style.colors.lightGray
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Style.smallMargins
                ZentravoText {
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: model.channelNumber
                }
                ZentravoTextField {
                    objectName: "cameraName_" + index
                    width: Math.min(300, names.width - 80 - 2 * Style.smallMargins)
                    maximumLength: 24
                    validatorType: EnumValidatorTypes.ascii
                    text: model.channelName
                    accessibleName: qsTrId("devices.settings.video_settings.camera_names.camera") + " " + model.channelNumber
                    onTextEdited: {
                        model.channelName = text
                        save.enabled = true
                    }
                }
            }
        }
    }
    ZentravoGreenButton {
        id: save
        objectName: "saveCameraNames"
        visible: videoSettingsManager.offered
        enabled: false
        text: qsTrId("common.buttons.save")
        onClicked: {
            settingsController.setChannelsNameInfo()
            page.cleanup()
            page.init(undefined)
        }
    }
}
