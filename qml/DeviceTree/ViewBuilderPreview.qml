import QtQuick 2.15
import DeviceTree 1.0
import ".."
import "../style"

// Live pictures of the channels chosen in the view builder, laid out as the new view will be. The
// cells play through a camera manager of their own, so the video page's cameras are left alone;
// each device is reached with the login stored for it. Nothing plays while `active` is false.
Item {
    id: preview
    objectName: "viewPreview"

    property var channels: []  // the view channels, by position
    property int cells: 4      // the layout: 4, 9, 16, 36 or 64
    property bool active: false
    // The manager's window id: below every video window's (0 and up) and apart from "none" (-1).
    readonly property int windowId: -2
    readonly property var manager: typeof ffmpegCameraManagerWindowsList !== "undefined"
                                   ? ffmpegCameraManagerWindowsList.getManager(windowId) : null
    readonly property int side: Math.round(Math.sqrt(cells))
    readonly property int videoType: typeof mainConfig !== "undefined" && !mainConfig.acceleration ? 1 : 0
    // What the manager was asked to play, by its position: the channel and the cell showing it.
    // Channels the manager cannot reach (other than by address or MAC) get no camera, so the two
    // lists can be shorter than `channels`.
    property var started: []
    property var startedCells: []
    property int ready: 0      // the cameras the manager holds; positions below it are shown

    function sameChannel(a, b) {
        return typeof deviceTreeManager !== "undefined" ? deviceTreeManager.areViewChannelsSame(a, b) : a === b
    }
    function playable(channel) {
        var type = channel.device.connectionType
        return type === ConnectionType.IP || type === ConnectionType.MAC
    }
    // The manager position a cell shows; -1 when none.
    function positionOf(cell) {
        var position = startedCells.indexOf(cell)
        return position < ready ? position : -1
    }
    function unbindAll() {
        for (var position = 0; position < manager.getChannelsCount(); ++position) {
            if (videoType === 0)
                manager.setVideoOutput(position, null)
            else
                manager.setVideoOutput2(position, null)
        }
        for (var i = 0; i < repeater.count; ++i) {
            var cell = repeater.itemAt(i)
            if (cell) {
                cell.errorCode = 0
                cell.cleanPicture()
            }
        }
    }
    function stop() {
        if (!manager || started.length === 0)
            return
        unbindAll()
        manager.clean()
        started = []
        startedCells = []
        ready = 0
    }
    // Brings the manager in line with the wanted channels: channels added at the end join the
    // running ones; any other change stops every preview and starts the new set.
    function sync() {
        if (!manager)
            return
        var wanted = []
        var wantedCells = []
        for (var c = 0; active && c < channels.length; ++c) {
            if (playable(channels[c])) {
                wanted.push(channels[c])
                wantedCells.push(c)
            }
        }
        var kept = 0
        while (kept < started.length && kept < wanted.length && startedCells[kept] === wantedCells[kept]
               && sameChannel(started[kept], wanted[kept]))
            ++kept
        if (kept === started.length && kept === wanted.length)
            return
        if (wanted.length === 0) {
            stop()
            return
        }
        if (kept === started.length && kept > 0) {
            for (var i = kept; i < wanted.length; ++i)
                manager.appendCamera(wanted[i])
        } else {
            unbindAll()
            ready = 0
            manager.qmlInit(wanted)
        }
        started = wanted
        startedCells = wantedCells
    }
    function play(position) {
        ready = Math.min(started.length, manager.getChannelsCount())
        var cell = repeater.itemAt(startedCells[position])
        if (!cell || position >= ready || !cell.videoStreamView)
            return
        if (videoType === 0)
            manager.setVideoOutput(position, cell.videoStreamView)
        else
            manager.setVideoOutput2(position, cell.videoStreamView)
        manager.playLive(position, false) // sub stream: the cells are small
    }

    // Clicks in quick succession settle into one change of the manager.
    onChannelsChanged: syncTimer.restart()
    onActiveChanged: {
        if (active) {
            syncTimer.restart()
        } else {
            syncTimer.stop()
            stop()
        }
    }
    Component.onDestruction: stop()
    Timer {
        id: syncTimer
        interval: 250
        onTriggered: preview.sync()
    }
    Connections {
        target: preview.manager
        function onInitFinished() {
            for (var i = 0; i < preview.started.length; ++i)
                preview.play(i)
        }
        function onCameraAppended(position) { preview.play(position) }
        function onMessage(channel, messageID) {
            var cell = channel < preview.startedCells.length ? repeater.itemAt(preview.startedCells[channel]) : null
            if (cell)
                cell.errorCode = messageID
        }
    }

    Grid {
        id: grid
        anchors.fill: parent
        columns: preview.side
        Repeater {
            id: repeater
            model: preview.cells
            VideoSplitterItem {
                objectName: "previewCell" + index
                // A preview only shows: no choosing, enlarging or dragging to a video window.
                enabled: false
                manager: preview.manager
                itemIndex: preview.positionOf(index)
                videoType: preview.videoType
                width: grid.width / preview.side
                height: grid.height / preview.side
                borderWidth: 1
                showSelection: false
                color: Style.colors.darkGrayDarkTheme
                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 3
                    elide: Text.ElideRight
                    color: Style.colors.white
                    style: Text.Outline
                    styleColor: "black"
                    font.pixelSize: Style.tinyFontPixelSize
                    text: index < preview.channels.length ? preview.channels[index].name : ""
                }
            }
        }
    }
}
