import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import Dialog 1.0
import WindowItem 1.0
import WindowPopupChannel 1.0
import "./style"

// One extra video window: a frameless top-level window with its own title bar, popups and page
// (the camera grid of its view, or its video map).
Window {
    id: videoWindow
    objectName: "videoWindow" + windowNumber

    property var parentWindow: null
    property int windowID: 0
    property var windowItem: videoWindowsController.getWindowItem(windowID)
    property bool completed: false
    property bool waitingForConnection: false
    readonly property int windowNumber: windowItem ? windowItem.windowNumber : 0
    readonly property bool mapPage: windowItem !== null && windowItem.windowType === WindowItem.VideoMap
    readonly property bool maximizedOrFull: visibility === Window.Maximized || visibility === Window.FullScreen
    property alias popup: popup
    property alias wait: wait
    property alias page: pageLoader.item

    signal closePressed(int windowID)

    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint
    minimumWidth: 870
    minimumHeight: 576
    title: qsTrId("gui.elements.monitor") + " " + windowNumber
    color: Style.windowBackgroundColor

    // Where the window is and how it shows, into its item. Moves and resizes come in bursts of
    // single pixels: they are written once the burst has ended.
    function saveWindowState() {
        if (!completed || !windowItem)
            return
        windowItem.windowGeometry = Qt.rect(x, y, width, height)
        if (visibility !== Window.Hidden)
            windowItem.windowState = visibility
        videoWindowsController.windowUpdated()
    }
    Timer {
        id: settleTimer
        objectName: "settleTimer"
        interval: 500
        onTriggered: videoWindow.saveWindowState()
    }
    function geometryMoved() {
        if (completed)
            settleTimer.restart()
    }
    onXChanged: geometryMoved()
    onYChanged: geometryMoved()
    onWidthChanged: geometryMoved()
    onHeightChanged: geometryMoved()
    onVisibilityChanged: saveWindowState()

    function toggleMaximized() {
        if (maximizedOrFull)
            showNormal()
        else
            showMaximized()
    }
    // Minimised from its title bar, the window comes back as it was.
    property int visibilityBeforeMinimised: Window.Windowed
    function minimise() {
        visibilityBeforeMinimised = visibility
        showMinimized()
    }
    function restore() {
        if (visibilityBeforeMinimised === Window.Maximized)
            showMaximized()
        else if (visibilityBeforeMinimised === Window.FullScreen)
            showFullScreen()
        else
            showNormal()
    }
    function toggleFullScreen() {
        if (visibility === Window.FullScreen)
            showNormal()
        else
            showFullScreen()
    }

    function emptyPage() {
        if (pageLoader.item && pageLoader.item.cleanup)
            pageLoader.item.cleanup()
        pageLoader.source = ""
    }
    function disconnectWindow() {
        deviceTreeManager.disconnectItem(windowID)
        wait.close("connection")
        emptyPage()
    }
    function loadVideoPage() {
        disconnectWindow()
        wait.show(qsTrId("connection.connecting"), null, "", false, "connection")
        waitingForConnection = true
        videoWindowsController.connectWindowView(windowID)
        windowItem.windowType = WindowItem.Splitter
    }
    function loadMapPage() {
        disconnectWindow()
        waitingForConnection = false
        pageLoader.setSource("Pages/PageVideoMap.qml")
        if (pageLoader.item)
            pageLoader.item.init(windowID)
        windowItem.windowType = WindowItem.VideoMap
    }
    function reloadPage() {
        if (!windowItem)
            return
        if (windowItem.windowType === WindowItem.VideoMap)
            loadMapPage()
        else
            loadVideoPage()
    }
    // Before the window goes: its previews and cameras stop while it still exists.
    function shutDown() {
        completed = false
        settleTimer.stop()
        disconnectWindow()
        mainController.setWindowPopupChannel(windowID, null)
    }

    Component.onCompleted: {
        var geometry = windowItem ? windowItem.windowGeometry : Qt.rect(50, 50, 1024, 768)
        if (geometry.width > 0 && geometry.height > 0) {
            x = geometry.x
            y = geometry.y
            width = Math.max(minimumWidth, geometry.width)
            height = Math.max(minimumHeight, geometry.height - 1)
        }
        var state = windowItem ? windowItem.windowState : Window.Windowed
        if (state === Window.FullScreen)
            showFullScreen()
        else if (state === Window.Maximized)
            showMaximized()
        else
            showNormal()
        mainController.setWindowPopupChannel(windowID, popupChannel)
        reloadPage()
        completed = true
    }

    Connections {
        target: windowItem
        function onWindowEnabledChanged(enabled) {
            if (!enabled && videoWindowManager.isOpen(videoWindow.windowID))
                videoWindowManager.closeWindow(videoWindow.windowID)
        }
    }
    Connections {
        target: typeof deviceController !== "undefined" ? deviceController : null
        ignoreUnknownSignals: true
        function onItemConnected(success, itemType, windowID) {
            if (windowID !== videoWindow.windowID || !videoWindow.waitingForConnection)
                return
            videoWindow.waitingForConnection = false
            wait.close("connection")
            pageLoader.setSource("Pages/PageVideo.qml")
            if (pageLoader.item)
                pageLoader.item.init(videoWindow.windowID)
        }
        function onItemDisconnected(windowID) {
            if (windowID === videoWindow.windowID)
                videoWindow.emptyPage()
        }
    }
    WindowPopupChannel {
        id: popupChannel
        onShowMessage: popup.showMessage(message, context)
        onShowWait: wait.show(message, context, textColor, isCanselEnable, owner)
        onSetWaitMessage: wait.setMessage(message, owner)
        onCloseWait: wait.close(owner)
    }

    FileDialog {
        id: photoDialog
        title: qsTrId("common.buttons.select_photo")
        nameFilters: ["(*.jpg *.png)"]
        selectExisting: true
        onAccepted: if (videoWindow.windowItem) videoWindow.windowItem.setVideoMapImage(fileUrl.toString())
    }

    Resizer {
        window: videoWindow
        enabled: !videoWindow.maximizedOrFull
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        color: Style.windowBackgroundColor
        border.width: videoWindow.visibility === Window.FullScreen ? 0 : Style.windowBorderMargins
        border.color: Style.windowBorderColor

        Rectangle {
            id: titleBar
            objectName: "videoWindowTitleBar"
            x: frame.border.width
            y: frame.border.width
            width: parent.width - 2 * frame.border.width
            height: Style.titleBarHeight
            color: Style.titleBarColor
            visible: videoWindow.visibility !== Window.FullScreen

            MouseArea {
                anchors.fill: parent
                property point start
                onPressed: start = Qt.point(mouse.x, mouse.y)
                onPositionChanged: {
                    if (videoWindow.maximizedOrFull)
                        return
                    videoWindow.x += mouse.x - start.x
                    videoWindow.y += mouse.y - start.y
                }
                onDoubleClicked: videoWindow.toggleMaximized()
            }
            Text {
                objectName: "videoWindowTitle"
                anchors.left: parent.left
                anchors.leftMargin: Style.titleBarMargins
                anchors.verticalCenter: parent.verticalCenter
                text: videoWindow.title
                color: Style.titleBarTextColor
                font.pixelSize: Style.titleBarFontSize
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                spacing: Style.smallMargins
                ZentravoImageSwitch {
                    id: pageSwitch
                    objectName: "pageSwitch"
                    onImage: "qrc:/res/images/Windows/video_camera.png"
                    offImage: "qrc:/res/images/Windows/video_map.png"
                    checked: !videoWindow.mapPage
                    Accessible.name: qsTrId("gui.elements.monitor")
                    onToggled: {
                        if (!videoWindow.completed)
                            return
                        if (checked)
                            videoWindow.loadVideoPage()
                        else
                            videoWindow.loadMapPage()
                    }
                }
                ZentravoTitleButton {
                    objectName: "mapImageButton"
                    visible: videoWindow.mapPage
                    Accessible.name: qsTrId("common.buttons.select_photo")
                    imageSource: "qrc:/res/images/Windows/select_photo.png"
                    hoveredImageSource: "qrc:/res/images/Windows/select_photo.png"
                    onClicked: photoDialog.open()
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: Style.titleBarMargins
                anchors.verticalCenter: parent.verticalCenter
                spacing: Style.tinyMargins
                layoutDirection: Qt.RightToLeft
                ZentravoTitleButton {
                    objectName: "videoWindowClose"
                    Accessible.name: qsTrId("common.buttons.close")
                    imageSource: "qrc:/res/images/close.png"
                    hoveredImageSource: "qrc:/res/images/close_hovered.png"
                    onClicked: videoWindow.closePressed(videoWindow.windowID)
                }
                ZentravoTitleButton {
                    objectName: "videoWindowMaximize"
                    Accessible.name: videoWindow.maximizedOrFull ? qsTrId("common.buttons.restore") : qsTrId("common.buttons.maximize")
                    imageSource: videoWindow.maximizedOrFull ? "qrc:/res/images/restore.png" : "qrc:/res/images/maximize.png"
                    hoveredImageSource: videoWindow.maximizedOrFull ? "qrc:/res/images/restore_hovered.png" : "qrc:/res/images/maximize_hovered.png"
                    onClicked: videoWindow.toggleMaximized()
                }
                ZentravoTitleButton {
                    objectName: "videoWindowMinimize"
                    Accessible.name: qsTrId("common.buttons.minimize")
                    imageSource: "qrc:/res/images/minimize.png"
                    hoveredImageSource: "qrc:/res/images/minimize_hovered.png"
                    onClicked: videoWindow.minimise()
                }
            }
        }

        Item {
            id: body
            objectName: "videoWindowBody"
            anchors.top: titleBar.visible ? titleBar.bottom : parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: frame.border.width
            anchors.topMargin: 0

            Loader {
                id: pageLoader
                objectName: "videoWindowPage"
                anchors.fill: parent
            }
            // A grid position dragged here from another video window moves its channel here; a
            // device or view dragged from the tree joins this window's view.
            DropArea {
                objectName: "videoWindowDrop"
                anchors.fill: parent
                keys: ["text/plain", "treeViewDrag"]
                function dropTreeItem(drop) {
                    var draggable = typeof approot !== "undefined" ? approot.draggable : null
                    var dragged = draggable ? draggable.dragFor(drop.getDataAsString("treeViewDrag")) : null
                    if (!dragged)
                        return
                    if (!videoWindowsController.putTreeItem(videoWindow.windowID, dragged.model, dragged.index, false))
                        return
                    drop.acceptProposedAction()
                    draggable.cancel()
                    videoWindow.reloadPage()
                }
                onDropped: {
                    if (drop.formats.indexOf("treeViewDrag") >= 0) {
                        dropTreeItem(drop)
                        return
                    }
                    var payload = null
                    try {
                        payload = JSON.parse(drop.text)
                    } catch (error) {
                        return
                    }
                    if (!payload || typeof payload.windowID !== "number" || typeof payload.position !== "number")
                        return
                    if (payload.windowID === videoWindow.windowID || payload.windowID === 0)
                        return
                    drop.acceptProposedAction()
                    videoWindowsController.move(payload.windowID, videoWindow.windowID, payload.position)
                    videoWindowsController.reconnectWindowView(videoWindow.windowID)
                    videoWindowsController.reconnectWindowView(payload.windowID)
                }
            }
            PopupWait {
                id: wait
                objectName: "videoWindowWait"
                anchors.fill: parent
                onCancel: {
                    if (context && context.id === ContextId.Downloading)
                        ffmpegCameraManagerWindowsList.getManager(videoWindow.windowID).stopExport()
                }
            }
        }
    }
    PopupLoader {
        id: popup
        objectName: "videoWindowPopup"
    }
}
