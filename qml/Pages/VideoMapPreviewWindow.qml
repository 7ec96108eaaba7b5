import QtQuick 2.15
import QtQuick.Window 2.15
import OpenGLVideoStreamView 1.0
import VideoStreamView 1.0
import "../style"

// A small floating window with one camera's live picture, opened from its pin on the video map.
Window {
    id: preview
    objectName: "previewWindow" + index

    property int windowID: 0
    property int index: 0
    property bool highlighted: false
    property var videoItem: null
    readonly property int videoType: mainConfig.acceleration ? 0 : 1
    readonly property bool fullScreen: visibility === Window.FullScreen

    signal stopped(int index)
    signal geometryReported(int index)

    flags: Qt.Window | Qt.FramelessWindowHint
    width: 352
    height: 198
    minimumWidth: 352
    minimumHeight: 198
    color: "black"

    function play() {
        if (videoItem) {
            videoItem.destroy()
            videoItem = null
        }
        videoItem = (videoType === 0 ? glItem : paintedItem).createObject(videoArea)
        videoItem.mouseEnabled = false
        videoItem.clean()
        videoItem.doubleClickEvent.connect(toggleFullScreen)
        videoItem.visible = true
        videoWindowsController.playPreview(windowID, index, videoItem, videoType)
    }
    function stop() {
        stopped(index)
        if (videoItem)
            videoItem.visible = false
        videoWindowsController.stopPreview(windowID, index)
    }
    function reportGeometry() { geometryReported(index) }
    function toggleFullScreen() {
        if (!fullScreen) {
            showMaximized()
            showFullScreen()
            if (videoItem)
                videoItem.mouseEnabled = true
        } else {
            showNormal()
            if (videoItem)
                videoItem.mouseEnabled = false
            reportGeometry()
        }
    }

    Component {
        id: glItem
        OpenGLVideoStreamView { objectName: "previewVideo"; anchors.fill: parent }
    }
    Component {
        id: paintedItem
        VideoStreamView { objectName: "previewVideo"; anchors.fill: parent }
    }

    Item {
        id: videoArea
        anchors.fill: parent
    }
    // Moves with the mouse outside full screen; a double click toggles full screen.
    MouseArea {
        id: mover
        anchors.fill: parent
        enabled: !preview.fullScreen
        hoverEnabled: true
        property point start
        property bool moved: false
        onPressed: {
            start = Qt.point(mouse.x, mouse.y)
            moved = false
        }
        onPositionChanged: {
            if (!pressed)
                return
            preview.x += mouse.x - start.x
            preview.y += mouse.y - start.y
            moved = true
        }
        onReleased: if (moved) preview.reportGeometry()
        onDoubleClicked: preview.toggleFullScreen()
    }
    Resizer {
        id: resizer
        window: preview
        enabled: !preview.fullScreen
        onReleasedChanged: if (released) preview.reportGeometry()
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: preview.highlighted ? "red" : "transparent"
    }
    ZentravoTitleButton {
        objectName: "previewClose"
        anchors.top: parent.top
        anchors.right: parent.right
        visible: !preview.fullScreen
        Accessible.name: qsTrId("common.buttons.close")
        imageSource: "qrc:/res/images/close.png"
        hoveredImageSource: "qrc:/res/images/close_hovered.png"
        onClicked: preview.stop()
    }
    Shortcut {
        sequences: ["Alt+Return", "Ctrl+F"]
        enabled: mover.containsMouse || preview.fullScreen
        onActivated: preview.toggleFullScreen()
    }
    Shortcut {
        sequence: "Escape"
        enabled: preview.fullScreen
        onActivated: preview.toggleFullScreen()
    }
}
