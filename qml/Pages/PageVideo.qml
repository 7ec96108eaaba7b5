import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import PTZController 1.0
import "../"
import "../style"

// The video page of a window: the grid of its cameras, live view with sound, snapshots, PTZ and
// brightness/contrast, and the archive of one day with its timeline, speed control and export.
Item {
    id: page
    objectName: "pageVideo"

    property int windowId: 0
    property var manager: null
    property bool soundOn: false
    property bool micOn: false
    property bool recOn: false
    property bool showPTZ: false
    property bool showBrightContrast: false
    property bool fullScreen: false
    property int pageSize: 4
    property var limits: []
    property int pageCount: 1
    property int currentPage: 0
    property bool liveMode: true
    property bool snapshotMode: false
    // Answered off the GUI thread after each device connection.
    readonly property bool archiveAvailable: typeof deviceController !== "undefined" && deviceController.archiveAvailable
    readonly property var splitter: splitterLoader.item
    // The PTZ control of this window's current camera.
    readonly property var ptz: typeof deviceController !== "undefined" && deviceController
                               ? deviceController.ptzControllerOf(windowId)
                               : (typeof ptzController !== "undefined" ? ptzController : null)
    property int cameraCount: 0 // read from the manager at every refresh
    readonly property var allLimits: typeof approot !== "undefined" && approot.videoPageChannelLimits
                                     ? approot.videoPageChannelLimits
                                     : [4, 9, 16, 36, 64].map(function(l) { return { limit: l, image: "qrc:/res/images/Quadrator4.png" } })

    function init(id) {
        windowId = id === undefined ? 0 : id
        manager = ffmpegCameraManagerWindowsList.getManager(windowId)
        manager.setSavedPath(mainConfig.snapshotsPath)
        refresh()
    }
    // Everything that depends on the connected cameras: after the page opens and after a connection.
    function refresh() {
        cameraCount = manager ? manager.getChannelsCount() : 0
        liveMode = true
        snapshotMode = false
        showPTZ = false
        showBrightContrast = false
        soundOn = false
        micOn = false
        recOn = false
        timeline.dateText = Qt.formatDate(new Date(), "dd.MM.yyyy")
        updatePageCount()
        updatePageSize()
        initSplitter()
    }
    function cleanup() {
        if (splitter) {
            splitter.stopAllExceptOne(-1)
            splitter.clearAllVideoOutputs()
        }
    }

    function updatePageCount() {
        var size = Math.max(1, mainConfig.videoPageChannelLimit)
        pageCount = Math.max(1, Math.ceil(cameraCount / size))
        currentPage = 0
    }
    function effectiveLimits() {
        var list = []
        for (var i = 0; i < allLimits.length; ++i) {
            list.push(allLimits[i].limit)
            if (allLimits[i].limit >= cameraCount)
                break
        }
        return list
    }
    function updatePageSize() {
        limits = effectiveLimits()
        var configured = mainConfig.videoPageChannelLimit
        var chosen = limits[limits.length - 1]
        for (var i = 0; i < limits.length; ++i) {
            if (limits[i] >= configured) {
                chosen = limits[i]
                break
            }
        }
        pageSize = chosen
    }
    function nextPageSize() {
        var index = limits.indexOf(pageSize)
        var next = limits[(index + 1) % limits.length]
        mainConfig.videoPageChannelLimit = next
        pageSize = next
        updatePageCount()
        initSplitter()
    }
    function gridSize() {
        var first = pageSize * currentPage
        var left = cameraCount - first
        if (left < 2)
            return 1
        if (first + pageSize < cameraCount)
            return pageSize
        for (var i = 0; i < limits.length; ++i)
            if (limits[i] >= left)
                return limits[i]
        return pageSize
    }
    function initSplitter() {
        if (splitter)
            splitter.clearAllVideoOutputs()
        splitterLoader.active = false
        if (!manager)
            return
        splitterLoader.setSource("../VideoSplitter.qml", {
            manager: manager,
            channels: Math.floor(Math.sqrt(gridSize())),
            startIndex: pageSize * currentPage,
            videoType: mainConfig.acceleration ? 0 : 1,
            liveMode: liveMode,
            snapshotMode: snapshotMode,
            timelineDate: timeline.dateText
        })
        splitterLoader.active = true
        if (!liveMode) {
            requestMap()
            splitter.setPostitionPlayback(timeline.currentMinutes, true)
        }
    }
    function requestMap() {
        if (!manager || !splitter || splitter.currentChannel < 0)
            return
        if (snapshotMode)
            manager.getScreenshotsMap(splitter.currentChannel)
        else if (!liveMode)
            manager.getPlaybackMap(splitter.currentChannel)
    }
    function timelineDate() { return Date.fromLocaleString(Qt.locale(), timeline.dateText, "dd.MM.yyyy") }

    function setLive() {
        showPTZ = false
        showBrightContrast = false
        liveMode = true
        snapshotMode = false
        if (!splitter)
            return
        splitter.liveMode = true
        splitter.snapshotMode = false
        splitter.cleanAll()
        for (var i = 0; i < cameraCount; ++i)
            manager.stopPlayback(i)
        if (splitter.splitterMode) {
            var positions = splitter.pagePositions()
            for (var j = 0; j < positions.length; ++j)
                splitter.play(positions[j], false)
        } else {
            splitter.play(splitter.currentChannel, true)
        }
    }
    function setArchive() {
        showPTZ = false
        showBrightContrast = false
        liveMode = false
        snapshotMode = false
        if (!splitter)
            return
        splitter.liveMode = false
        splitter.snapshotMode = false
        splitter.cleanAll()
        manager.playbackPace = 0 // the archive opens at normal pace
        splitter.initPlayback(timelineDate(), 0)
        requestMap()
    }
    function takeSnapshot() {
        if (splitter && splitter.currentChannel >= 0)
            manager.getSnapshot(splitter.currentChannel, mainConfig.snapshotsPath)
    }
    function openExport() {
        // The dialog opens in the page's own window and exports from that window's camera.
        var host = page.Window.window && page.Window.window.popup ? page.Window.window.popup
                                                                  : (typeof approot !== "undefined" ? approot.popup : null)
        if (host)
            host.showDialog("qrc:/qml/DialogTimeRange.qml", { data: { windowId: page.windowId } })
    }

    Connections {
        target: typeof deviceController !== "undefined" ? deviceController : null
        ignoreUnknownSignals: true
        function onItemConnected(success, itemType, windowID) {
            if (windowID === page.windowId && page.manager)
                page.refresh()
        }
    }
    Connections {
        target: page.manager
        function onPlayBackMapReady(playbackMap) {
            timeline.gauge.clear()
            if (page.liveMode || !page.splitter || page.splitter.currentChannel < 0)
                return
            for (var i = 0; i < playbackMap.length; ++i) {
                var entry = playbackMap[i]
                var color = entry.recordType === 3 || entry.recordType === 4 ? "blue" : "green"
                timeline.addRange(color, entry.beginMinute, entry.endMinute)
            }
        }
    }
    Connections {
        target: page.splitter
        ignoreUnknownSignals: true
        function onCurrentChannelChanged() {
            page.requestMap()
            page.splitter.switchSound(page.soundOn)
            brightness.value = page.manager.getBrightness()
            contrast.value = page.manager.getContrast()
        }
    }

    Shortcut { sequences: ["Alt+Return", "Ctrl+F"]; onActivated: page.fullScreen = !page.fullScreen }
    Shortcut { sequence: "Escape"; enabled: page.fullScreen; onActivated: page.fullScreen = false }

    Rectangle {
        id: videoArea
        objectName: "videoArea"
        color: "black"
        // Full screen covers the window the page is in (the main window or an extra one).
        parent: page.fullScreen && page.Window.contentItem ? page.Window.contentItem : page
        anchors.fill: parent
        anchors.bottomMargin: page.fullScreen ? 0 : controls.height
        z: page.fullScreen ? 2000 : 0
        Loader {
            id: splitterLoader
            objectName: "splitterLoader"
            anchors.fill: parent
            active: false
        }
        Text {
            anchors.centerIn: parent
            visible: page.cameraCount === 0
            color: "gray"
            font.pixelSize: 16
            text: qsTrId("gui.elements.monitor")
        }
    }

    // The panels over the bottom of the video: PTZ and brightness/contrast.
    Rectangle {
        id: ptzPanel
        objectName: "ptzPanel"
        visible: page.showPTZ
        anchors.right: parent.right
        anchors.bottom: controls.top
        anchors.margins: Style.smallMargins
        width: ptzGrid.implicitWidth + 2 * Style.smallMargins
        height: ptzGrid.implicitHeight + 2 * Style.smallMargins
        color: Style.windowBackgroundColor
        opacity: 0.9
        radius: 4
        Grid {
            id: ptzGrid
            anchors.centerIn: parent
            columns: 3
            spacing: 4
            component PtzButton: ZentravoButton {
                property int command: 0
                onPressed: if (page.ptz) page.ptz.startCommand(command)
                onReleased: if (page.ptz) page.ptz.stopCommand(command)
            }
            PtzButton { objectName: "ptzFocusFar"; imageSource: "qrc:/res/images/PTZ/FocusFar.png"; tooltipText: qsTrId("common.buttons.ptz.focus") + " +"; command: PTZController.FOCUS_FAR }
            PtzButton { objectName: "ptzUp"; imageSource: "qrc:/res/images/PTZ/Up.png"; tooltipText: qsTrId("common.buttons.ptz.up"); command: PTZController.UP }
            PtzButton { objectName: "ptzZoomIn"; imageSource: "qrc:/res/images/PTZ/ZoomIn.png"; tooltipText: qsTrId("common.buttons.ptz.zoom") + " +"; command: PTZController.ZOOM_IN }
            PtzButton { objectName: "ptzLeft"; imageSource: "qrc:/res/images/PTZ/Left.png"; tooltipText: qsTrId("common.buttons.ptz.left"); command: PTZController.LEFT }
            ZentravoText {
                objectName: "ptzSpeed"
                width: 150; height: 30
                horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                text: qsTrId("common.buttons.ptz.speed") + " " + (page.ptz ? page.ptz.speed : "")
            }
            PtzButton { objectName: "ptzRight"; imageSource: "qrc:/res/images/PTZ/Right.png"; tooltipText: qsTrId("common.buttons.ptz.right"); command: PTZController.RIGHT }
            PtzButton { objectName: "ptzFocusNear"; imageSource: "qrc:/res/images/PTZ/FocusNear.png"; tooltipText: qsTrId("common.buttons.ptz.focus") + " -"; command: PTZController.FOCUS_NEAR }
            PtzButton { objectName: "ptzDown"; imageSource: "qrc:/res/images/PTZ/Down.png"; tooltipText: qsTrId("common.buttons.ptz.down"); command: PTZController.DOWN }
            PtzButton { objectName: "ptzZoomOut"; imageSource: "qrc:/res/images/PTZ/ZoomOut.png"; tooltipText: qsTrId("common.buttons.ptz.zoom") + " -"; command: PTZController.ZOOM_OUT }
            ZentravoButton { objectName: "ptzSlower"; text: "-"; enabled: page.ptz && page.ptz.speed > 1; onClicked: page.ptz.speed = page.ptz.speed - 1 }
            Item { width: 1; height: 1 }
            ZentravoButton { objectName: "ptzFaster"; text: "+"; enabled: page.ptz && page.ptz.speed < 8; onClicked: page.ptz.speed = page.ptz.speed + 1 }
        }
    }
    Rectangle {
        id: brightPanel
        objectName: "brightnessPanel"
        visible: page.showBrightContrast
        anchors.right: parent.right
        anchors.bottom: controls.top
        anchors.margins: Style.smallMargins
        width: 300
        height: brightColumn.implicitHeight + 2 * Style.smallMargins
        color: Style.windowBackgroundColor
        opacity: 0.9
        radius: 4
        Column {
            id: brightColumn
            anchors.fill: parent
            anchors.margins: Style.smallMargins
            spacing: 4
            component SliderImage: Image {
                width: 20; height: 20
                anchors.verticalCenter: parent.verticalCenter
                sourceSize: Qt.size(40, 40)
            }
            Row {
                width: parent.width
                spacing: 4
                SliderImage { source: "qrc:/res/images/Brightness.png" }
            ZentravoSlider {
                id: brightness
                objectName: "brightnessSlider"
                width: parent.width - 24
                from: 0; to: 100; stepSize: 1; value: 50
                onMoved: page.manager.setBrightness(value)
            }
            }
            Row {
                width: parent.width
                spacing: 4
                SliderImage { source: "qrc:/res/images/Contrast.png" }
            ZentravoSlider {
                id: contrast
                objectName: "contrastSlider"
                width: parent.width - 24
                from: 0; to: 100; stepSize: 1; value: 50
                onMoved: page.manager.setContrast(value)
            }
            }
            ZentravoButton {
                objectName: "brightnessDefault"
                imageSource: "qrc:/res/images/BrightnessContrast-Default.png"
                tooltipText: "50 / 50"
                onClicked: {
                    brightness.value = 50
                    contrast.value = 50
                    page.manager.setBrightness(50)
                    page.manager.setContrast(50)
                }
            }
        }
    }

    Rectangle {
        id: controls
        objectName: "videoControls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // 130 for the live controls; the archive's controls and timeline need more.
        height: page.liveMode ? 130 : Math.max(130, topRow.height + playbackColumn.implicitHeight + 3 * Style.smallMargins)
        color: Style.windowBackgroundColor

        Row {
            id: topRow
            x: Style.smallMargins
            y: Style.smallMargins
            spacing: Style.smallMargins
            ZentravoText {
                visible: !page.archiveAvailable
                height: 32; verticalAlignment: Text.AlignVCenter
                text: qsTrId("common.buttons.live")
            }
            ZentravoButton {
                objectName: "liveButton"
                visible: page.archiveAvailable
                checkable: true
                checked: page.liveMode
                text: qsTrId("common.buttons.live")
                onToggled: {
                    page.setLive()
                    // A second press keeps live video: the mark follows the mode, not the press.
                    checked = Qt.binding(function() { return page.liveMode })
                }
            }
            ZentravoButton {
                objectName: "archiveButton"
                visible: page.archiveAvailable
                checkable: true
                checked: !page.liveMode && !page.snapshotMode
                text: qsTrId("common.buttons.archive")
                onToggled: {
                    page.setArchive()
                    checked = Qt.binding(function() { return !page.liveMode && !page.snapshotMode })
                }
            }
            ZentravoButton {
                objectName: "pageSizeButton"
                visible: page.cameraCount > 4
                imageSource: "qrc:/res/images/Quadrator4.png"
                text: String(page.pageSize)
                onClicked: page.nextPageSize()
            }
            Row {
                objectName: "pageIndicator"
                visible: page.pageCount > 1
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: page.pageCount
                    Rectangle {
                        objectName: "pageDot" + index
                        width: 14; height: 14; radius: 7
                        color: index === page.currentPage ? Style.greenButtonColor : "gray"
                        Accessible.role: Accessible.Button
                        Accessible.name: String(index + 1)
                        Accessible.checkable: true
                        Accessible.checked: index === page.currentPage
                        Accessible.onPressAction: { page.currentPage = index; page.initSplitter() }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                page.currentPage = index
                                page.initSplitter()
                            }
                        }
                    }
                }
            }
        }

        // Live controls.
        Flow {
            objectName: "liveControls"
            width: parent.width - 2 * Style.smallMargins
            visible: page.liveMode
            anchors.top: topRow.bottom
            anchors.topMargin: Style.smallMargins
            x: Style.smallMargins
            spacing: Style.smallMargins
            ZentravoButton { objectName: "fullScreenButton"; imageSource: "qrc:/res/images/128x128-FullScreen.png"; tooltipText: qsTrId("common.buttons.full_screen"); onClicked: page.fullScreen = !page.fullScreen }
            ZentravoButton {
                objectName: "ptzButton"
                checkable: true; checked: page.showPTZ
                imageSource: "qrc:/res/images/PTZ/128x128-PTZ.png"
                tooltipText: qsTrId("common.buttons.ptz")
                onToggled: { page.showPTZ = checked; page.showBrightContrast = false }
            }
            ZentravoButton {
                objectName: "brightnessButton"
                checkable: true; checked: page.showBrightContrast
                imageSource: "qrc:/res/images/BrightnessContrast.png"
                tooltipText: "☼ / ◐" // the panel of the two sliders; no text of its own
                onToggled: { page.showBrightContrast = checked; page.showPTZ = false }
            }
            ZentravoButton {
                objectName: "soundButton"
                checkable: true; checked: page.soundOn
                imageSource: page.soundOn ? "qrc:/res/images/128x128-SoundOn.png" : "qrc:/res/images/128x128-SoundOff.png"
                tooltipText: qsTrId("common.buttons.sound") + " " + (page.soundOn ? qsTrId("common.buttons.on") : qsTrId("common.buttons.off"))
                onToggled: { page.soundOn = checked; if (page.splitter) page.splitter.switchSound(page.soundOn) }
            }
            ZentravoButton {
                objectName: "micButton"
                checkable: true; checked: page.micOn
                imageSource: page.micOn ? "qrc:/res/images/128x128-MicOn.png" : "qrc:/res/images/128x128-MicOff.png"
                tooltipText: qsTrId("common.buttons.mic")
                onToggled: { page.micOn = checked; if (page.micOn) page.manager.startIntercom(); else page.manager.stopIntercom() }
            }
            ZentravoButton { objectName: "snapshotButton"; imageSource: "qrc:/res/images/128x128-Snapshot.png"; tooltipText: qsTrId("common.buttons.snapshot"); onClicked: page.takeSnapshot() }
        }

        // Playback controls and the timeline.
        Column {
            id: playbackColumn
            objectName: "playbackControls"
            visible: !page.liveMode
            anchors.top: topRow.bottom
            anchors.topMargin: Style.smallMargins
            x: Style.smallMargins
            width: parent.width - 2 * Style.smallMargins
            spacing: 2
            Flow {
                width: parent.width
                spacing: Style.smallMargins
                ZentravoButton {
                    objectName: "playButton"
                    imageSource: "qrc:/res/images/128x128-Play.png"
                    tooltipText: qsTrId("common.buttons.play_video")
                    onClicked: if (page.snapshotMode) page.splitter.playSnapshot(); else page.splitter.playAll(false)
                }
                ZentravoButton { objectName: "pauseButton"; imageSource: "qrc:/res/images/128x128-Pause.png"; tooltipText: qsTrId("common.buttons.pause"); onClicked: page.splitter.pausePlayback() }
                ZentravoButton { objectName: "slowerButton"; imageSource: "qrc:/res/images/128x128-Slow.png"; tooltipText: qsTrId("common.buttons.slower"); onClicked: page.splitter.slowDown() }
                ZentravoButton { objectName: "fasterButton"; imageSource: "qrc:/res/images/128x128-Fast.png"; tooltipText: qsTrId("common.buttons.faster"); onClicked: page.splitter.fastUp() }
                ZentravoButton {
                    objectName: "archiveSoundButton"
                    checkable: true; checked: page.soundOn
                    imageSource: page.soundOn ? "qrc:/res/images/128x128-SoundOn.png" : "qrc:/res/images/128x128-SoundOff.png"
                    tooltipText: qsTrId("common.buttons.sound")
                    onToggled: { page.soundOn = checked; page.splitter.switchSound(page.soundOn) }
                }
                ZentravoButton {
                    objectName: "calendarButton"
                    imageSource: "qrc:/res/images/128x128-Calendar.png"
                    tooltipText: qsTrId("common.buttons.calendar")
                    onClicked: {
                        calendar.selectedDate = page.timelineDate()
                        calendar.open()
                    }
                    ZentravoCalendar {
                        id: calendar
                        y: -height
                        onClicked: {
                            close()
                            timeline.dateText = Qt.formatDate(date, "dd.MM.yyyy")
                            if (!page.liveMode && !page.snapshotMode) {
                                page.splitter.initPlayback(date, 0)
                                page.splitter.playAll(false)
                            }
                            page.requestMap()
                        }
                    }
                }
                ZentravoButton { objectName: "archiveSnapshotButton"; imageSource: "qrc:/res/images/128x128-Snapshot.png"; tooltipText: qsTrId("common.buttons.snapshot"); onClicked: page.takeSnapshot() }
                ZentravoButton {
                    objectName: "exportButton"
                    imageSource: "qrc:/res/images/128x128-Export.png"
                    tooltipText: qsTrId("ToolTip.ExportPlayback")
                    enabled: !page.manager || !page.manager.exportRunning
                    onClicked: page.openExport()
                }
            }
            Timeline {
                id: timeline
                width: parent.width
                height: 50
                buttonStepMinutes: 1
                currentMinutesPosition: page.manager ? page.manager.currentMinutes : 0
                onTimeChanged: {
                    if (!page.visible || page.liveMode || !page.splitter)
                        return
                    if (page.snapshotMode) {
                        if (userClicked) {
                            page.manager.currentMinutes = minutes
                            page.splitter.setPostitionSnapshot(minutes)
                        }
                    } else if (userClicked) {
                        page.splitter.setPostitionPlayback(minutes, true)
                    } else if (minutes !== page.manager.currentMinutes) {
                        page.manager.currentMinutes = minutes
                    } else {
                        page.splitter.setPostitionPlayback(minutes, false)
                    }
                }
            }
        }
    }
}
