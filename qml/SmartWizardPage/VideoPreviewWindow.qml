import QtQuick 2.15
import QtQuick.Window 2.15
import OpenGLVideoStreamView 1.0
import VideoStreamView 1.0
import "../style"

// A small floating window with a found device's live pictures: four channels of a recorder, one of
// any other device. Dragged by the mouse; its close button stops the preview.
Window {
    id: preview
    objectName: "wizardPreviewWindow"

    readonly property int videoType: mainConfig.acceleration ? 0 : 1
    property var views: []

    signal closed()

    flags: Qt.Tool | Qt.FramelessWindowHint
    width: 500
    height: Math.round(width * 9 / 16)
    color: "black"
    title: qsTrId("common.buttons.play_video")

    function clearGrid() {
        for (var i = 0; i < views.length; ++i)
            views[i].destroy()
        views = []
    }
    function play(channels, row) {
        clearGrid()
        var side = Math.max(1, Math.floor(Math.sqrt(channels)))
        grid.columns = side
        grid.rows = side
        var created = []
        for (var i = 0; i < side * side; ++i) {
            var item = (videoType === 0 ? glItem : paintedItem).createObject(grid, {
                objectName: "wizardPreviewView" + i,
                width: Qt.binding(function() { return grid.width / grid.columns }),
                height: Qt.binding(function() { return grid.height / grid.rows })
            })
            item.mouseEnabled = false
            item.clean()
            created.push(item)
        }
        views = created
        grid.visible = true
        smartWizardController.play(row, created, videoType)
    }
    function stop() {
        grid.visible = false
        smartWizardController.stop()
        clearGrid()
        close()
        closed()
    }

    Component {
        id: glItem
        OpenGLVideoStreamView {}
    }
    Component {
        id: paintedItem
        VideoStreamView {}
    }
    Grid {
        id: grid
        anchors.fill: parent
        visible: false
    }
    MouseArea {
        anchors.fill: parent
        property point start
        onPressed: start = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            preview.x += mouse.x - start.x
            preview.y += mouse.y - start.y
        }
    }
    ZentravoTitleButton {
        objectName: "wizardPreviewClose"
        anchors.top: parent.top
        anchors.right: parent.right
        Accessible.name: qsTrId("common.buttons.close")
        imageSource: "qrc:/res/images/close.png"
        hoveredImageSource: "qrc:/res/images/close_hovered.png"
        onClicked: preview.stop()
    }
    Shortcut {
        sequence: "Escape"
        onActivated: preview.stop()
    }
}
