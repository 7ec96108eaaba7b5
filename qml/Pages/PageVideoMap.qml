import QtQuick 2.15
import QtQuick.Window 2.15
import "../style"

// The video map of a window: its picture with one pin per channel of its view; a pin's double click
// opens or closes the channel's live preview in a small window of its own.
Rectangle {
    id: page
    objectName: "pageVideoMap"

    property int windowId: -1
    property var manager: null
    property var windowItem: null
    property var pins: []
    property var previews: ({}) // channel index -> open preview window
    property bool closing: false
    readonly property bool hasPicture: mapImage.status === Image.Ready && mapImage.sourceSize.width > 0
    // The painted picture, centred; the whole page without a picture.
    readonly property rect border: hasPicture
        ? Qt.rect((width - mapImage.paintedWidth) / 2, (height - mapImage.paintedHeight) / 2,
                  mapImage.paintedWidth, mapImage.paintedHeight)
        : Qt.rect(0, 0, width, height)

    color: "#d3d3d3"

    function init(id) {
        windowId = id
        manager = ffmpegCameraManagerWindowsList.getManager(id)
        windowItem = videoWindowsController.getWindowItem(id)
        if (!windowItem)
            return
        for (var i = 0; i < windowItem.size(); ++i) {
            var coord = windowItem.getChannelCoord(i)
            var pin = pinComponent.createObject(page, { index: i, fx: coord.x, fy: coord.y,
                                                        label: windowItem.channelName(i) })
            pins.push(pin)
            if (windowItem.getVideoWindowState(i))
                openPreview(i)
        }
    }
    function cleanup() {}

    function pinAt(index) { return index >= 0 && index < pins.length ? pins[index] : null }
    function setSelected(index, selected) {
        var pin = pinAt(index)
        if (pin)
            pin.selected = selected
        if (!closing && windowItem)
            windowItem.setVideoWindowState(index, selected)
    }
    function togglePreview(index) {
        if (previews[index])
            closePreview(index)
        else
            openPreview(index)
    }
    function openPreview(index) {
        var pin = pinAt(index)
        if (!pin || previews[index])
            return
        setSelected(index, true)
        var window = previewComponent.createObject(page, { windowID: windowId, index: index,
                                                           title: windowItem.channelName(index) })
        var stored = windowItem.getVideoWindowRect(index)
        if (stored.width < 0 || stored.height < 0) {
            // Never placed: its lower right corner at the pin's upper left, a little lower.
            var corner = pin.mapToGlobal(0, 0)
            window.x = corner.x - window.width
            window.y = corner.y - window.height + Style.smallMargins
        } else {
            window.x = stored.x
            window.y = stored.y
            window.width = Math.max(window.minimumWidth, stored.width)
            window.height = Math.max(window.minimumHeight, stored.height)
        }
        window.stopped.connect(page.previewStopped)
        window.geometryReported.connect(page.previewMoved)
        previews[index] = window
        window.show()
        window.play()
    }
    function closePreview(index) {
        var window = previews[index]
        if (!window)
            return
        window.stop() // reports stopped(index), which forgets and destroys it
    }
    function previewStopped(index) {
        var window = previews[index]
        delete previews[index]
        setSelected(index, false)
        if (window)
            window.destroy()
    }
    function previewMoved(index) {
        var window = previews[index]
        if (window && windowItem)
            windowItem.setVideoWindowRect(index, Qt.rect(window.x, window.y, window.width, window.height))
    }
    function openPreviewCount() { return Object.keys(previews).length }

    Component.onDestruction: {
        // The open flags stay as they are: the previews reopen when the map shows again.
        closing = true
        for (var index in previews)
            closePreview(Number(index))
    }

    Image {
        id: mapImage
        objectName: "mapImage"
        anchors.fill: parent
        fillMode: Image.PreserveAspectFit
        asynchronous: false
        cache: false
        source: page.windowItem && page.windowItem.videoMapImageBase64 !== ""
                ? "data:image/png;base64," + page.windowItem.videoMapImageBase64 : ""
    }
    // A picture file dropped on the page becomes the map.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: {
            if (drop.hasUrls && drop.urls.length > 0 && page.windowItem) {
                page.windowItem.setVideoMapImage(drop.urls[0].toString())
                drop.acceptProposedAction()
            }
        }
    }
    Component {
        id: pinComponent
        VideoMapItem {
            area: page.border
            onReleased: if (page.windowItem) page.windowItem.setChannelCoord(index, Qt.point(fx, fy))
            onToggled: page.togglePreview(index)
            onHoveredChanged: if (page.previews[index]) page.previews[index].highlighted = hovered
        }
    }
    Component {
        id: previewComponent
        VideoMapPreviewWindow {}
    }
}
