import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The disks of the connected device; one checked row can be formatted, after a confirmation.
SettingsPageFrame {
    id: page
    objectName: "pageStorageManagement"
    title: qsTrId("devices.settings.storage.storage_management")

    function init(data) { settingsController.getStorageInfo() }
    function cleanup() { console.log("PageStorageManagement cleanup") }

    readonly property var columns: [
        // Shares of the width: the one-word titles get room for their word at the narrowest page.
        { title: "", width: 0.06 },
        { title: qsTrId("devices.settings.storage.disk"), width: 0.11, role: "diskNumber" },
        { title: qsTrId("devices.settings.storage.partition"), width: 0.23, role: "partition" },
        { title: qsTrId("devices.settings.storage.status"), width: 0.16, role: "status" },
        { title: qsTrId("devices.settings.storage.total_space") + " (" + qsTrId("devices.settings.storage.gb") + ")", width: 0.22, role: "totalSize" },
        { title: qsTrId("devices.settings.storage.free_space") + " (" + qsTrId("devices.settings.storage.gb") + ")", width: 0.22, role: "freeSize" }
    ]
    readonly property real tableWidth: column.width

    PageNotOffered { visible: !storageManager.offered }

    Row {
        visible: storageManager.offered
        Repeater {
            model: page.columns
            ZentravoText {
                width: page.tableWidth * modelData.width
                text: modelData.title
                font.bold: true
                wrapMode: Text.WordWrap
                rightPadding: 3
            }
        }
    }
    ListView {
        id: table
        objectName: "storageTable"
        visible: storageManager.offered
        width: page.tableWidth
        height: contentHeight
        interactive: false
        model: storageTableModel
        Accessible.role: Accessible.Table
        Accessible.name: qsTrId("devices.settings.storage.storage_management")
        delegate: Row {
            id: row
            readonly property var values: [model.diskNumber, model.partition, model.status,
                                           Number(model.totalSize).toFixed(1), Number(model.freeSize).toFixed(1)]
            height: Style.buttonSize.height
            ZentravoCheckBox {
                objectName: "storageCheck_" + index
                width: page.tableWidth * page.columns[0].width
                anchors.verticalCenter: parent.verticalCenter
                checked: model.checked
                Accessible.name: qsTrId("devices.settings.storage.disk") + " " + model.diskNumber + ", "
                                 + qsTrId("devices.settings.storage.partition") + " " + model.partition
                onToggled: storageTableModel.selectStorage(index, checked)
            }
            Repeater {
                model: row.values
                ZentravoText {
                    width: page.tableWidth * page.columns[index + 1].width
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                }
            }
        }
    }
    ZentravoRedButton {
        id: format
        objectName: "formatStorage"
        visible: storageManager.offered
        enabled: false
        text: qsTrId("devices.settings.storage.format")
        onClicked: settingsController.askFormat()
    }
    Connections {
        target: storageTableModel
        function onAnySelected(storageSelected) { format.enabled = storageSelected }
    }
    Connections {
        target: storageManager
        function onStorageFormated() {
            page.cleanup()
            page.init(undefined)
        }
    }
}
