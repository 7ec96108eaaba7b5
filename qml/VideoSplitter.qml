import QtQuick 2.15
import QtQuick.Layouts 1.15
import "./style"

// A square grid of one page of a camera manager's positions; one position can be enlarged.
Item {
    id: splitter

    property var manager: null
    property int channels: 0
    property int startIndex: 0
    property bool splitterMode: true
    property bool liveMode: true
    property bool snapshotMode: false
    property int videoType: 0
    property bool isMainView: true
    property bool showSelection: true
    property color itemColor: "black"
    property color itemBorderColor: "white"
    property color itemBorderColorSelected: Style.greenButtonColor
    property int itemBorderWidth: 2
    property int currentChannel: manager ? manager.currentChannel : -1
    property bool highQuality: typeof mainConfig !== "undefined" ? mainConfig.highQuality : false
    property string timelineDate: Qt.formatDate(new Date(), "dd.MM.yyyy")
    property int singleIndex: -1 // the enlarged position outside splitter mode
    readonly property alias cells: repeater

    function count() { return manager ? manager.getChannelsCount() : 0 }
    function onPage(i) { return i >= startIndex && i < startIndex + channels * channels && i < count() }
    function pagePositions() {
        var list = []
        for (var i = startIndex; i < startIndex + channels * channels && i < count(); ++i)
            list.push(i)
        return list
    }
    // The positions on screen: the page's, or the enlarged one alone.
    function shownPositions() { return splitterMode ? pagePositions() : (singleIndex >= 0 ? [singleIndex] : []) }
    function isArchive() { return !liveMode && !snapshotMode }

    function play(index, quality) {
        if (!splitterMode && manager.isDeviseDVR())
            quality = highQuality
        if (!isMainView)
            quality = false
        if (snapshotMode)
            manager.playScreenshot(index)
        else if (liveMode)
            manager.playLive(index, quality)
        else
            manager.continuePlayback(index)
    }
    function playAll(quality) {
        for (var i = 0; i < count(); ++i)
            play(i, quality)
    }
    function stopAllExceptOne(index) {
        for (var i = 0; i < count(); ++i) {
            if (i === index)
                continue
            manager.stopScreenshot(i)
            manager.stopLive(i)
            manager.pausePlayback(i)
        }
        if (index >= 0)
            manager.currentChannel = index
    }
    function pauseAllExceptOne(index) {
        for (var i = 0; i < count(); ++i) {
            if (i === index)
                continue
            if (snapshotMode)
                manager.stopScreenshot(i)
            else if (liveMode)
                manager.pauseLive(i, true)
            else
                manager.pausePlayback(i)
        }
        if (index >= 0)
            manager.currentChannel = index
    }
    function initPlayback(date, type) {
        var positions = shownPositions()
        for (var i = 0; i < positions.length; ++i)
            manager.initPlayback(positions[i], date, type)
        // A tile not on screen keeps no play open on the device (a recorder limits them).
        for (var j = 0; j < count(); ++j) {
            if (positions.indexOf(j) >= 0)
                manager.pausePlayback(j)
            else
                manager.stopPlayback(j)
        }
    }
    function setPostitionPlayback(minutes, forced) {
        manager.useCurrentMinutes = true
        manager.currentMinutes = minutes
        var positions = shownPositions()
        for (var i = 0; i < positions.length; ++i)
            manager.setPositionPlayback(positions[i], minutes, forced)
    }
    function initSnapshot(date) {
        manager.initScreenshot(currentChannel, date)
        for (var i = 0; i < count(); ++i)
            if (i !== currentChannel)
                manager.initScreenshot(i, date)
    }
    function setPostitionSnapshot(minutes) { manager.setPositionScreenshots(currentChannel, minutes, 0) }
    function slowDown() { manager.slowDownPlayback() }
    function fastUp() { manager.fastUpPlayback() }
    function pausePlayback() { for (var i = 0; i < count(); ++i) manager.pausePlayback(i) }
    function pauseSnapshot() { for (var i = 0; i < count(); ++i) manager.stopScreenshot(i) }
    function playSnapshot() { for (var i = 0; i < count(); ++i) manager.playScreenshot(i) }
    function switchSound(soundEnabled) {
        if (currentChannel !== -1)
            manager.switchSound(currentChannel, soundEnabled)
    }
    function enableSound(index, isEnabled) { manager.switchSound(index, isEnabled) }
    function setVideoOutput(index, object) {
        if (videoType === 0)
            manager.setVideoOutput(index, object)
        else
            manager.setVideoOutput2(index, object)
    }
    function clearAllVideoOutputs() {
        if (!manager)
            return
        for (var i = 0; i < count(); ++i)
            setVideoOutput(i, null)
    }
    function cleanAll() {
        for (var i = 0; i < repeater.count; ++i)
            if (repeater.itemAt(i))
                repeater.itemAt(i).cleanPicture()
    }
    function resumeArchive() {
        // Only a splitter that shows the archive goes back to it after an export.
        if (liveMode || snapshotMode)
            return
        var positions = shownPositions()
        for (var i = 0; i < positions.length; ++i)
            manager.resumeArchive(positions[i])
    }

    Connections {
        target: splitter.manager
        function onMessage(channel, messageID) {
            var cell = channel - splitter.startIndex
            if (cell < 0 || cell >= repeater.count || !splitter.onPage(channel))
                return
            console.log("<VideoSplitter> itemIndex: " + cell)
            repeater.itemAt(cell).errorCode = messageID
        }
        function onStopAllVideo() { splitter.stopAllExceptOne(-1) }
        // The end of an export of this window (the main one or an extra one).
        function onResumeArchivePlayback() { splitter.resumeArchive() }
    }

    Grid {
        id: grid
        anchors.fill: parent
        columns: Math.max(1, splitter.channels)
        rows: Math.max(1, splitter.channels)
        spacing: splitter.itemBorderWidth
        Repeater {
            id: repeater
            model: splitter.channels * splitter.channels
            VideoSplitterItem {
                id: cellItem
                objectName: "splitterCell" + index
                readonly property bool enlarged: !splitter.splitterMode && itemIndex === splitter.singleIndex
                manager: splitter.manager
                itemIndex: splitter.startIndex + index
                visible: splitter.splitterMode || enlarged
                width: enlarged ? grid.width
                                : (grid.width - (splitter.channels - 1) * grid.spacing) / Math.max(1, splitter.channels)
                height: enlarged ? grid.height
                                 : (grid.height - (splitter.channels - 1) * grid.spacing) / Math.max(1, splitter.channels)
                selected: itemIndex === splitter.currentChannel
                videoType: splitter.videoType
                color: splitter.itemColor
                borderWidth: splitter.itemBorderWidth
                borderColor: splitter.itemBorderColor
                borderColorSelected: splitter.itemBorderColorSelected
                showSelection: splitter.showSelection
                onClicked: splitter.manager.currentChannel = itemIndex
                onDoubleClicked: splitter.toggleSingle(itemIndex)
            }
        }
    }

    function toggleSingle(position) {
        if (count() <= 1)
            return
        pauseAllExceptOne(-1)
        var positions = pagePositions()
        if (splitterMode) {
            singleIndex = position
            manager.currentChannel = position
            splitterMode = false
            play(position, true)
            if (isArchive()) {
                for (var h = 0; h < positions.length; ++h)
                    if (positions[h] !== position)
                        manager.stopPlayback(positions[h])
            }
        } else {
            splitterMode = true
            for (var i = 0; i < positions.length; ++i) {
                // The tiles hidden meanwhile open again at the time shown, as the minute's sync does.
                if (isArchive() && positions[i] !== singleIndex)
                    manager.setPositionPlayback(positions[i], manager.currentMinutes, false)
                play(positions[i], false)
            }
        }
    }

    Component.onCompleted: {
        if (!manager)
            return
        if (count() === 1) {
            splitterMode = false
            singleIndex = 0
        }
        manager.currentChannel = startIndex
        stopAllExceptOne(-1)
        if (liveMode) {
            var positions = pagePositions()
            for (var i = 0; i < positions.length; ++i)
                play(positions[i], count() === 1)
        } else {
            manager.useCurrentMinutes = manager.currentMinutes !== 0
            initPlayback(Date.fromLocaleString(Qt.locale(), timelineDate, "dd.MM.yyyy"), 0)
        }
    }
}
