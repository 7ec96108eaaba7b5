import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"
import "../style"

// The detection region of one camera: its live picture behind a grid whose cells detect motion
// when set. A click toggles one cell, a drag every cell of its rectangle; the keys move a cursor
// cell and Space toggles it.
Rectangle {
    id: editor
    objectName: "pageAlarmRegion"
    color: Style.backgroundColor

    property int camera: 0
    property var stack: null
    property int rows: 0
    property int columns: 0
    property int revision: 0 // bumped at every change of the grid: the cells read their bit again
    property int cursorRow: 0
    property int cursorColumn: 0
    readonly property var manager: typeof ffmpegCameraManagerWindowsList !== "undefined"
                                   ? ffmpegCameraManagerWindowsList.getMainManager() : null
    property bool playing: false

    function startVideo() {
        if (!manager || camera < 0 || camera >= manager.getChannelsCount())
            return
        video.bind()
        manager.playLive(camera, false)
        playing = true
    }
    function stopVideo() {
        if (!playing || !manager)
            return
        playing = false
        manager.stopLive(camera)
        video.cleanPicture()
        if (video.videoType === 0)
            manager.setVideoOutput(camera, null)
        else
            manager.setVideoOutput2(camera, null)
    }
    // Back stores the grid into the camera's settings; cancel leaves them as they were.
    function close(store) {
        if (store)
            alarmMotionSettingsModel.setAlarmMotionRegion(camera)
        stopVideo()
        if (stack)
            stack.pop(StackView.Immediate)
    }
    function cellAt(x, y) {
        return { row: Math.max(0, Math.min(rows - 1, Math.floor(y / grid.cellHeight))),
                 column: Math.max(0, Math.min(columns - 1, Math.floor(x / grid.cellWidth))) }
    }

    Component.onCompleted: {
        rows = alarmMotionRegionModel.rowCount()
        columns = alarmMotionRegionModel.columnCount()
        startVideo()
    }
    Component.onDestruction: stopVideo()
    Connections {
        target: alarmMotionRegionModel
        function onDataChanged() { editor.revision++ }
        function onModelReset() {
            editor.rows = alarmMotionRegionModel.rowCount()
            editor.columns = alarmMotionRegionModel.columnCount()
            editor.revision++
        }
    }

    ZentravoText {
        id: heading
        objectName: "settingsPageTitle"
        x: Style.bigMargins
        y: Style.bigMargins
        text: qsTrId("devices.settings.alarms.motion_detection.detection_area")
        font.pixelSize: Style.bigFontPixelSize
        font.bold: true
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Item {
        id: area
        objectName: "regionArea"
        anchors.top: heading.bottom
        anchors.topMargin: Style.smallMargins
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(editor.width * 0.8, (editor.height - heading.height - 160) * 16 / 9)
        height: width * 9 / 16

        VideoSplitterItem {
            id: video
            objectName: "regionVideo"
            anchors.fill: parent
            manager: editor.manager
            itemIndex: editor.camera
            videoType: typeof mainConfig !== "undefined" && mainConfig.acceleration ? 0 : 1
            showSelection: false
            borderWidth: 0
        }

        Item {
            id: grid
            objectName: "regionGrid"
            anchors.fill: parent
            readonly property real cellWidth: editor.columns > 0 ? width / editor.columns : width
            readonly property real cellHeight: editor.rows > 0 ? height / editor.rows : height
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: qsTrId("devices.settings.alarms.motion_detection.detection_area")
            Keys.onLeftPressed: editor.cursorColumn = Math.max(0, editor.cursorColumn - 1)
            Keys.onRightPressed: editor.cursorColumn = Math.min(editor.columns - 1, editor.cursorColumn + 1)
            Keys.onUpPressed: editor.cursorRow = Math.max(0, editor.cursorRow - 1)
            Keys.onDownPressed: editor.cursorRow = Math.min(editor.rows - 1, editor.cursorRow + 1)
            Keys.onSpacePressed: alarmMotionRegionModel.toggleCells(editor.cursorRow, editor.cursorColumn,
                                                                     editor.cursorRow, editor.cursorColumn)

            Repeater {
                model: editor.rows * editor.columns
                Item {
                    readonly property int row: Math.floor(index / editor.columns)
                    readonly property int column: index % editor.columns
                    readonly property bool on: editor.revision >= 0 && alarmMotionRegionModel.cell(row, column)
                    x: column * grid.cellWidth
                    y: row * grid.cellHeight
                    width: grid.cellWidth
                    height: grid.cellHeight
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: (row + 1) + ", " + (column + 1)
                    Accessible.checkable: true
                    Accessible.checked: on
                    Accessible.onToggleAction: alarmMotionRegionModel.toggleCells(row, column, row, column)
                    Accessible.onPressAction: alarmMotionRegionModel.toggleCells(row, column, row, column)
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        visible: parent.on
                        color: "red"
                        opacity: 0.65
                    }
                    readonly property bool isCursor: grid.activeFocus && editor.cursorRow === row
                                                     && editor.cursorColumn === column
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: parent.isCursor ? 2 : 1
                        border.color: parent.isCursor ? Style.focusColor : Qt.rgba(1, 1, 1, 0.25)
                    }
                }
            }
            Rectangle {
                id: selection
                objectName: "regionSelection"
                visible: false
                color: Style.redButtonColor
                opacity: 0.5
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                property point pressPoint: Qt.point(0, 0)
                onPressed: {
                    grid.forceActiveFocus()
                    pressPoint = Qt.point(mouse.x, mouse.y)
                    selection.x = mouse.x
                    selection.y = mouse.y
                    selection.width = 0
                    selection.height = 0
                }
                onPositionChanged: {
                    var x = Math.max(0, Math.min(width, mouse.x))
                    var y = Math.max(0, Math.min(height, mouse.y))
                    selection.x = Math.min(pressPoint.x, x)
                    selection.y = Math.min(pressPoint.y, y)
                    selection.width = Math.abs(x - pressPoint.x)
                    selection.height = Math.abs(y - pressPoint.y)
                    selection.visible = true
                }
                // The rectangle from the pressed cell to the released one, wherever it starts:
                // a drag from the grid's edge toggles its whole rectangle too.
                onReleased: {
                    selection.visible = false
                    var from = editor.cellAt(pressPoint.x, pressPoint.y)
                    var to = editor.cellAt(mouse.x, mouse.y)
                    alarmMotionRegionModel.toggleCells(from.row, from.column, to.row, to.column)
                    editor.cursorRow = to.row
                    editor.cursorColumn = to.column
                }
            }
        }
    }

    Row {
        id: tools
        anchors.top: area.bottom
        anchors.topMargin: Style.smallMargins
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Style.smallMargins
        ZentravoButton {
            objectName: "regionSelectAll"
            text: qsTrId("common.buttons.select_all")
            onClicked: alarmMotionRegionModel.selectAll()
        }
        ZentravoButton {
            objectName: "regionSelectNone"
            text: qsTrId("common.buttons.select_none")
            onClicked: alarmMotionRegionModel.selectNone()
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            color: "red"
            opacity: 0.65
        }
        ZentravoText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("common.buttons.select")
        }
    }
    Row {
        anchors.top: tools.bottom
        anchors.topMargin: Style.smallMargins
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Style.smallMargins
        ZentravoGreenButton {
            objectName: "regionBack"
            text: qsTrId("common.buttons.back")
            onClicked: editor.close(true)
        }
        ZentravoWhiteButton {
            objectName: "regionCancel"
            text: qsTrId("common.buttons.cancel")
            onClicked: editor.close(false)
        }
    }
}
