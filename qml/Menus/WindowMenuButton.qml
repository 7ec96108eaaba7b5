import QtQuick 2.15
import QtQuick.Controls 2.15
import "../style"

// The title bar's button of one extra video window: the left part opens it or brings it to the
// front, the right part offers to disable or enable it and to delete it.
Row {
    id: button
    objectName: "windowButton" + (windowItem ? windowItem.windowNumber : 0)

    enum WindowButtonAction { EnableWindow, DeleteWindow }

    property int windowID: -1
    property var windowItem: null
    readonly property bool windowEnabled: windowItem !== null && windowItem.windowEnabled
    readonly property int number: windowItem ? windowItem.windowNumber : 0

    signal leftClicked()
    signal rightClicked(int action)

    spacing: 0
    ZentravoTitleButton {
        objectName: "windowButtonOpen" + button.number
        Accessible.name: qsTrId("gui.elements.monitor") + " " + button.number
        imageSource: "qrc:/res/images/Windows/window_" + button.number + (button.windowEnabled ? "" : "_disabled") + ".png"
        hoveredImageSource: imageSource
        onClicked: button.leftClicked()
    }
    ZentravoTitleButton {
        id: menuButton
        objectName: "windowButtonMenu" + button.number
        implicitWidth: 14
        Accessible.name: qsTrId("gui.elements.monitor") + " " + button.number + " …"
        imageSource: "qrc:/res/images/context_menu_arrow.png"
        hoveredImageSource: "qrc:/res/images/context_menu_arrow_highlighted.png"
        // Opens under its button.
        onClicked: menu.popup(menuButton, 0, menuButton.height)
    }
    ZentravoContextMenu {
        id: menu
        objectName: "windowMenu" + button.number
        ZentravoContextMenuItemWithImage {
            objectName: "windowMenuToggle" + button.number
            text: button.windowEnabled ? qsTrId("common.buttons.disable") : qsTrId("common.buttons.enable")
            image: button.windowEnabled ? "qrc:/res/images/Windows/disable.png" : "qrc:/res/images/Windows/enable.png"
            onTriggered: button.rightClicked(WindowMenuButton.EnableWindow)
        }
        MenuSeparator {}
        ZentravoContextMenuItemWithImage {
            objectName: "windowMenuDelete" + button.number
            text: qsTrId("common.buttons.delete")
            image: "qrc:/res/images/Windows/delete.png"
            attention: true
            onTriggered: button.rightClicked(WindowMenuButton.DeleteWindow)
        }
    }
}
