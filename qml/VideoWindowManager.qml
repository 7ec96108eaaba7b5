import QtQuick 2.15
import QtQuick.Window 2.15

// Opens, closes and forgets the extra video windows of the window list; one, owned by the main window.
QtObject {
    id: manager

    property var parentWindow: null
    property var windows: ({}) // window id -> open VideoWindow
    readonly property rect newWindowRect: Qt.rect(50, 50, 1024, 768)
    property Component windowComponent: Qt.createComponent("VideoWindow.qml")

    function loadWindows() {
        for (var index = 0; ; ++index) {
            var id = videoWindowsController.indexToID(index)
            if (id < 0)
                break
            var item = videoWindowsController.getWindowItem(id)
            if (item && item.windowEnabled)
                openWindow(id, true)
        }
    }
    function addWindow() {
        var id = videoWindowsController.generateWindowID()
        if (id <= 0)
            return -1
        videoWindowsController.createWindowItem(id, newWindowRect)
        openWindow(id, true)
        return id
    }
    function openWindow(id, force) {
        var item = videoWindowsController.getWindowItem(id)
        if (!item)
            return
        if (windows[id]) {
            console.log("Window already opened! " + id)
            return
        }
        if (item.windowEnabled && !force) {
            console.log("Window already opened! " + id)
            return
        }
        item.windowEnabled = true
        if (windowComponent.status !== Component.Ready) {
            console.log("VideoWindow: " + windowComponent.errorString())
            return
        }
        var window = windowComponent.createObject(parentWindow ? parentWindow.contentItem : null,
                                                  { parentWindow: parentWindow, windowID: id })
        window.closePressed.connect(disableWindow)
        windows[id] = window
        videoWindowsController.windowUpdated()
    }
    function isOpen(id) { return windows[id] !== undefined }
    function showForegroundWindow(id) {
        var window = windows[id]
        if (!window) {
            openWindow(id, false)
            return
        }
        if (window.visibility === Window.Minimized)
            window.restore()
        window.raise()
        window.requestActivate()
    }
    function disableWindow(id) {
        var item = videoWindowsController.getWindowItem(id)
        if (item)
            videoWindowsController.enableWindowItem(id, false)
        closeWindow(id)
    }
    function closeWindow(id) {
        var window = windows[id]
        if (!window) {
            console.log("Doesn't contain " + id)
            return
        }
        delete windows[id]
        window.shutDown()
        window.destroy()
    }
    function deleteWindow(id) {
        if (windows[id])
            closeWindow(id)
        deviceTreeManager.disconnectItem(id)
        videoWindowsController.deleteWindowItem(id)
    }
    function closeAllWindows() {
        for (var id in windows)
            closeWindow(Number(id))
    }
    function getWindowIDByIndex(index) { return videoWindowsController.indexToID(index) }
    function getWindowItem(id) { return videoWindowsController.getWindowItem(id) }
    // The item of a tree row (model and index) on the window: appended, or in place of its view.
    function setWindowView(id, model, index, replace) {
        return videoWindowsController.putTreeItem(id, model, index, replace)
    }
    // The open window shows its view again (its page reloads).
    function updateWindow(id) {
        var window = windows[id]
        if (window)
            window.reloadPage()
    }

    property Connections controllerConnections: Connections {
        target: videoWindowsController
        function onResetConfig() {
            for (var id in manager.windows)
                manager.windows[id].windowItem = videoWindowsController.getWindowItem(Number(id))
        }
        function onWindowRemoved(windowID) {
            if (manager.windows[windowID])
                manager.closeWindow(windowID)
        }
        function onWindowShowForeground(windowID) { manager.showForegroundWindow(windowID) }
        // Channels of a withdrawn device left the window's view: the open window shows what is left.
        function onWindowChannelsWithdrawn(windowID) { manager.updateWindow(windowID) }
    }
}
