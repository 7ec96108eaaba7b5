import QtQuick 2.15
import QtQuick.Controls 2.15 as C2
import QtQuick.Controls 1.4 as C1
import QtQml.Models 2.15
import DeviceTree 1.0
import "../style"

// The tree of folders, devices, views and channels over one of the tree proxies. The view changes
// the tree only by drag and drop; everything else goes out through its signals.
ZentravoTreeView {
    id: view

    property bool deviceSearch: false
    property bool showButtonAddDevice: false
    property bool showButtonProperties: false
    property bool showStateIcons: false
    property bool dimDisabledItems: true
    property bool altHighlight: false
    property bool checkableItems: false
    property bool checkmarksOnRight: false
    property var checkmarkVerifier: null
    property bool dragEnabled: false
    property bool dropEnabled: false
    property var dragVerifier: null
    property Item draggableItem: null
    property string imagesPath: "qrc:/res/images/DeviceTree"
    property string accessibleName: ""
    property bool busy: false

    // Bumped on every change of the model, so that rows re-read their item.
    property int revision: 0
    // Key navigation makes the mouse pause, so a row under a resting cursor does not steal the
    // current row back.
    property bool mouseIgnored: false
    readonly property bool dragging: draggableItem !== null && draggableItem.active && draggableItem.source === view
    readonly property real dropIndicatorSize: 2
    readonly property real rowHeight: Style.buttonSize.height + dropIndicatorSize + 2

    signal rightItemClicked(var index)
    signal itemClicked(var index)
    signal itemRemove(var index)
    signal itemProperties(var index)
    signal addDevice(var index)
    signal dragableStartMoving(var index)

    selection: ItemSelectionModel { model: view.model }
    // Its rows are list items: to assistive technology the view is their list.
    Accessible.role: Accessible.List
    Accessible.name: accessibleName
    focus: true
    indentation: 0

    // The view's own rows hand out persistent indexes, which the tree models do not take: each
    // becomes a plain index of the model first.
    function plainIndex(index) {
        if (!index || !index.valid || !model || index.model !== model)
            return null
        return model.index(index.row, index.column, index.parent)
    }
    function rowIndex(row) {
        return plainIndex(__model.mapRowToModelIndex(row))
    }

    // What a row shows.
    function itemOf(index) {
        return model ? model.item(index) : null
    }
    function getItemText(index) {
        if (!model)
            return ""
        var item = model.item(index)
        if (item.type === ItemType.Device) {
            var device = model.itemAsDevice(index)
            if (device.name !== "")
                return device.name
            return device.connectionType === ConnectionType.PID ? device.zentravoID : device.address
        }
        return item.name
    }
    function getItemAuxText(index) {
        if (!model || !deviceSearch)
            return ""
        var device = model.itemAsDevice(index)
        if (device.isValid() && device.name === "" && device.connectionType === ConnectionType.MAC)
            return device.address
        return ""
    }
    function iconName(index) {
        var item = model.item(index)
        switch (item.type) {
        case ItemType.Folder: return "icon_folder"
        case ItemType.Device:
            var type = model.itemAsDevice(index).deviceType
            return type === DeviceType.IPC ? "icon_camera" : (type === DeviceType.DVR ? "icon_recorder" : "icon_unknown_device")
        case ItemType.View: return "icon_view"
        case ItemType.DeviceChannel:
        case ItemType.ViewChannel:
        case ItemType.ViewChannelExt: return "icon_camera"
        default: return ""
        }
    }
    function iconSource(index, highlighted) {
        var name = iconName(index)
        return name === "" ? "" : imagesPath + "/" + name + (highlighted ? "_white" : "") + ".png"
    }

    // Visible rows: the position of an index among them, counting every expanded subtree.
    function getRow(index) {
        index = plainIndex(index)
        if (!model || !index)
            return -1
        var chain = []
        for (var walk = index; walk.valid; walk = model.parent(walk))
            chain.unshift(walk)
        var row = 0
        var parentIndex = rootIndex
        for (var level = 0; level < chain.length; ++level) {
            var target = chain[level]
            for (var r = 0; r < target.row; ++r)
                row += 1 + visibleBelow(model.index(r, 0, parentIndex))
            if (level < chain.length - 1) {
                if (!isExpanded(target))
                    return -1
                row += 1
            }
            parentIndex = target
        }
        return row
    }
    function visibleBelow(index) {
        if (!isExpanded(index))
            return 0
        var count = 0
        var rows = model.rowCount(index)
        for (var r = 0; r < rows; ++r)
            count += 1 + visibleBelow(model.index(r, 0, index))
        return count
    }
    function setCurrent(index) {
        __currentRow = index && index.valid ? getRow(index) : -1
    }
    function forItemAndAncestors(index, func) {
        for (var walk = index; walk && walk.valid; walk = model.parent(walk))
            func(walk)
    }
    function showItem(index) {
        index = plainIndex(index)
        if (!model || !index)
            return
        forItemAndAncestors(model.parent(index), function(ancestor) { expand(ancestor) })
        var row = getRow(index)
        if (row >= 0) {
            __listView.positionViewAtIndex(row, ListView.Contain)
            __currentRow = row
        }
    }
    function forEachIndex(parentIndex, func) {
        var rows = model.rowCount(parentIndex)
        for (var r = 0; r < rows; ++r) {
            var child = model.index(r, 0, parentIndex)
            func(child)
            forEachIndex(child, func)
        }
    }
    function saveExpandedState(startIndex) {
        if (!model)
            return
        forEachIndex(startIndex || rootIndex, function(index) { model.setExpanded(index, isExpanded(index)) })
    }
    function restoreExpandedState(startIndex) {
        if (!model)
            return
        forEachIndex(startIndex || rootIndex, function(index) {
            if (model.item(index).expanded)
                expand(index)
        })
    }
    function updateIndentation() {
        var indent = 0
        if (model) {
            var rows = model.rowCount(rootIndex)
            for (var r = 0; r < rows && indent === 0; ++r) {
                if (model.rowCount(model.index(r, 0, rootIndex)) > 0)
                    indent = 16
            }
        }
        indentation = indent
        revision++
    }
    function toggle(index) {
        if (isExpanded(index)) {
            collapse(index)
        } else {
            expand(index)
            // Only the main tree's rows are cloud folders: an index of another model never goes there.
            if (typeof deviceTreeModel !== "undefined" && model === deviceTreeModel
                    && typeof cirrodesk !== "undefined" && cirrodesk.initCloudFolder)
                cirrodesk.initCloudFolder(index)
        }
    }
    function pauseMouse() {
        mouseIgnored = true
        mousePause.restart()
    }

    // Moves keeping the expansion and the scroll position, and shows the moved item.
    function moveKeeping(operation) {
        saveExpandedState()
        var contentY = __listView.contentY
        var moved = operation()
        restoreExpandedState()
        __listView.contentY = contentY
        if (moved && moved.valid)
            showItem(moved)
        return moved
    }
    function moveItem(sourceIndex, targetIndex) {
        return moveKeeping(function() { return model.moveItem(sourceIndex, targetIndex, true, false) })
    }
    function sameIndex(a, b) {
        return !!a && !!b && a.valid && b.valid && a.model === b.model && a.row === b.row
               && a.internalId === b.internalId
    }
    function dropGoesInto(targetIndex) {
        if (!draggableItem)
            return false
        if (!targetIndex || !targetIndex.valid)
            return true
        return model.item(targetIndex).type === ItemType.Folder && !draggableItem.expandedByTimer
    }
    function moveDroppedItem() {
        var target = plainIndex(draggableItem.targetIndex)
        var into = dropGoesInto(target)
        var before = draggableItem.inTopHalfOfTarget
        var source = plainIndex(draggableItem.sourceIndex)
        if (!source)
            return null
        return moveKeeping(function() { return model.moveItem(source, target ? target : rootIndex, into, !into && before) })
    }
    function moveDroppedDeviceFromOtherModel() {
        var sourceView = draggableItem.source
        var sourceIndex = sourceView.plainIndex(draggableItem.sourceIndex)
        if (!sourceIndex)
            return null
        var device = sourceView.model.itemAsDevice(sourceIndex)
        if (!device.isValid())
            return null
        var target = plainIndex(draggableItem.targetIndex)
        var into = dropGoesInto(target)
        var inserted = model.insertDevice(device, target ? target : rootIndex, into, !into && draggableItem.inTopHalfOfTarget)
        if (inserted && inserted.valid) {
            sourceView.model.removeItem(sourceView.plainIndex(draggableItem.sourceIndex))
            showItem(inserted)
        }
        return inserted
    }
    // The row under a point of this view; below the last row, the last row.
    function targetAt(x, y) {
        // Every row has the same height, so the row follows from the distance to the first one.
        var local = mapToItem(__listView, x, y)
        var offset = local.y + __listView.contentY - __listView.originY
        if (__listView.count === 0 || offset < 0)
            return null
        var row = Math.floor(offset / rowHeight)
        if (row >= __listView.count)
            return { index: rowIndex(__listView.count - 1), inTopHalf: false }
        return { index: rowIndex(row), inTopHalf: (offset - row * rowHeight) < rowHeight / 2 }
    }

    onModelChanged: updateIndentation()
    Component.onCompleted: updateIndentation()
    Connections {
        target: view.model
        ignoreUnknownSignals: true
        // Rows re-read their items once the model's change is complete, never inside it.
        function onDataChanged() { Qt.callLater(view.updateIndentation) }
        function onRowsInserted() { Qt.callLater(view.updateIndentation) }
        function onRowsRemoved() { Qt.callLater(view.updateIndentation) }
        function onRowsMoved() { Qt.callLater(view.updateIndentation) }
        function onLayoutChanged() { Qt.callLater(view.updateIndentation) }
        function onModelReset() { Qt.callLater(view.updateIndentation) }
    }
    Connections {
        target: view.draggableItem
        function onDragging(globalX, globalY) {
            if (!view.dropEnabled || !view.visible)
                return
            var local = view.mapFromGlobal(globalX, globalY)
            if (local.x < 0 || local.y < 0 || local.x >= view.width || local.y >= view.height) {
                view.draggableItem.clearTarget(view)
                return
            }
            var target = view.targetAt(local.x, local.y)
            view.draggableItem.setTarget(view, target ? target.index : null, target ? target.inTopHalf : false)
        }
        function onTimerTriggered() {
            var target = view.plainIndex(view.draggableItem.targetIndex)
            if (view.draggableItem.targetView === view && target && target.valid)
                view.expand(target)
        }
        function onDropped() {
            if (view.draggableItem.targetView !== view || !view.dropEnabled)
                return
            if (view.draggableItem.source === view)
                view.moveDroppedItem()
            else
                view.moveDroppedDeviceFromOtherModel()
        }
    }
    Timer {
        id: mousePause
        interval: 500
        onTriggered: view.mouseIgnored = false
    }

    Keys.onPressed: {
        var index = plainIndex(currentIndex)
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            pauseMouse()
            if (index && index.valid) {
                toggle(index)
                itemClicked(index)
            }
            event.accepted = true
            break
        case Qt.Key_Delete:
            if (index && index.valid)
                itemRemove(index)
            event.accepted = true
            break
        case Qt.Key_Escape:
            if (draggableItem && draggableItem.active) {
                draggableItem.cancel()
                event.accepted = true
            }
            break
        case Qt.Key_Up:
            pauseMouse()
            if (__currentRow > 0)
                __currentRow = __currentRow - 1
            __listView.positionViewAtIndex(__currentRow, ListView.Contain)
            event.accepted = true
            break
        case Qt.Key_Down:
            pauseMouse()
            if (__currentRow < 0)
                __currentRow = __listView.count > 0 ? 0 : -1
            else if (__currentRow < __listView.count - 1)
                __currentRow = __currentRow + 1
            if (__currentRow >= 0)
                __listView.positionViewAtIndex(__currentRow, ListView.Contain)
            event.accepted = true
            break
        }
    }
    onActiveFocusChanged: if (!activeFocus && !dragging) __currentRow = -1

    C1.TableViewColumn { role: "display" }

    rowDelegate: Item { height: view.rowHeight }

    itemDelegate: Item {
        id: cell
        // The row's index is taken afresh from the view's rows at each use: a delegate may outlive
        // the row it showed, and an index kept from before a change of the model is stale.
        readonly property var index: styleData.index
        function plain() {
            return styleData.row >= 0 && styleData.row < view.__listView.count ? view.rowIndex(styleData.row) : null
        }
        readonly property int revision: view.revision
        readonly property var item: revision >= 0 && view.model && styleData.row >= 0 && plain() ? view.model.item(plain()) : null
        readonly property var device: item && item.type === ItemType.Device ? view.model.itemAsDevice(plain()) : null
        readonly property bool rowHighlighted: item !== null && (view.altHighlight ? item.altHighlighted : item.highlighted)
        readonly property bool isCurrent: styleData.row === view.__currentRow && !view.dragging
        readonly property bool itemEnabled: item === null || item.enabled
        readonly property bool showCheckmark: view.checkableItems && item !== null
                                              && (view.checkmarkVerifier === null || view.checkmarkVerifier(plain()))
        readonly property bool isTarget: view.draggableItem !== null && view.draggableItem.active
                                         && view.draggableItem.targetView === view
                                         && view.sameIndex(view.draggableItem.targetIndex, plain())
        readonly property string text: revision >= 0 && item ? view.getItemText(plain()) : ""
        readonly property string auxText: revision >= 0 && item ? view.getItemAuxText(plain()) : ""

        objectName: "treeRow_" + text
        height: view.rowHeight
        opacity: view.dimDisabledItems && !itemEnabled ? 0.5 : 1.0
        Accessible.role: Accessible.ListItem
        Accessible.name: text
        // A screen reader's press does what a click on the row does.
        Accessible.onPressAction: cell.activate()
        function activate() {
            view.__currentRow = styleData.row
            view.toggle(cell.plain())
            view.itemClicked(cell.plain())
        }

        Rectangle {
            x: -Style.tinyMargins
            width: parent.width + Style.tinyMargins
            y: 1
            height: parent.height - 2
            color: cell.rowHighlighted ? Style.devicetreeColor : (cell.isCurrent ? Style.colors.lightGray : Style.colors.transparent)
        }
        Rectangle {
            // Drop bars: at the left end into a folder, at the top before, at the bottom after.
            visible: cell.isTarget
            readonly property bool into: cell.isTarget && view.dropGoesInto(cell.plain())
            x: 0
            width: into ? 4 : cell.width
            y: into ? 0 : (view.draggableItem && view.draggableItem.inTopHalfOfTarget ? 0 : cell.height - height)
            height: into ? cell.height : view.dropIndicatorSize
            color: Style.focusColor
        }
        ZentravoCheckMark {
            id: leftCheck
            visible: cell.showCheckmark && !view.checkmarksOnRight
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            checked: cell.item !== null && cell.item.checked
            Accessible.name: cell.text
            onToggleRequested: cell.activate()
        }
        Image {
            id: icon
            anchors.left: leftCheck.visible ? leftCheck.right : parent.left
            anchors.leftMargin: leftCheck.visible ? Style.tinyMargins : 0
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            source: cell.item ? view.iconSource(cell.plain(), cell.rowHighlighted) : ""
            visible: source !== ""
        }
        Column {
            anchors.left: icon.right
            anchors.leftMargin: Style.tinyMargins
            anchors.right: trailing.left
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: cell.text
                elide: Text.ElideRight
                font.pixelSize: Style.fontPixelSize
                color: cell.rowHighlighted ? Style.colors.white : Style.textColor
            }
            Text {
                width: parent.width
                visible: cell.auxText !== ""
                text: cell.auxText
                elide: Text.ElideRight
                font.pixelSize: Style.tinyFontPixelSize
                color: cell.rowHighlighted ? Style.colors.white : Style.colors.gray
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: view.verticalScrollBarVisible ? Style.scrollBarSize + Style.tinyMargins : Style.tinyMargins
            anchors.verticalCenter: parent.verticalCenter
            spacing: Style.tinyMargins
            Image {
                visible: view.showStateIcons && cell.device !== null
                width: 20; height: 20
                source: cell.device && cell.device.connValid ? "qrc:/res/images/Network-Enable2.png" : "qrc:/res/images/Network-Disable2.png"
            }
            Image {
                visible: view.showStateIcons && cell.device !== null
                width: 20; height: 20
                source: cell.device && cell.device.loginValid ? "qrc:/res/images/Profile_Enable.png" : "qrc:/res/images/Profile_Disable.png"
            }
            ZentravoToolButton {
                objectName: "addDeviceButton"
                height: 24
                visible: view.showButtonAddDevice && cell.isCurrent
                opacity: visible ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                enabled: cell.itemEnabled
                imageSource: "qrc:/res/images/add_device_white.png"
                Accessible.name: qsTrId("devices.add_device")
                onClicked: view.addDevice(cell.plain())
            }
            ZentravoImageButton {
                objectName: "editButton"
                visible: view.showButtonProperties && cell.isCurrent
                         && (!view.deviceSearch || (cell.device !== null && cell.device.isZentravoDevice))
                opacity: visible ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                enabled: cell.itemEnabled
                imageSource: cell.rowHighlighted ? "qrc:/res/images/edit_white.png" : "qrc:/res/images/edit.png"
                tooltipText: qsTrId("common.buttons.edit")
                Accessible.name: qsTrId("common.buttons.edit")
                onClicked: view.itemProperties(cell.plain())
            }
            ZentravoCheckMark {
                visible: cell.showCheckmark && view.checkmarksOnRight
                checked: cell.item !== null && cell.item.checked
                Accessible.name: cell.text
                onToggleRequested: cell.activate()
            }
        }
        // The row stays current while the cursor is over it, its buttons included.
        HoverHandler {
            onHoveredChanged: {
                if (view.mouseIgnored)
                    return
                if (hovered)
                    view.__currentRow = styleData.row
                else if (!view.dragging && view.__currentRow === styleData.row)
                    view.__currentRow = -1
            }
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            anchors.rightMargin: trailing.width + Style.tinyMargins
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: view.busy ? Qt.BusyCursor : Qt.ArrowCursor
            property point pressPoint
            property bool pressedOnRow: false

            onPositionChanged: {
                if (!view.mouseIgnored && !view.dragging)
                    view.__currentRow = styleData.row
                if (!pressed || !pressedOnRow || !view.dragEnabled || view.draggableItem === null)
                    return
                var global = mapToGlobal(mouse.x, mouse.y)
                if (!view.dragging) {
                    if (Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) < 8)
                        return
                    if (view.dragVerifier !== null && !view.dragVerifier(cell.plain()))
                        return
                    view.dragableStartMoving(cell.plain())
                    view.draggableItem.start(view, cell.plain(), cell.text, cell.item)
                }
                view.draggableItem.moveTo(global.x, global.y)
            }
            onPressed: {
                view.forceActiveFocus()
                pressPoint = Qt.point(mouse.x, mouse.y)
                pressedOnRow = mouse.button === Qt.LeftButton
            }
            onReleased: {
                if (view.dragging) {
                    view.draggableItem.drop()
                    pressedOnRow = false
                }
            }
            onClicked: {
                if (!pressedOnRow && mouse.button === Qt.LeftButton)
                    return
                if (mouse.button === Qt.RightButton) {
                    view.rightItemClicked(cell.plain())
                    return
                }
                view.__currentRow = styleData.row
                view.toggle(cell.plain())
                view.itemClicked(cell.plain())
            }
        }
    }
}
