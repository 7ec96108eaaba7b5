import QtQuick 2.15
import "../style"
import "DeviceValues.js" as Values

// The checked devices with their reachability and login; "Done" adds them to the tree.
WizardPage {
    id: page
    objectName: "pageDeviceSearch3"
    title: qsTrId("devices.add_device.search_in_lan")
    readonly property var model: deviceTreeWizardSearchModel
    property string sideText: qsTrId("wizards.pc.text2")
    property int revision: 0
    readonly property int listed: revision >= 0 ? model.rowCount() : 0

    function init(args) {
        model.setFilterCheckedItems(true)
        if (!args || !args.keepTests) {
            mainController.waitCursor(true)
            model.testConnectionAll()
            model.testLoginAll()
            mainController.waitCursor(false)
        }
        sideText = qsTrId("wizards.pc.text2")
        revision++
    }
    function describe(index) {
        var device = model.itemAsDevice(index)
        if (!device.isValid())
            return
        sideText = !device.loginValid ? qsTrId("wizards.pc.text4")
                 : !device.connValid ? qsTrId("wizards.pc.text3") : qsTrId("wizards.pc.text2")
    }
    // Adds every listed device the tree does not hold yet; those it holds are named. Not while the
    // background tests run: a device added before its login test ends would be stored without the
    // login that answered.
    function done() {
        if (model.busy)
            return
        var devices = []
        for (var r = 0; r < model.rowCount(); ++r)
            devices.push(model.itemAsDevice(model.index(r, 0)))
        var skipped = []
        var last = null
        for (var i = 0; i < devices.length; ++i) {
            if (Values.treeHolds(deviceTreeViewModel, devices[i])) {
                skipped.push(devices[i].name !== "" ? devices[i].name : devices[i].address)
                continue
            }
            last = deviceTreeModel.appendDevice(devices[i])
            wizard.deviceTree.showItem(last)
        }
        if (skipped.length > 0) {
            var notice = skipped.length === 1 ? qsTrId("devices.errors.device_already_added")
                                              : qsTrId("devices.errors.devices_already_added")
            wizard.showNotice(notice + "<br>" + skipped.join("<br>"),
                              function() { wizard.ok() })
            return
        }
        wizard.ok()
    }

    Connections {
        target: page.model
        function onDataChanged() { page.revision++ }
        function onModelReset() { page.revision++ }
        function onRowsRemoved() { page.revision++ }
        function onRowsInserted() { page.revision++ }
    }
    Row {
        anchors.fill: parent
        spacing: Style.margins
        DeviceTreeView {
            id: checkedTree
            objectName: "checkedTree"
            accessibleName: page.title
            width: parent.width * 0.6
            height: parent.height
            model: page.model
            deviceSearch: true
            showStateIcons: true
            showButtonProperties: true
            busy: page.model.busy
            onItemClicked: page.describe(index)
            onItemProperties: wizard.showPage("PageIP", { model: page.model, index: index })
        }
        ZentravoText {
            objectName: "sideText"
            width: parent.width * 0.4 - Style.margins
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignTop
            text: page.sideText
        }
    }
    leftButtons: ZentravoButton {
        objectName: "prevButton"
        text: qsTrId("common.buttons.wizard_prev")
        onClicked: wizard.showPage("PageDeviceSearch2")
    }
    buttons: ZentravoButton {
        objectName: "doneButton"
        text: qsTrId("common.buttons.done")
        enabled: page.listed > 0 && !page.model.busy
        onClicked: page.done()
    }
}
