import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import QtGraphicalEffects 1.15
import Dialog 1.0
import Main 1.0
import "./style"

ApplicationWindow {
    id: approot
    objectName: "approot"

    property alias popup: popup
    property alias wait: wait
    property alias pages: pages
    property alias settings: settings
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
        if (approot.disconnectItem)
            approot.disconnectItem(0)
        if (typeof videoWindowsController !== "undefined" && videoWindowsController.closeAll)
            videoWindowsController.closeAll()
        mainConfig.windowGeometry = Qt.rect(x, y, width, height)
        mainConfig.windowState = visibility
        Qt.exit(code)
    }

    onVisibilityChanged: {
        if (isMinimized && visibility !== Window.Minimized) {
            isMinimized = false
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
        console.log("color " + color)
        color = "transparent"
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

            PageStack {
                id: pages
                objectName: "pages"
                anchors.fill: parent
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
            var data = context.data
            if (data && data.model) {
                if (data.model.isHighlighted && data.model.isHighlighted(data.index) && approot.disconnectItem)
                    approot.disconnectItem(0)
                data.model.removeItem(data.index)
            }
        } else if (context.id === ContextId.ChangeIP && id === ChoiceId.Ok) {
            if (context.data && context.data.message)
                popup.showMessage(context.data.message)
        } else if (context.id === ContextId.Settings_Restart && id === ChoiceId.Yes) {
            console.log("Settings changed - RESTART")
            approot.closeApplication(-100)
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

    Connections {
        target: mainController
        function onShowMessage(message, context) { popup.showMessage(message, context) }
        function onShowChoice(message, context, choices) { popup.showChoice(message, context, choices) }
        function onShowDialog(source, context) { popup.showDialog(source, context) }
        function onShowWait(message, context, textColor, isCanselEnable) { wait.show(message, context, textColor, isCanselEnable) }
        function onShowUncanceledWait(message, textColor) {
            wait.show(message, null, textColor, false)
            wait.focus = false
        }
        function onCloseWait() { wait.close() }
        function onSetWaitMessage(message) { wait.message = message }
        function onRelogin() { if (approot.connectItem && approot.reloginModel) approot.connectItem(approot.reloginModel, approot.reloginIndex) }
        function onLogoutDevice() { if (approot.disconnectItem) approot.disconnectItem(0) }
    }
}
