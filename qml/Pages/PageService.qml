import QtQuick 2.15
import "../style"

// Restart and factory reset of the connected device; each asks the operator first.
SettingsPageFrame {
    id: page
    objectName: "pageService"
    title: qsTrId("devices.settings.maintenance.service")

    function init(data) {}
    function cleanup() {}

    SettingsRow {

        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.maintenance.service.reboot")
        ZentravoButton {
            objectName: "rebootDevice"
            text: qsTrId("devices.settings.maintenance.service.reboot.reboot_device_now")
            onClicked: settingsController.askReboot()
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.maintenance.service.restore_defaults")
        ZentravoRedButton {
            objectName: "resetDevice"
            text: qsTrId("devices.settings.maintenance.service.restore_defaults.restore_defaults_now")
            onClicked: settingsController.askReset()
        }
    }
}
