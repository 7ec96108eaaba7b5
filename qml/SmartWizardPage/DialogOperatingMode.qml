import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The operating-mode stage's dialog: the modes of the checked recorder, the current one checked;
// Apply writes the chosen one (the recorder restarts when it needs to).
WizardDialogWindow {
    id: dialog
    objectName: "dialogOperatingMode"
    width: 1400
    height: 500
    title: qsTrId("wizards.smartwizard.stages.operating_mode")
    hint: qsTrId("wizards.smartwizard.hints.operating_mode_request")

    channels: null
    // The table the controller filled (a stand-in in tests).
    property var modeModel: hvrModeModel
    onApplied: controller.setOperatingMode()

    // A wide table scrolls sideways too.
    ZentravoScrollView {
        anchors.fill: parent
        horizontalScrollBarPolicy: Qt.ScrollBarAsNeeded
        Loader {
            id: tableLoader
            objectName: "operatingModeLoader"
            asynchronous: true
            Component.onCompleted: setSource("./OperatingModeModel.qml", { modeModel: dialog.modeModel })
            onLoaded: {
                item.currentRow = dialog.modeModel.getCurrentMode()
                item.focusRow(item.currentRow)
            }
        }
    }
}
