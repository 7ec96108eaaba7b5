import QtQuick 2.15

// The small live player of the view builder: the channels chosen so far, on the main window's camera
// manager, in a square grid without a selection frame.
Item {
    id: player
    objectName: "liveVideoPlayer"

    readonly property var manager: typeof ffmpegCameraManagerWindowsList !== "undefined"
                                   ? ffmpegCameraManagerWindowsList.getMainManager() : null
    property int channels: 1 // positions per side
    property bool withChannels: false // whether init_view was given a channel list
    property bool started: false
    property bool waitingForInit: false
    property int appending: 0 // cameras asked for and not made yet
    property var pending: [] // channels given while the grid is still being made
    readonly property var splitter: loader.item

    function loadSplitter() {
        if (splitter)
            splitter.clearAllVideoOutputs()
        loader.active = false
        if (!manager)
            return
        loader.setSource("VideoSplitter.qml", {
            manager: manager,
            channels: channels,
            startIndex: 0,
            videoType: mainConfig.acceleration ? 0 : 1,
            liveMode: true,
            snapshotMode: false,
            isMainView: false,
            showSelection: false
        })
        loader.active = true
    }
    // A splitter with `count` positions per side.
    function init(count) {
        channels = Math.max(1, count)
        loadSplitter()
    }
    // A grid for `count` places, filled with the view channels when given.
    function init_view(count, viewChannels) {
        if (!manager)
            return
        // The main window's page plays on the same manager: it is let go before the player takes it.
        if (typeof approot !== "undefined" && approot.disconnectItem)
            approot.disconnectItem(0)
        channels = Math.max(1, Math.floor(Math.sqrt(count)))
        withChannels = viewChannels !== undefined && viewChannels !== null
        started = true
        appending = 0
        pending = []
        waitingForInit = true
        if (splitter)
            splitter.clearAllVideoOutputs()
        loader.active = false
        // The cameras are made on the manager's worker; the grid follows once they exist.
        manager.qmlInit(withChannels ? viewChannels : [])
    }
    function appendChannel(channel) {
        if (!manager)
            return
        // The cameras of init_view come first: a channel given meanwhile waits for them.
        if (waitingForInit) {
            pending = pending.concat([channel])
            return
        }
        if (splitter)
            splitter.clearAllVideoOutputs()
        appending = appending + 1
        manager.appendCamera(channel)
    }
    function removeChannel(pos) {
        if (!manager)
            return
        if (splitter)
            splitter.clearAllVideoOutputs()
        manager.removeCamera(pos)
        loadSplitter()
    }
    function stop() {
        if (!started || !manager)
            return
        started = false
        waitingForInit = false
        pending = []
        appending = 0
        if (splitter)
            splitter.clearAllVideoOutputs()
        loader.active = false
        if (!withChannels)
            manager.clean()
        else
            for (var i = 0; i < manager.getChannelsCount(); ++i)
                manager.stopLive(i)
    }

    onVisibleChanged: if (!visible) stop()
    Component.onDestruction: stop()

    Connections {
        target: player.manager
        function onInitFinished() {
            if (!player.waitingForInit)
                return
            player.waitingForInit = false
            var waiting = player.pending
            player.pending = []
            if (waiting.length === 0)
                player.loadSplitter()
            for (var i = 0; i < waiting.length; ++i)
                player.appendChannel(waiting[i])
        }
        function onCameraAppended(position) {
            if (player.appending <= 0)
                return
            player.appending = player.appending - 1
            if (player.appending === 0)
                player.loadSplitter()
        }
        // A preview has no sound.
        function onCurrentChannelChanged() {
            if (player.started && player.splitter)
                player.splitter.switchSound(false)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    Loader {
        id: loader
        objectName: "liveVideoPlayerSplitter"
        anchors.fill: parent
        active: false
    }
}
