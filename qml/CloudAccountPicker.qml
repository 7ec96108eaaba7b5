import QtQuick 2.15
import Dialog 1.0
import DeviceTree 1.0
import "./style"

// Chooses the tree the main column shows: the local devices, or the tree of one of the user's
// cloud accounts; and opens the dialog that adds, edits or deletes an account.
Column {
    id: picker
    objectName: "cloudPicker"

    property bool expanded: false
    property bool localShown: true
    readonly property bool available: typeof cirrodesk !== "undefined" && typeof cloudAccountsModel !== "undefined"
    readonly property int visibleRows: 3

    spacing: Style.tinyMargins

    function updateRootType() {
        localShown = typeof deviceTreeManager === "undefined" || deviceTreeManager.getRootType() !== RootType.Cloud
    }
    // Signs in to the account of that row and shows its tree (off the GUI thread); the row is
    // highlighted once the tree is shown.
    function selectAccount(row) {
        if (!available)
            return false
        return cirrodesk.initCloudDeviceTree(row)
    }
    function showLocal() {
        if (typeof deviceTreeManager !== "undefined")
            deviceTreeManager.getConfigRoot()
        if (available)
            cloudAccountsModel.clearHighlighted()
        expanded = false
    }
    // At the window's start: the account the configuration chose is shown (signed in already
    // while the configuration was read, or now).
    function restore() {
        updateRootType()
        console.log("mainConfig.devicePicker " + mainConfig.devicePicker)
        var row = mainConfig.devicePicker
        if (!available || row < 0)
            return
        expanded = true
        accountList.currentIndex = row
        if (cirrodesk.shownAccount() === row)
            cloudAccountsModel.setHighlighted(row)
        else if (cirrodesk.accountOnItsWay() !== row)
            selectAccount(row)
    }
    function openAccountDialog(data) {
        if (typeof approot !== "undefined")
            approot.popup.showDialog("./DeviceTree/CloudAccountAdd.qml", { id: ContextId.Undefined, data: data })
    }

    Connections {
        target: typeof deviceTreeManager !== "undefined" ? deviceTreeManager : null
        function onRootChanged() { picker.updateRootType() }
    }
    Connections {
        target: picker.available ? cirrodesk : null
        function onAccountShown(row) { cloudAccountsModel.setHighlighted(row) }
    }

    Item {
        width: parent.width
        height: Style.buttonSize.height
        Image {
            id: myDevicesImage
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            source: "qrc:/res/images/my_devices.png"
            Rectangle { anchors.fill: parent; anchors.margins: -2; z: -1; radius: 4; color: Style.devicetreeColor }
        }
        ZentravoText {
            anchors.left: myDevicesImage.right
            anchors.leftMargin: Style.smallMargins
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("MY DEVICES (nt)")
            font.bold: true
        }
    }
    ZentravoButtonLeftAlign {
        objectName: "localDevicesButton"
        width: parent.width
        textHorizontalCenter: false
        text: qsTrId("Local devices (nt)")
        imageSource: "qrc:/res/images/my_devices.png"
        highlighted: picker.localShown
        onClicked: picker.showLocal()
    }
    ZentravoButtonLeftAlign {
        objectName: "cloudButton"
        width: parent.width
        textHorizontalCenter: false
        visible: picker.available
        text: picker.expanded ? qsTrId("Add cloud account (nt)") : qsTrId("Zentravo Cloud (nt)")
        imageSource: picker.expanded ? "qrc:/res/images/add_device.png" : "qrc:/res/images/zentravo_cloud.png"
        onClicked: {
            if (picker.expanded)
                picker.openAccountDialog({ edit: false, index: 0 })
            else
                picker.expanded = true
        }
    }
    ZentravoCloudAccountsList {
        id: accountList
        objectName: "cloudAccountsList"
        width: parent.width
        visible: picker.expanded && picker.available && count > 0
        height: visible ? Math.min(cloudAccountHeight, calculateCloudAccountHeight(picker.visibleRows)) : 0
        model: picker.available ? cloudAccountsModel : null
        onItemClicked: picker.selectAccount(index)
        onItemProperties: picker.openAccountDialog({ edit: true, index: index, emailStr: email, passwordStr: password })
    }
}
