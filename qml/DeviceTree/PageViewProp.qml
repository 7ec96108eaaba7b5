import QtQuick 2.15
import DeviceTree 1.0
import "../"
import "../style"

// The view builder: cameras, recorder channels and channels of other views, up to 64. The
// layout grows through the video page's limits (4, 9, 16, 36, 64) as channels are chosen.
WizardPage {
    id: page
    objectName: "pageViewProp"
    title: qsTrId("devices.create_view")

    readonly property var limits: typeof approot !== "undefined" ? approot.videoPageChannelLimits.map(function(entry) { return entry.limit })
                                                                 : [4, 9, 16, 36, 64]
    readonly property int maxChannels: limits[limits.length - 1]
    property int currentMax: limits[0]
    property int count: 0
    property var chosen: []         // the view channels, by position
    property var chosenIndexes: []  // the row of each, by position
    readonly property var model: typeof deviceTreeViewModel !== "undefined" ? deviceTreeViewModel : null

    // A refused change of the tree (a recorder reporting more channels than any device has) is told here.
    Connections {
        target: page.model
        ignoreUnknownSignals: true
        function onChangeRefused(message) { wizard.showNotice(message) }
    }

    function show(args) {
        if (args && args.restore) {
            // Back from the name page: the preview shows the choice again.
            showChosen()
            return
        }
        init()
    }
    function init() {
        cleanup()
        count = 0
        chosen = []
        chosenIndexes = []
        currentMax = limits[0]
        // A placeholder under every recorder gives it an expander until its channels are read.
        var recorders = []
        model.qmlForEach(function(index) {
            var device = model.itemAsDevice(index)
            if (device.isValid() && device.deviceType !== DeviceType.IPC)
                recorders.push(index)
            return true
        })
        for (var i = 0; i < recorders.length; ++i)
            model.appendItem(deviceTreeManager.createItem(), recorders[i])
        tree.forEachIndex(tree.rootIndex, function(index) { tree.collapse(index) })
        applyEnablingRule()
        preview.init_view(currentMax)
    }
    function cleanup() {
        if (!model)
            return
        var devices = []
        model.qmlForEach(function(index) {
            if (!index.valid)
                return true
            var item = model.item(index)
            if (item.checked)
                model.setChecked(index, false)
            if (!item.enabled)
                model.setEnabled(index, true)
            if (item.type === ItemType.Device)
                devices.push(index)
            return true
        })
        for (var i = devices.length - 1; i >= 0; --i)
            model.clearChildren(devices[i])
    }

    function isCheckable(index) {
        var item = model.item(index)
        if (item.type === ItemType.Device)
            return model.itemAsDevice(index).deviceType === DeviceType.IPC
        return item.type === ItemType.DeviceChannel || item.type === ItemType.ViewChannel || item.type === ItemType.ViewChannelExt
    }
    function isRecorder(index) {
        var device = model.itemAsDevice(index)
        return device.isValid() && device.deviceType !== DeviceType.IPC
    }
    // The view channel a row stands for; null when it has none.
    function viewChannelOf(index) {
        var item = model.item(index)
        var channel
        if (item.type === ItemType.Device) {
            channel = deviceTreeManager.createViewChannel()
            channel.name = tree.getItemText(index)
            channel.channelID = 0
            channel.device = model.itemAsDevice(index)
            return channel
        }
        if (item.type === ItemType.DeviceChannel) {
            var source = model.itemAsDeviceChannel(index)
            channel = deviceTreeManager.createViewChannel()
            channel.name = source.name
            channel.channelID = source.channelID
            var owner = model.itemAsDevice(model.parent(index))
            if (owner.isValid())
                channel.device = owner
            return channel
        }
        if (item.type === ItemType.ViewChannel || item.type === ItemType.ViewChannelExt)
            return model.itemAsViewChannel(index)
        return null
    }
    function positionOf(index) {
        var key = String(index)
        for (var i = 0; i < chosenIndexes.length; ++i) {
            if (String(chosenIndexes[i]) === key)
                return i
        }
        return -1
    }
    function add(index) {
        if (count >= maxChannels)
            return
        var channel = viewChannelOf(index)
        if (!channel)
            return
        channel.position = count
        var nextChosen = chosen.slice()
        var nextIndexes = chosenIndexes.slice()
        nextChosen.push(channel)
        nextIndexes.push(index)
        chosen = nextChosen
        chosenIndexes = nextIndexes
        model.setChecked(index, true)
        count = count + 1
        var widened = false
        while (count > currentMax && limits.indexOf(currentMax) < limits.length - 1) {
            currentMax = limits[limits.indexOf(currentMax) + 1]
            widened = true
        }
        // The preview grows to the next layout with every channel so far, or takes the new one.
        if (widened)
            showChosen()
        else
            preview.appendChannel(channel)
    }
    // The preview laid out for the present maximum with the chosen channels, each started in its
    // place; the player lets them go when the page does.
    function showChosen() {
        preview.init_view(currentMax)
        for (var i = 0; i < chosen.length; ++i)
            preview.appendChannel(chosen[i])
    }
    function remove(index) {
        var at = positionOf(index)
        if (at < 0)
            return
        var nextChosen = chosen.slice()
        var nextIndexes = chosenIndexes.slice()
        nextChosen.splice(at, 1)
        nextIndexes.splice(at, 1)
        for (var i = 0; i < nextChosen.length; ++i)
            nextChosen[i].position = i
        chosen = nextChosen
        chosenIndexes = nextIndexes
        model.setChecked(index, false)
        count = count - 1
        preview.removeChannel(at)
    }
    function clear() {
        for (var i = 0; i < chosenIndexes.length; ++i)
            model.setChecked(chosenIndexes[i], false)
        chosen = []
        chosenIndexes = []
        count = 0
        currentMax = limits[0]
        applyEnablingRule()
        preview.init_view(currentMax)
    }
    // Below the maximum a row is enabled unless it stands for a channel chosen on another row;
    // at the maximum only the chosen rows stay enabled.
    function applyEnablingRule() {
        if (!model)
            return
        model.qmlForEach(function(index) {
            if (!index.valid || !isCheckable(index))
                return true
            var item = model.item(index)
            var enable
            if (count >= maxChannels) {
                enable = item.checked
            } else {
                var channel = viewChannelOf(index)
                enable = channel !== null
                var own = positionOf(index)
                for (var i = 0; enable && i < chosen.length; ++i) {
                    if (i !== own && deviceTreeManager.areViewChannelsSame(chosen[i], channel))
                        enable = false
                }
            }
            if (item.enabled !== enable)
                model.setEnabled(index, enable)
            return true
        })
    }
    function rowClicked(index) {
        if (isRecorder(index)) {
            var first = model.index(0, 0, index)
            if (first.valid && model.item(first).type === ItemType.Unknown) {
                model.clearChildren(index)
                mainController.waitCursor(true)
                model.updateDeviceChannels(index)
                mainController.waitCursor(false)
                tree.expand(index)
                applyEnablingRule()
            }
            return
        }
        if (!isCheckable(index) || !model.item(index).enabled)
            return
        if (model.item(index).checked)
            remove(index)
        else
            add(index)
    }
    function next() {
        if (count < 1)
            return
        var view = deviceTreeManager.createView()
        view.viewType = currentMax
        wizard.item = view
        wizard.itemData = chosen
        wizard.showPage("PageItemProp", { kind: "view" })
    }

    onCountChanged: applyEnablingRule()
    Connections {
        target: page.model
        // Channels read in the background arrive as new rows.
        function onRowsInserted() { if (page.visible) Qt.callLater(page.applyEnablingRule) }
    }

    Row {
        anchors.fill: parent
        spacing: Style.margins
        Column {
            width: parent.width * 0.5
            height: parent.height
            spacing: Style.smallMargins
            ZentravoText {
                objectName: "selectedCount"
                text: qsTrId("devices.create_view.selected_cameras_w_colon") + " " + page.count + "/" + page.maxChannels
            }
            DeviceTreeView {
                id: tree
                objectName: "viewBuilderTree"
                width: parent.width
                height: parent.height - y
                model: page.model
                checkableItems: true
                checkmarkVerifier: function(index) { return page.isCheckable(index) }
                onItemClicked: page.rowClicked(index)
            }
        }
        // The layout of the new view with the live pictures of the channels chosen so far.
        LiveVideoPlayer {
            id: preview
            objectName: "viewPreview"
            readonly property int side: Math.round(Math.sqrt(page.currentMax))
            width: parent.width * 0.5 - Style.margins
            height: width * 9 / 16
        }
    }
    leftButtons: [
        ZentravoButton {
            objectName: "prevButton"
            text: qsTrId("common.buttons.wizard_prev")
            onClicked: {
                page.cleanup()
                wizard.showPage("PageAdd")
            }
        },
        ZentravoButton {
            objectName: "clearButton"
            text: qsTrId("common.buttons.clear")
            enabled: page.count > 0
            onClicked: page.clear()
        }
    ]
    buttons: ZentravoButton {
        objectName: "nextButton"
        text: qsTrId("common.buttons.wizard_next")
        enabled: page.count > 0
        onClicked: page.next()
    }
}
