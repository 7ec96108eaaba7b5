import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The operating modes of a hybrid recorder: one row per mode with its channels per resolution.
// Saving writes the picked mode; the device restarts only when it says it must.
SettingsPageFrame {
    id: page
    objectName: "pageOperatingModeSettings"
    title: qsTrId("devices.settings.operating_mode")
    readonly property bool loaded: operatingModeSettingsManager.loaded
    readonly property int current: loaded ? modes.currentRow : -1

    function init(data) {
        settingsController.getOperatingModeSettings()
        showRead()
    }
    function showRead() {
        // The table's columns follow the modes just read.
        modes.buildColumns()
        modes.currentRow = loaded ? hvrModel.getCurrecnMode() : 0
    }
    onLoadedChanged: showRead()
    function cleanup() { console.log("PageOperatingModeSettings cleanup") }
    function maxPlay(row) {
        return row >= 0 && row < hvrModel.rowCount() ? hvrModel.data(hvrModel.index(row, 0), 258) : ""
    }

    ZentravoText {
        objectName: "playbackChannels"
        visible: page.loaded
        text: qsTrId("devices.settings.operating_mode.playback_channels_info") + ": " + page.maxPlay(page.current)
    }
    HVRTable {
        id: modes
        objectName: "operatingModes"
        visible: page.loaded
        fitWidth: page.column.width
    }
    ZentravoGreenButton {
        objectName: "saveOperatingMode"
        visible: page.loaded
        text: qsTrId("common.buttons.save")
        onClicked: settingsController.setOperatingModeSettings()
    }
}
