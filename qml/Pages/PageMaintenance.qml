import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "../style"

// The firmware upgrade of the connected device: the newest firmware from the firmware service, or
// a package file the operator chooses. The wait popup follows the upgrade.
SettingsPageFrame {
    id: page
    objectName: "pageMaintenance"
    title: qsTrId("devices.settings.maintenance.firmware_upgrade")

    function init(data) {}
    function cleanup() {}

    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.firmware.automatic_firmware_upgrade")
        ZentravoButton {
            objectName: "startUpgradeNow"
            text: qsTrId("devices.firmware.start_upgrade_now")
            onClicked: settingsController.autoUpdateFirmware()
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.firmware.manual_firmware_upgrade")
        ZentravoButton {
            objectName: "selectFirmwareFile"
            text: qsTrId("devices.firmware.select_firmware_file")
            onClicked: firmwareDialog.open()
        }
    }

    FileDialog {
        id: firmwareDialog
        objectName: "firmwareFileDialog"
        title: "Please choose the firmware file"
        selectExisting: true
        selectMultiple: false
        nameFilters: [qsTrId("Firmware files") + " (*.pbi)", qsTrId("All files") + " (*)"]
        onAccepted: {
            console.log("You chose: " + fileUrl)
            settingsController.manualUpdateFirmware(fileUrl.toString())
        }
        onRejected: console.log("Canceled")
    }
}
