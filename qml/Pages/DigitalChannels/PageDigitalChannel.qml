import QtQuick 2.15
import QtQuick.Controls 2.15
import Main 1.0
import ".."
import "../../style"

// The digital channels of the connected recorder; one chosen row opens in the edit page, as a
// used channel or as a free one to fill.
SettingsPageFrame {
    id: page
    objectName: "pageDigitalChannel"
    title: qsTrId("devices.settings.video_settings.digital_channels")
    property int selectedRow: -1

    // Back from a write (true) the list is the one read back; otherwise it is read anew.
    function init(data) {
        selectedRow = -1
        if (data === true)
            modelChannelList.refreshModel()
        else
            modelChannelList.getDigitalChannelSettings()
    }
    function cleanup() {}
    function select(row, chosen) {
        selectedRow = chosen ? row : -1
        if (chosen)
            modelChannelList.currentConfiguration = row
    }
    function edit() {
        if (selectedRow < 0)
            return
        modelChannelList.showNewPage(PageId.EDIT_DIGITAL_CHANNEL, !modelChannelList.isDigitCamera)
    }

    readonly property var columns: [
        { title: "", width: 0.10 },
        { title: qsTrId("devices.settings.video_settings.digital_channels.camera"), width: 0.12 },
        { title: qsTrId("connection.method.ip_address"), width: 0.20 },
        { title: qsTrId("connection.method.port"), width: 0.15 },
        { title: qsTrId("devices.settings.video_settings.digital_channels.protocol"), width: 0.20 },
        { title: qsTrId("devices.settings.video_settings.digital_channels.status"), width: 0.20 }
    ]
    readonly property real tableWidth: column.width

    Row {
        Repeater {
            model: page.columns
            ZentravoText {
                width: page.tableWidth * modelData.width
                text: modelData.title
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }
    ListView {
        id: table
        objectName: "digitalChannelTable"
        width: page.tableWidth
        height: contentHeight
        interactive: false
        model: modelChannelList
        Accessible.role: Accessible.Table
        Accessible.name: qsTrId("devices.settings.video_settings.digital_channels")
        delegate: Rectangle {
            id: row
            readonly property bool chosen: page.selectedRow === index
            readonly property var values: [model.channelNumber, model.ipAdress, model.port, model.protocol, model.status]
            width: table.width
            height: Style.buttonSize.height
            color: chosen ? Style.colors.lightGray : "transparent"
            MouseArea {
                anchors.fill: parent
                onClicked: page.select(index, !row.chosen)
            }
            Row {
                anchors.fill: parent
                ZentravoCheckBox {
                    objectName: "digitalChannelCheck_" + index
                    width: page.tableWidth * page.columns[0].width
                    anchors.verticalCenter: parent.verticalCenter
                    checked: row.chosen
                    Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.camera") + " "
                                     + model.channelNumber
                                     + (model.ipAdress !== "" ? ", " + model.ipAdress : "")
                    onToggled: {
                        page.select(index, checked)
                        checked = Qt.binding(function() { return row.chosen })
                    }
                }
                Repeater {
                    model: row.values
                    ZentravoText {
                        width: page.tableWidth * page.columns[index + 1].width
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: modelData === undefined ? "" : modelData
                    }
                }
            }
        }
    }
    Row {
        spacing: Style.smallMargins
        ZentravoGreenButton {
            objectName: "refreshDigitalChannels"
            text: qsTrId("common.buttons.refresh")
            onClicked: {
                page.selectedRow = -1
                modelChannelList.getDigitalChannelSettings()
            }
        }
        ZentravoButton {
            objectName: "editDigitalChannel"
            text: qsTrId("common.buttons.edit")
            enabled: page.selectedRow >= 0
            onClicked: page.edit()
        }
    }
    // A new list (read, or read back) has other rows: nothing is chosen.
    Connections {
        target: modelChannelList
        function onModelReset() { page.selectedRow = -1 }
    }
}
