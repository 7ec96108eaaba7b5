import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import DeviceTree 1.0
import "../style"

// The add assistant: a device by hand or from the LAN search, a folder, or a view. Its pages
// change the tree only through the tree proxies, which save at once.
FocusScope {
    id: wizard
    objectName: "wizardAdd"
    property var popup: null
    property var context: null
    property var deviceTree: null
    property var index: null
    property var item: null
    property var itemData: null
    property alias pages: stack
    // The property dialogs are this host started on another page.
    property string startPage: "PageAdd"
    property var startArgs: undefined
    readonly property Item currentPage: viewBuilder.visible ? viewBuilder : stack.currentItem
    readonly property bool noticeShown: notice.visible
    readonly property string noticeText: notice.text

    implicitWidth: StyleInternal.popupSize.width
    implicitHeight: StyleInternal.popupSize.height

    function reset() {
        index = null
        item = null
        itemData = null
    }
    // Shows one page: the stack holds one page at a time.
    function showPage(name, args) {
        if (stack.currentItem && stack.currentItem.leave)
            stack.currentItem.leave()
        if (name === "PageViewProp") {
            stack.clear(StackView.Immediate)
            viewBuilder.visible = true
            viewBuilder.show(args)
            if (popup)
                popup.title = viewBuilder.title
            viewBuilder.forceActiveFocus()
            return
        }
        viewBuilder.visible = false
        var page = pageComponents[name]
        stack.clear(StackView.Immediate)
        stack.push(page, { wizard: wizard }, StackView.Immediate)
        if (stack.currentItem.init)
            stack.currentItem.init(args)
        if (popup)
            popup.title = stack.currentItem.title
        stack.currentItem.forceActiveFocus()
    }
    function init() {
        var data = context && context.data ? context.data : {}
        deviceTree = data.deviceTree ? data.deviceTree : (typeof approot !== "undefined" ? approot.deviceTree : null)
        // A property dialog keeps its item's index (keepIndex): the tree may change while it is open.
        var given = data.index !== undefined ? data.index : null
        index = given !== null && deviceTree && deviceTree.model && deviceTree.model.keepIndex
                ? deviceTree.model.keepIndex(given) : given
        if (startPage === "PageAdd" && typeof approot !== "undefined")
            approot.disconnectItem(0)
        showPage(startPage, startArgs)
    }
    // A short message over the page, answered by its own button; the page stays as it was.
    property var noticeDone: null
    function showNotice(text, then) {
        noticeDone = then || null
        notice.text = text
        notice.visible = true
        noticeButton.forceActiveFocus()
    }
    function showDuplicate(device) {
        showNotice(qsTrId("devices.errors.device_already_added") + "<br>" +
                   (device.name !== "" ? device.name : device.address))
    }
    function closeNotice() {
        notice.visible = false
        var then = noticeDone
        noticeDone = null
        if (then)
            then()
    }
    // Blocks the whole dialog while a page waits for an answer.
    function block(text) {
        blocker.text = text
        blocker.visible = true
        enabled = false
    }
    function unblock() {
        blocker.visible = false
        enabled = true
    }
    function cleanup() {
        viewBuilder.cleanup()
        if (stack.currentItem && stack.currentItem.leave)
            stack.currentItem.leave()
    }
    function cancel() { popup.answer(ChoiceId.Cancel) }
    function ok() { popup.answer(ChoiceId.Ok) }

    readonly property var pageComponents: ({
        PageAdd: pageAdd, PageAddDevice: pageAddDevice, PageDevicePropW: pageDevicePropW,
        PageItemProp: pageItemProp, PageFolders: pageFolders,
        PageDeviceProp: pageDeviceProp, PageDeviceSearch1: pageSearch1, PageDeviceSearch2: pageSearch2, PageDeviceSearch3: pageSearch3,
        PageIP: pageIP
    })
    Component { id: pageAdd; PageAdd {} }
    Component { id: pageAddDevice; PageAddDevice {} }
    Component { id: pageDevicePropW; PageDevicePropW {} }
    Component { id: pageItemProp; PageItemProp {} }
    Component { id: pageFolders; PageFolders {} }
    Component { id: pageDeviceProp; PageDeviceProp {} }
    Component { id: pageSearch1; PageDeviceSearch1 {} }
    Component { id: pageSearch2; PageDeviceSearch2 {} }
    Component { id: pageSearch3; PageDeviceSearch3 {} }
    Component { id: pageIP; PageIP {} }
    // The view builder keeps its choice while the name page is shown, so it lives beside the stack.
    StackView {
        id: stack
        anchors.fill: parent
        visible: !viewBuilder.visible
    }
    Rectangle {
        id: blocker
        objectName: "wizardBlocker"
        property alias text: blockerText.text
        anchors.fill: parent
        visible: false
        z: 10
        color: Qt.rgba(1, 1, 1, 0.85)
        MouseArea { anchors.fill: parent }
        ZentravoText {
            id: blockerText
            anchors.centerIn: parent
            font.pixelSize: Style.bigFontPixelSize
            font.bold: true
        }
    }
    Rectangle {
        id: notice
        objectName: "wizardNotice"
        property alias text: noticeText.text
        anchors.fill: parent
        visible: false
        z: 11
        color: Qt.rgba(1, 1, 1, 0.92)
        MouseArea { anchors.fill: parent }
        Column {
            anchors.centerIn: parent
            spacing: Style.margins
            width: Math.min(parent.width - 2 * Style.bigMargins, 420)
            ZentravoText {
                id: noticeText
                objectName: "wizardNoticeText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            ZentravoButton {
                id: noticeButton
                objectName: "wizardNoticeOk"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("common.buttons.ok")
                onClicked: wizard.closeNotice()
                Keys.onReturnPressed: wizard.closeNotice()
            }
        }
    }
    PageViewProp {
        id: viewBuilder
        objectName: "pageViewProp"
        anchors.fill: parent
        wizard: wizard
        visible: false
    }
}
