import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtGraphicalEffects 1.15
import Dialog 1.0
import Main 1.0
import DeviceTree 1.0
import "./style"
import "./DeviceTree"
import "./Menus"

ApplicationWindow {
    id: approot
    objectName: "approot"

    property alias popup: popup
    property alias wait: wait
    property alias pages: pages
    property alias settings: settings
    property alias mainColumn: mainColumn
    property alias secondaryColumn: secondaryColumn
    property alias settingsTree: secondaryColumn.settingsTree
    property alias deviceTree: mainColumn.deviceTree
    property alias searchTree: secondaryColumn.searchTree
    property alias editDefaultLogin: secondaryColumn.editDefaultLogin
    property alias editDefaultPassword: secondaryColumn.editDefaultPassword
    property alias draggable: draggable
    property alias treeContextMenu: treeContextMenu
    // The model and index of the item connected last from a tree, for a reconnect.
    property var rebootItem: null
    property var popups: []
    property int previousVisibility: Window.Windowed
    property bool isMinimized: false
    readonly property bool maximizedOrFull: visibility === Window.Maximized || visibility === Window.FullScreen
    readonly property var videoPageChannelLimits: [4, 9, 16, 36, 64].map(function(limit) {
        return { limit: limit, image: "qrc:/res/images/Quadrator4.png" }
    })
    readonly property string os: Qt.platform.os === "windows" ? "W" : (Qt.platform.os === "linux" ? "L" : (Qt.platform.os === "osx" ? "M" : ""))
    readonly property string renderTypeText: ["", "OGL", "OGL-ES", "OGL-S"][mainController.renderType] || ""
    readonly property int framelessFlags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint | Qt.WindowSystemMenuHint

    signal smartWizardActive()
    signal smartWizardUnactive()

    title: "Zentravo    " + mainController.version + "." + os + " " + renderTypeText
    flags: framelessFlags
    color: "transparent"
    width: StyleInternal.windowSize.width
    height: StyleInternal.windowSize.height
    minimumWidth: StyleInternal.windowMinimumSize.width
    minimumHeight: StyleInternal.windowMinimumSize.height

    function addPopup(item) {
        popups.push(item)
    }
    function removePopup(item) {
        var index = popups.indexOf(item)
        if (index >= 0)
            popups.splice(index, 1)
        if (popups.length > 0)
            popups[popups.length - 1].forceActiveFocus()
    }
    function toggleFullScreen() {
        if (visibility !== Window.FullScreen) {
            previousVisibility = visibility
            showFullScreen()
        } else if (previousVisibility === Window.Maximized) {
            showMaximized()
        } else {
            showNormal()
        }
    }
    function minimizedAppRoot() {
        previousVisibility = visibility
        isMinimized = true
        showMinimized()
    }
    function toggleMaximized() {
        if (maximizedOrFull) {
            showNormal()
            color = "transparent"
        } else {
            showMaximized()
        }
    }
    function openSettings() { settings.open() }
    function closeApplication(code) {
        approot.disconnectItem(0)
        videoWindowManager.closeAllWindows()
        mainConfig.windowGeometry = Qt.rect(x, y, width, height)
        mainConfig.windowState = visibility
        Qt.exit(code)
    }

    onVisibilityChanged: {
        if (isMinimized && visibility !== Window.Minimized && visibility !== Window.Hidden) {
            // Back from the taskbar: the window is as it was before it was minimised.
            isMinimized = false
            if (previousVisibility === Window.Maximized && visibility !== Window.Maximized)
                showMaximized()
            else if (previousVisibility === Window.FullScreen && visibility !== Window.FullScreen)
                showFullScreen()
        }
        flags = framelessFlags
    }
    onClosing: {
        close.accepted = false
        closeApplication(0)
    }

    Component.onCompleted: {
        console.log("approot.renderType: " + renderTypeText)
        if (mainConfig.windowState === Window.Maximized || mainConfig.windowState === Window.FullScreen) {
            showMaximized()
        } else {
            var geometry = mainConfig.windowGeometry
            if (mainConfig.windowState > Window.Hidden && geometry.width > 0 && geometry.height > 0) {
                x = geometry.x; y = geometry.y; width = geometry.width; height = geometry.height
            }
            showNormal()
        }
        // The assistant opens once the window has its size, so the popup centres on it; an offer
        // shown already at start stays.
        if (mainConfig.showWizard)
            Qt.callLater(function() { if (!popup.visible) openWizardAdd() })
        console.log("color " + color)
        color = "transparent"
        setDevicePickker()
        loadWindows()
    }

    // The frame: a shadowed, rounded body inset by the shadow margin while the window is normal.
    Resizer {
        window: approot
        enabled: !approot.maximizedOrFull
    }
    DropShadow {
        anchors.fill: frame
        source: frame
        visible: !approot.maximizedOrFull
        radius: 12
        samples: Style.shadowSamples
        color: "#80000000"
        opacity: Style.shadowOpacity
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: approot.maximizedOrFull ? 0 : Style.windowShadowMargins
        radius: approot.maximizedOrFull ? 0 : Style.windowRadius
        color: Style.windowBackgroundColor
        border.width: approot.visibility === Window.FullScreen ? 0 : Style.windowBorderMargins
        border.color: Style.windowBorderColor
        clip: true

        Rectangle {
            id: titleBar
            objectName: "titleBar"
            x: frame.border.width
            y: frame.border.width
            width: parent.width - 2 * frame.border.width
            height: Style.titleBarHeight
            color: Style.titleBarColor

            MouseArea {
                anchors.fill: parent
                property point start
                onPressed: start = Qt.point(mouse.x, mouse.y)
                onPositionChanged: {
                    if (approot.visibility === Window.Maximized)
                        return
                    approot.x += mouse.x - start.x
                    approot.y += mouse.y - start.y
                }
                onDoubleClicked: approot.toggleMaximized()
            }
            Image {
                id: logo
                anchors.left: parent.left
                anchors.leftMargin: Style.titleBarMargins
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/res/images/logo.png"
                width: 30; height: 30
            }
            Text {
                objectName: "titleText"
                anchors.left: logo.right
                anchors.leftMargin: Style.smallMargins
                anchors.verticalCenter: parent.verticalCenter
                text: approot.title
                color: Style.titleBarTextColor
                font.pixelSize: Style.titleBarFontSize
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: Style.titleBarMargins
                anchors.verticalCenter: parent.verticalCenter
                spacing: Style.tinyMargins
                layoutDirection: Qt.RightToLeft
                ZentravoTitleButton {
                    objectName: "closeButton"
                    Accessible.name: qsTrId("common.buttons.close")
                    imageSource: "qrc:/res/images/close.png"
                    hoveredImageSource: "qrc:/res/images/close_hovered.png"
                    onClicked: approot.close()
                }
                ZentravoTitleButton {
                    objectName: "maximizeButton"
                    Accessible.name: approot.maximizedOrFull ? qsTrId("common.buttons.restore") : qsTrId("common.buttons.maximize")
                    imageSource: approot.maximizedOrFull ? "qrc:/res/images/restore.png" : "qrc:/res/images/maximize.png"
                    hoveredImageSource: approot.maximizedOrFull ? "qrc:/res/images/restore_hovered.png" : "qrc:/res/images/maximize_hovered.png"
                    onClicked: approot.toggleMaximized()
                }
                ZentravoTitleButton {
                    objectName: "minimizeButton"
                    Accessible.name: qsTrId("common.buttons.minimize")
                    imageSource: "qrc:/res/images/minimize.png"
                    hoveredImageSource: "qrc:/res/images/minimize_hovered.png"
                    onClicked: approot.minimizedAppRoot()
                }
                ZentravoButton {
                    objectName: "upgradeButton"
                    visible: mainController.appIsUpgradable
                    height: 26
                    text: qsTrId("common.buttons.upgrade")
                    imageSource: "qrc:/res/images/updateApp.png"
                    color: "#2dd077"
                    hoveredColor: "#24A65F"
                    pressedColor: "#2dd077"
                    onClicked: if (mainController.upgradeApp) mainController.upgradeApp()
                }
                // The extra video windows: one button each and the button that adds one.
                ZentravoTitleButton {
                    objectName: "addWindowButton"
                    visible: !videoWindowsController.isFull
                    Accessible.name: qsTrId("gui.elements.monitor") + " +"
                    imageSource: "qrc:/res/images/Windows/window_" + (videoWindowsController.windowCount + 1) + "_plus.png"
                    hoveredImageSource: imageSource
                    onClicked: videoWindowManager.addWindow()
                }
                Repeater {
                    model: videoWindowsController.windowCount
                    WindowMenuButton {
                        // Right to left: the last button stands for the first window.
                        readonly property int listIndex: videoWindowsController.windowCount - 1 - index
                        windowID: videoWindowsController.indexToID(listIndex)
                        windowItem: videoWindowsController.getWindowItem(windowID)
                        onLeftClicked: {
                            if (windowItem && !windowItem.windowEnabled)
                                videoWindowManager.openWindow(windowID, false)
                            else
                                videoWindowManager.showForegroundWindow(windowID)
                        }
                        onRightClicked: {
                            if (action === WindowMenuButton.EnableWindow) {
                                if (windowItem.windowEnabled)
                                    videoWindowManager.disableWindow(windowID)
                                else
                                    videoWindowManager.openWindow(windowID, false)
                            } else if (action === WindowMenuButton.DeleteWindow) {
                                videoWindowManager.deleteWindow(windowID)
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: body
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: frame.border.width
            anchors.topMargin: 0

            MainColumn {
                id: mainColumn
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                draggableItem: draggable
                enabled: !secondaryColumn.searching
                onAddClicked: approot.openWizardAdd()
                onWizardClicked: approot.openSmartWizard()
                onSettingsClicked: settings.open()
            }
            SecondaryColumn {
                id: secondaryColumn
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: mainColumn.right
                draggableItem: draggable
                pageStack: pages
                onColumnButtonClicked: approot.secondaryColumnButtonClicked()
            }
            PageStack {
                id: pages
                objectName: "pages"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: secondaryColumn.right
                anchors.right: parent.right
                clip: true
            }
            SettingsPanel {
                id: settings
                objectName: "settings"
                onLanguageChangeAsked: popup.showChoice(qsTrId("app.settings.required_restart_request"),
                                                        { id: ContextId.Settings_Restart },
                                                        [{ id: ChoiceId.No, cancel: true }, { id: ChoiceId.Yes, color: "green" }])
            }
            Rectangle {
                id: dimming
                anchors.fill: parent
                color: Style.dimColor
                opacity: 0.5
                visible: false
                MouseArea { anchors.fill: parent }
            }
            DraggableItem {
                id: draggable
                objectName: "draggableItem"
            }
            PopupWait {
                id: wait
                objectName: "wait"
                anchors.fill: parent
                onCancel: {
                    if (context && context.id === ContextId.Downloading && typeof ffmpegCameraManagerWindowsList !== "undefined")
                        ffmpegCameraManagerWindowsList.getMainManager().stopExport()
                }
            }
        }
    }

    onSmartWizardActive: dimming.visible = true
    onSmartWizardUnactive: dimming.visible = false

    PopupLoader {
        id: popup
        objectName: "popup"
        onChoice: approot.answerChoice(id, context)
    }

    // What the answers of the popups do; nothing happens without a context.
    function answerChoice(id, context) {
        if (!context)
            return
        if (context.id === ContextId.DeviceTree_DeleteItem && id === ChoiceId.Delete) {
            // The question holds a kept index (keepIndex): the tree may have changed while it was
            // open, and an item that is gone since is not replaced by whatever took its row.
            var data = context.data
            if (data && data.model) {
                if (!data.index || !data.index.valid) {
                    popup.showMessage(qsTrId("devices.errors.item_gone"))
                    return
                }
                if (data.model.item && data.model.item(data.index).highlighted)
                    approot.disconnectItem(0)
                data.model.removeItem(data.index)
            }
        } else if (context.id === ContextId.ChangeIP && id === ChoiceId.Ok) {
            if (context.data && context.data.message)
                popup.showMessage(context.data.message)
        } else if (context.id === ContextId.Settings_Restart && id === ChoiceId.Yes) {
            console.log("Settings changed - RESTART")
            approot.closeApplication(-100)
        } else if (context.id === ContextId.Settings_Reboot && id === ChoiceId.Yes) {
            settingsController.rebootDevice()
        } else if (context.id === ContextId.Settings_Reset && id === ChoiceId.Yes) {
            settingsController.resetDevice()
        } else if (context.id === ContextId.Settings_FormatStorage && id === ChoiceId.Yes) {
            storageManager.formatStorage()
            storageTableModel.cleanAllSelected()
        } else if (context.id === ContextId.UpdateApp && id === ChoiceId.Yes) {
            // Only a web address is handed to the browser.
            var address = String(context.data)
            if (/^https?:\/\//i.test(address))
                Qt.openUrlExternally(address)
            if (mainController.updateApp)
                mainController.updateApp()
        } else if (context.id === ContextId.UpdateApp && id === ChoiceId.No) {
            if (mainController.dontUpdateApp)
                mainController.dontUpdateApp()
        }
    }

    // The device tree column, the secondary column and the connection of a tree item to the
    // main video window.
    readonly property bool videoAvailable: typeof deviceController !== "undefined"
    readonly property bool windowsAvailable: typeof videoWindowsController !== "undefined"

    function isDeviceOrView(model, index) {
        if (!model || !index || !index.valid)
            return false
        return model.itemAsDevice(index).isValid() || model.itemAsView(index).isValid()
    }
    function connectItem(model, index) {
        if (!isDeviceOrView(model, index))
            return
        console.log("connectItem " + model + " " + index)
        disconnectItem(0)
        model.setHighlighted(index)
        rebootItem = { model: model, index: model.keepIndex ? model.keepIndex(index) : index }
        if (!videoAvailable) {
            // Without the video screen nothing answers the connection: say so on its page.
            pages.showPage(PageId.Video, 0)
            return
        }
        wait.show(qsTrId("connection.connecting"), null, "", false, "connection")
        model.connectItem(index, 0)
        if (typeof settingsTree !== "undefined" && settingsTree.deviceConnected)
            settingsTree.deviceConnected()
    }
    // A restarted device comes back into the main window: its own record connects (with the account
    // the device has now), shown on the row pressed last while that row still holds it.
    function reconnectDevice(device) {
        var row = rebootItem
        disconnectItem(0)
        if (row && row.index.valid && row.model.itemAsDevice(row.index).isSame(device))
            row.model.setHighlighted(row.index)
        if (!videoAvailable || typeof deviceTreeManager === "undefined") {
            pages.showPage(PageId.Video, 0)
            return
        }
        wait.show(qsTrId("connection.connecting"), null, "", false, "connection")
        deviceTreeManager.connectDevice(device, 0)
        if (typeof settingsTree !== "undefined" && settingsTree.deviceConnected)
            settingsTree.deviceConnected()
    }
    function completeConnectItem(success, itemType, windowID) {
        if (windowID !== 0)
            return
        wait.close("connection")
        mainColumn.searchDeviceButton.state = "Unactive"
        if (!success)
            return
        if (itemType === 3 /* device */) {
            menuEnabled(true)
            deviceSettingsMenuEnabled()
            if (mainConfig.showLiveView) {
                pages.showPage(PageId.Video, 0)
                secondaryColumn.state = "Collapsed"
            } else {
                pages.showPage(PageId.CloudInformation, undefined)
                secondaryColumn.state = "Opened"
            }
            console.log("completeConnectItem " + mainColumn.searchDeviceButton.state)
        } else {
            pages.showPage(PageId.Video, 0)
        }
    }
    function disconnectItem(windowID) {
        console.log("disconnectItem")
        if (windowID !== 0)
            return
        console.log("disconnectItem after if (windowID !== 0)")
        if (typeof deviceTreeManager !== "undefined")
            deviceTreeManager.disconnectItem(0)
        wait.close("connection")
        console.log("Main.PageId.Empty")
        pages.showPage(PageId.Empty, undefined)
        if (typeof deviceTreeModel !== "undefined")
            deviceTreeModel.clearHighlighted()
        if (typeof deviceTreeSearchModel !== "undefined")
            deviceTreeSearchModel.clearHighlighted()
        if (typeof settingsTree !== "undefined" && settingsTree.deviceDisconnected)
            settingsTree.deviceDisconnected()
        menuEnabled(false)
    }
    function menuEnabled(enable) {
        console.log("secondaryColumn.state " + secondaryColumn.state)
        if (enable)
            secondaryColumn.state = "Opened"
        else if (!(secondaryColumn.contextSecondaryItem.state === "SearchItem" && mainColumn.searchDeviceButton.state === "Active"))
            secondaryColumn.state = "InitState"
    }
    function deviceSettingsMenuEnabled() { secondaryColumn.contextSecondaryItem.state = "DeviceSettingsItem" }
    function searchMenuEnabled() { secondaryColumn.contextSecondaryItem.state = "SearchItem" }
    function checkExpandedSettingsTree() {
        if (typeof settingsTreeModel === "undefined" || typeof settingsTree === "undefined")
            return
        for (var i = 0; i < settingsTreeModel.getSettingsSectionCount(); ++i) {
            var index = settingsTreeModel.numberAsIndex(i)
            if (settingsTreeModel.item(index).expanded)
                settingsTree.expand(index)
        }
    }
    function searchButtonStateChanged() {
        var button = mainColumn.searchDeviceButton
        if (button.state === "Active") {
            console.log("searchDeviceButton Active state")
            disconnectItem(0)
            menuEnabled(true)
            searchMenuEnabled()
        } else {
            console.log("searchDeviceButton Unactive state")
            menuEnabled(false)
            secondaryColumn.state = "InitState"
        }
    }
    function secondaryColumnButtonClicked() {
        if (secondaryColumn.state === "Opened" && secondaryColumn.contextSecondaryItem.state === "SearchItem") {
            mainColumn.searchDeviceButton.state = "Unactive"
            secondaryColumn.state = "InitState"
        } else if (secondaryColumn.state === "Opened") {
            secondaryColumn.state = "Collapsed"
        } else if (secondaryColumn.state === "Collapsed") {
            secondaryColumn.state = "Opened"
        }
    }
    // The cloud account picker of the tree column.
    function setCloudAccountDeviceTree(model, index) {
        mainColumn.cloudPicker.selectAccount(index.row)
    }
    function setDevicePickker() {
        mainColumn.cloudPicker.restore()
    }
    function loadWindows() {
        videoWindowManager.loadWindows()
    }
    function showNotAvailable() {
        popup.showMessage(qsTrId("common.messages.not_available_yet"))
    }
    function openWizardAdd() {
        popup.showDialog("./DeviceTree/WizardAdd.qml", { id: ContextId.Undefined, data: { deviceTree: deviceTree } })
    }
    function openSmartWizard() {
        disconnectItem(0)
        // The search panel goes with its toggle: after the wizard one press opens it again.
        mainColumn.searchDeviceButton.state = "Unactive"
        secondaryColumn.state = "InitState"
        var component = Qt.createComponent("SmartWizardWindow.qml")
        if (component.status !== Component.Ready) {
            showNotAvailable()
            return
        }
        var window = component.createObject(approot, { parentWindow: approot })
        window.show()
    }
    function openItemProperties(view, index) {
        var model = view.model
        var kind = model.item(index).type
        var source = kind === ItemType.Device ? "./DeviceTree/DialogDeviceProp.qml"
                   : kind === ItemType.Folder ? "./DeviceTree/DialogFolderProp.qml"
                   : kind === ItemType.View ? "./DeviceTree/DialogViewProp.qml" : ""
        if (source !== "")
            popup.showDialog(source, { id: ContextId.Undefined, data: { deviceTree: view, index: index } })
    }
    function askRemove(view, index) {
        var kind = view.model.item(index).type
        var text = kind === ItemType.Folder ? qsTrId("devices.confirmation.delete_folder")
                 : kind === ItemType.View ? qsTrId("devices.confirmation.delete_view")
                 : qsTrId("devices.confirmation.delete_device")
        popup.showChoice(text + "<br>" + view.getItemText(index),
                         { id: ContextId.DeviceTree_DeleteItem, data: { model: view.model, index: view.model.keepIndex(index) } },
                         [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
    }
    function addFoundDevice(index) {
        var device = searchTree.model.itemAsDevice(index)
        if (!device.isValid())
            return
        var added = deviceTreeModel.appendDevice(device)
        searchTree.model.removeItem(index)
        deviceTree.showItem(added)
    }
    function contextMenuClicked(index, action, windowNumber) {
        var model = deviceTree.model
        var device = model.itemAsDevice(index)
        var view = model.itemAsView(index)
        var item = device.isValid() ? device : (view.isValid() ? view : null)
        if (!item)
            return
        if (!windowsAvailable) {
            showNotAvailable()
            return
        }
        var windowId = videoWindowManager.getWindowIDByIndex(windowNumber)
        if (windowId < 0) {
            windowId = videoWindowManager.addWindow()
            if (windowId < 0)
                return
            videoWindowManager.setWindowView(windowId, model, index, true)
        } else {
            var windowItem = videoWindowManager.getWindowItem(windowId)
            if (windowItem && !windowItem.windowEnabled)
                videoWindowManager.openWindow(windowId, false)
            videoWindowManager.setWindowView(windowId, model, index, action !== 0)
        }
        videoWindowManager.updateWindow(windowId)
    }

    Connections {
        target: mainColumn.searchDeviceButton
        function onStateChanged() { approot.searchButtonStateChanged() }
    }
    // A device the setup wizard added is shown and selected in the tree.
    Connections {
        target: typeof smartWizardController !== "undefined" ? smartWizardController : null
        ignoreUnknownSignals: true
        function onAddNewDevice(index) { mainColumn.deviceTree.showItem(index) }
    }
    VideoWindowManager {
        id: videoWindowManager
        parentWindow: approot
    }
    TreeViewContextMenu {
        id: treeContextMenu
        onMenuClicked: approot.contextMenuClicked(index, action, windowNumber)
    }
    Connections {
        target: mainColumn.deviceTree
        function onItemClicked(index) { approot.connectItem(mainColumn.deviceTree.model, index) }
        function onItemProperties(index) { approot.openItemProperties(mainColumn.deviceTree, index) }
        function onItemRemove(index) { approot.askRemove(mainColumn.deviceTree, index) }
        function onRightItemClicked(index) {
            treeContextMenu.showMenu(index, approot.windowsAvailable ? videoWindowsController.windowCount : 0)
        }
    }
    Connections {
        target: secondaryColumn.searchTree
        function onItemClicked(index) { approot.connectItem(secondaryColumn.searchTree.model, index) }
        function onItemProperties(index) {
            if (secondaryColumn.searchTree.model.itemAsDevice(index).isValid())
                popup.showDialog("./DeviceTree/DialogChangeIP.qml", { id: ContextId.ChangeIP, data: { index: index } })
        }
        function onItemRemove(index) {
            var model = secondaryColumn.searchTree.model
            if (!model.itemAsDevice(index).isValid())
                return
            popup.showChoice(qsTrId("devices.confirmation.delete_device") + "<br>" + secondaryColumn.searchTree.getItemText(index),
                             { id: ContextId.DeviceTree_DeleteItem, data: { model: model, index: model.keepIndex(index) } },
                             [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
        }
        function onAddDevice(index) { approot.addFoundDevice(index) }
    }
    Connections {
        target: approot.videoAvailable ? deviceController : null
        ignoreUnknownSignals: true
        function onItemConnected(success, itemType, windowID) { approot.completeConnectItem(success, itemType, windowID) }
        function onItemDisconnected(windowID) { approot.disconnectItem(windowID) }
    }

    Connections {
        target: typeof deviceTreeManager !== "undefined" ? deviceTreeManager : null
        ignoreUnknownSignals: true
        function onItemDisconnected(windowID) { approot.disconnectItem(windowID) }
    }
    Connections {
        target: typeof settingsController !== "undefined" ? settingsController : null
        ignoreUnknownSignals: true
        function onDeviceChanged() { approot.checkExpandedSettingsTree() }
    }
    Connections {
        target: mainController
        function onShowMessage(message, context) { popup.showMessage(message, context) }
        function onShowChoice(message, context, choices) { popup.showChoice(message, context, choices) }
        function onShowDialog(source, context) { popup.showDialog(source, context) }
        function onShowWait(message, context, textColor, isCanselEnable, owner) {
            wait.show(message, context, textColor, isCanselEnable, owner)
        }
        function onShowUncanceledWait(message, textColor, owner) { wait.showWithoutFocus(message, textColor, owner) }
        function onCloseWait(owner) { wait.close(owner) }
        function onSetWaitMessage(message, owner) { wait.setMessage(message, owner) }
        function onRelogin(device) { approot.reconnectDevice(device) }
        function onLogoutDevice() { approot.disconnectItem(0) }
    }
}
