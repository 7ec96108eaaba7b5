import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import "./style"

// The modal popup host: one content document at a time, answered through `choice`.
Popup {
    id: host
    property string title: ""
    property var context: null
    property alias closeButtonVisible: closeButton.visible
    property var defaultValues: ({})
    readonly property Item content: loader.item
    signal choice(int id, var context)

    modal: true
    closePolicy: Popup.NoAutoClose
    z: 1000
    padding: 0
    // The size follows the content: a content loaded while the host is closed must still size it.
    width: contentItem.implicitWidth
    height: contentItem.implicitHeight
    anchors.centerIn: Overlay.overlay

    function answer(id) {
        var given = host.context
        console.log("PopupLoader id: " + id + (given && given.id !== undefined ? " context.id: " + given.id : ""))
        finish()
        host.choice(id, given)
    }
    function showMessage(message, context) { show("DialogMessage.qml", context, { message: message }) }
    function showError(message, context) { show("DialogError.qml", context, { message: message }) }
    function showChoice(message, context, choices) { show("DialogChoice.qml", context, { message: message, choices: choices }) }
    function showDialog(source, context) { show(source, context, {}) }

    // Closes the shown content at once, so an answer may open the next popup.
    function finish() {
        if (loader.item) {
            loader.item.visible = false
            if (loader.item.cleanup)
                loader.item.cleanup()
        }
        loader.source = ""
        closeButton.visible = true
        host.close()
    }
    function show(source, context, properties) {
        finish()
        host.context = context === undefined ? null : context
        host.title = ""
        loader.setSource(source, properties)
        if (!loader.item) {
            console.warn("PopupLoader: cannot load " + source)
            return
        }
        loader.item.popup = host
        loader.item.context = host.context
        if (loader.item.init)
            loader.item.init()
        loader.item.visible = true
        host.open()
    }

    onOpened: {
        if (typeof approot !== "undefined")
            approot.addPopup(host)
        host.forceActiveFocus()
    }
    onClosed: {
        if (typeof approot !== "undefined")
            approot.removePopup(host)
    }

    background: Rectangle { color: Style.windowBackgroundColor; radius: Style.windowRadius; border.color: Style.windowBorderColor }

    contentItem: FocusScope {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        focus: true
        Keys.onEscapePressed: if (loader.item && loader.item.cancel) loader.item.cancel()
        Keys.onReturnPressed: if (loader.item && loader.item.accept) loader.item.accept()
        Keys.onEnterPressed: if (loader.item && loader.item.accept) loader.item.accept()

        Column {
            id: column
            Rectangle {
                id: titleBar
                width: Math.max(loader.width, Style.buttonSize.width * 3)
                height: Style.titleBarHeight
                color: Style.titleBarColor
                Text {
                    objectName: "popupTitle"
                    anchors.left: parent.left
                    anchors.leftMargin: Style.margins
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: host.title
                    color: Style.titleBarTextColor
                    font.pixelSize: Style.titleBarFontSize
                }
                MouseArea {
                    anchors.fill: parent
                    property point start
                    onPressed: start = Qt.point(mouse.x, mouse.y)
                    onPositionChanged: { host.anchors.centerIn = undefined; host.x += mouse.x - start.x; host.y += mouse.y - start.y }
                    onDoubleClicked: host.anchors.centerIn = Overlay.overlay
                }
                ZentravoTitleButton {
                    id: closeButton
                    objectName: "popupCloseButton"
                    Accessible.name: qsTrId("common.buttons.close")
                    anchors.right: parent.right
                    anchors.rightMargin: Style.titleBarMargins
                    anchors.verticalCenter: parent.verticalCenter
                    imageSource: "qrc:/res/images/close.png"
                    hoveredImageSource: "qrc:/res/images/close_hovered.png"
                    enabled: loader.item ? loader.item.enabled : false
                    onClicked: if (loader.item && loader.item.cancel) loader.item.cancel()
                }
            }
            Loader { id: loader }
        }
    }
}
