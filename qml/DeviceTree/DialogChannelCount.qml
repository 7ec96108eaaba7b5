import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import ".."
import "../style"

// Asks how many cameras a device that cannot tell has; the answer goes to the device worker.
DialogBase {
    id: dialog
    objectName: "dialogChannelCount"
    property int count: 4

    function init() { popup.title = qsTrId("devices.add_device.select_device_model") }
    function cancel() { accept() }
    function accept() {
        popup.answer(ChoiceId.Ok)
        deviceController.applyChannelCount(dialog.count)
    }

    content: Column {
        spacing: Style.smallMargins
        ZentravoCheckBox {
            objectName: "cameras4"
            text: qsTrId("devices.add_device.select_device_model.4_cameras")
            checked: dialog.count === 4
            // One of the two is chosen: a second press keeps it.
            onToggled: {
                dialog.count = 4
                checked = Qt.binding(function() { return dialog.count === 4 })
            }
        }
        ZentravoCheckBox {
            objectName: "cameras8"
            text: qsTrId("devices.add_device.select_device_model.8_cameras")
            checked: dialog.count === 8
            // One of the two is chosen: a second press keeps it.
            onToggled: {
                dialog.count = 8
                checked = Qt.binding(function() { return dialog.count === 8 })
            }
        }
    }
    ZentravoButton { objectName: "okButton"; text: qsTrId("common.buttons.ok"); onClicked: dialog.accept() }
}
