import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml.Models 2.15
import "../style"

// Right-click menu of a tree row: put the device or view on a video window, or make it the
// window's content. Windows 1 to min(4, windows + 1); the last may be a new window.
ZentravoContextMenu {
    id: contextMenu
    objectName: "treeViewContextMenu"
    enum TreeViewAction { AddOnScreen, SetOnScreen }
    property var index: null
    property int windowCount: 0
    property int maxWindows: 4
    readonly property int entryCount: Math.min(maxWindows, windowCount + 1)

    signal menuClicked(var index, int action, int windowNumber)

    function showMenu(itemIndex, count) {
        index = itemIndex
        windowCount = count
        popup()
    }

    Menu {
        id: addMenu
        objectName: "addToMonitorMenu"
        title: qsTrId("gui.elements.monitor.add_to_monitor")
        delegate: ZentravoContextMenuItem {}
        background: Rectangle { color: Style.colors.white; radius: 5; border.width: 1; border.color: Style.lineColor }
        Instantiator {
            model: contextMenu.entryCount
            delegate: ZentravoContextMenuItem {
                objectName: "addToMonitor_" + (index + 1)
                text: qsTrId("gui.elements.monitor") + " " + (index + 1)
                onTriggered: contextMenu.menuClicked(contextMenu.index, 0, index)
            }
            onObjectAdded: addMenu.insertItem(index, object)
            onObjectRemoved: addMenu.removeItem(object)
        }
    }
    MenuSeparator {}
    Menu {
        id: setMenu
        objectName: "playOnMonitorMenu"
        title: qsTrId("gui.elements.monitor.play_on_monitor")
        delegate: ZentravoContextMenuItem {}
        background: Rectangle { color: Style.colors.white; radius: 5; border.width: 1; border.color: Style.lineColor }
        Instantiator {
            model: contextMenu.entryCount
            delegate: ZentravoContextMenuItem {
                objectName: "playOnMonitor_" + (index + 1)
                text: qsTrId("gui.elements.monitor") + " " + (index + 1)
                onTriggered: contextMenu.menuClicked(contextMenu.index, 1, index)
            }
            onObjectAdded: setMenu.insertItem(index, object)
            onObjectRemoved: setMenu.removeItem(object)
        }
    }
}
