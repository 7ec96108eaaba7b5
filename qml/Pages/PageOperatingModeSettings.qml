import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The operating modes of a hybrid recorder: one row per mode with its channels per resolution.
// Saving writes the picked mode; the device restarts only when it says it must.
SettingsPageFrame {
    id: page
    objectName: "pageOperatingModeSettings"
    title: qsTrId("devices.settings.operating_mode")
    property bool loaded: false
    property int current: -1

    function init(data) {
        loaded = settingsController.getOperatingModeSettings()
        current = loaded ? hvrModel.getCurrecnMode() : -1
    }
    function cleanup() { console.log("PageOperatingModeSettings cleanup") }
    // The resolution columns share what the page's width leaves beside the choice column.
    readonly property real cellWidth: Math.max(56, Math.min(110, (column.width - 40) / Math.max(1, loaded ? hvrModel.getColumnCount() : 1)))
    function maxPlay(row) {
        return row >= 0 && row < hvrModel.rowCount() ? hvrModel.data(hvrModel.index(row, 0), 258) : ""
    }

    ZentravoText {
        objectName: "playbackChannels"
        visible: page.loaded
        text: qsTrId("devices.settings.operating_mode.playback_channels_info") + ": " + page.maxPlay(page.current)
    }
    // The header: the IP columns, then the analog ones.
    Row {
        visible: page.loaded
        Item { width: 40; height: 1 }
        Repeater {
            model: page.loaded ? hvrModel.getColumnCount() : 0
            ZentravoText {
                width: page.cellWidth
                font.bold: true
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                text: hvrModel.headerData(0, Qt.Horizontal, 259 + index)
            }
        }
    }
    ButtonGroup { id: modes }
    ListView {
        id: table
        objectName: "operatingModes"
        visible: page.loaded
        width: 40 + page.cellWidth * (page.loaded ? hvrModel.getColumnCount() : 0)
        height: contentHeight
        interactive: false
        model: hvrModel
        Accessible.role: Accessible.Table
        Accessible.name: qsTrId("devices.settings.operating_mode")
        delegate: Row {
            id: modeRow
            readonly property int row: index
            height: Style.buttonSize.height
            RadioButton {
                objectName: "operatingMode_" + modeRow.row
                width: 40
                ButtonGroup.group: modes
                checked: modeRow.row === page.current
                Accessible.name: qsTrId("devices.settings.operating_mode") + " " + (modeRow.row + 1)
                onToggled: if (checked) {
                    hvrModel.setData(hvrModel.index(modeRow.row, 0), true, 257)
                    page.current = modeRow.row
                }
            }
            Repeater {
                model: hvrModel.getColumnCount()
                ZentravoText {
                    width: page.cellWidth
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: {
                        var value = hvrModel.data(hvrModel.index(modeRow.row, 0), 259 + index)
                        return value ? value : ""
                    }
                }
            }
        }
    }
    ZentravoGreenButton {
        objectName: "saveOperatingMode"
        visible: page.loaded
        text: qsTrId("common.buttons.save")
        onClicked: settingsController.setOperatingModeSettings()
    }
}
