import QtQuick 2.15
import "../style"

// The devices found: the user checks those to add.
WizardPage {
    id: page
    objectName: "pageDeviceSearch2"
    title: qsTrId("devices.add_device.search_in_lan")
    readonly property var model: deviceTreeWizardSearchModel
    property int revision: 0
    readonly property bool anyChecked: revision >= 0 && model.isAnyChecked()

    function init(args) {
        model.setFilterCheckedItems(false)
        selectAll.checked = model.isAllChecked()
        revision++
    }

    Connections {
        target: page.model
        function onDataChanged() { page.revision++ }
        function onModelReset() { page.revision++ }
    }
    Row {
        anchors.fill: parent
        spacing: Style.margins
        Column {
            width: parent.width * 0.6
            height: parent.height
            spacing: Style.smallMargins
            ZentravoCheckBox {
                id: selectAll
                objectName: "selectAllCheck"
                text: qsTrId("common.buttons.select_all")
                onToggled: {
                    var state = checked
                    page.model.qmlForEach(function(index) {
                        if (index.valid)
                            page.model.setChecked(index, state)
                        return true
                    })
                }
            }
            DeviceTreeView {
                id: foundTree
                objectName: "foundTree"
                accessibleName: page.title
                width: parent.width
                height: parent.height - y
                model: page.model
                deviceSearch: true
                checkableItems: true
                checkmarksOnRight: true
                onItemClicked: {
                    page.model.setChecked(index, !page.model.item(index).checked)
                    selectAll.checked = page.model.isAllChecked()
                }
            }
        }
        ZentravoText {
            width: parent.width * 0.4 - Style.margins
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignTop
            text: qsTrId("wizards.pc.text1")
        }
    }
    leftButtons: [
        ZentravoButton {
            objectName: "prevButton"
            text: qsTrId("common.buttons.wizard_prev")
            onClicked: wizard.showPage("PageAddDevice")
        },
        ZentravoButton {
            objectName: "searchAgainButton"
            text: qsTrId("common.buttons.search")
            onClicked: wizard.showPage("PageDeviceSearch1")
        }
    ]
    buttons: ZentravoButton {
        objectName: "nextButton"
        text: qsTrId("common.buttons.wizard_next")
        enabled: page.anyChecked
        onClicked: wizard.showPage("PageDeviceSearch3")
    }
}
