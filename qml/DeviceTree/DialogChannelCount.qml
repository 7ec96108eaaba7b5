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
    property bool answered: false
    // Where the answer goes: the device controller, which hands it to its worker.
    property var controller: typeof deviceController !== "undefined" ? deviceController : null

    // The device worker waits for exactly one answer; 0 is "cancel".
    function answerWorker(channels) {
        if (answered)
            return
        answered = true
        if (controller)
            controller.applyChannelCount(channels)
    }
    function init() { popup.title = qsTrId("devices.add_device.select_device_model") }
    function cancel() {
        answerWorker(0)
        popup.answer(ChoiceId.Cancel)
    }
    function accept() {
        answerWorker(dialog.count)
        popup.answer(ChoiceId.Ok)
    }
    // Closed by the host, or replaced by another popup before an answer: the worker hears "cancel"
    // instead of waiting for ever with every later connection queued behind it.
    function cleanup() { answerWorker(0) }
    Component.onDestruction: answerWorker(0)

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
