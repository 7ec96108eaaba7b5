import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import "./style"
import "./DeviceTree"

// The device tree column: the "add" button, the main menu and the user's device tree.
Rectangle {
    id: column
    objectName: "mainColumn"

    property Item draggableItem: null
    property alias deviceTree: deviceTree
    property alias searchDeviceButton: searchDeviceButton
    property alias filterField: filterField
    property alias cloudPicker: cloudPicker
    readonly property bool collapsed: state === "Collapsed"

    signal addClicked()
    signal wizardClicked()
    signal settingsClicked()

    width: StyleInternal.deviceTreeWidth
    color: Style.windowBackgroundColor
    clip: true
    Behavior on width { NumberAnimation { duration: 100 } }

    states: State {
        name: "Collapsed"
        PropertyChanges { target: column; width: arrowButton.width + 2 * Style.tinyMargins }
        PropertyChanges { target: content; visible: false }
    }

    // A click anywhere in the narrow column opens it again.
    MouseArea {
        anchors.fill: parent
        enabled: column.collapsed
        onClicked: column.state = ""
    }
    ZentravoImageButton {
        id: arrowButton
        objectName: "deviceTreeArrowButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Style.tinyMargins
        imageSource: column.collapsed ? "qrc:/res/images/deviceTree_minimized.png" : "qrc:/res/images/deviceArrow.png"
        Accessible.name: column.collapsed ? qsTrId("common.buttons.expand") : qsTrId("common.buttons.collapse")
        onClicked: column.state = column.collapsed ? "" : "Collapsed"
    }
    ZentravoVertLine {
        anchors.right: parent.right
        height: parent.height
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: Style.smallMargins
        anchors.rightMargin: Style.smallMargins + arrowButton.width
        spacing: Style.smallMargins

        ZentravoRedButton {
            id: addButton
            objectName: "addButton"
            width: parent.width
            text: qsTrId("common.buttons.add")
            imageSource: "qrc:/res/images/add_device.png"
            onClicked: column.addClicked()
        }

        // The main menu; its open or collapsed state is a setting.
        Rectangle {
            id: mainMenuRectangle
            objectName: "mainMenuRectangle"
            width: parent.width
            height: menuTitle.height + (collapsed ? 0 : menuEntries.height + Style.tinyMargins)
            color: Style.colors.transparent
            clip: true
            // The stored flag announces no change, so the menu keeps its own copy.
            property bool collapsed: false
            Component.onCompleted: collapsed = mainConfig.isMainMenuCollapsed
            state: collapsed ? "Collapsed" : ""
            Behavior on height { NumberAnimation { duration: 100 } }

            Item {
                id: menuTitle
                width: parent.width
                height: Style.buttonSize.height
                Image {
                    id: menuImage
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    source: "qrc:/res/images/menu.png"
                    Rectangle { anchors.fill: parent; anchors.margins: -2; z: -1; radius: 4; color: Style.devicetreeColor }
                }
                ZentravoText {
                    anchors.left: menuImage.right
                    anchors.leftMargin: Style.smallMargins
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId("common.menu")
                    font.bold: true
                }
                Image {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    source: "qrc:/res/images/deviceTree_minimized.png"
                    rotation: mainMenuRectangle.collapsed ? 0 : 90
                    Behavior on rotation { NumberAnimation { duration: 100 } }
                }
                MouseArea {
                    objectName: "mainMenuTitle"
                    anchors.fill: parent
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTrId("common.menu")
                    Accessible.onPressAction: clicked(null)
                    onClicked: {
                        mainMenuRectangle.collapsed = !mainMenuRectangle.collapsed
                        mainConfig.isMainMenuCollapsed = mainMenuRectangle.collapsed
                    }
                }
            }
            Column {
                id: menuEntries
                anchors.top: menuTitle.bottom
                anchors.topMargin: Style.tinyMargins
                width: parent.width
                spacing: Style.tinyMargins
                visible: !mainMenuRectangle.collapsed

                ZentravoButtonLeftAlign {
                    objectName: "wizardMenuButton"
                    width: parent.width
                    textHorizontalCenter: false
                    text: qsTrId("wizards.smartwizard")
                    imageSource: "qrc:/res/images/fwtool.png"
                    onClicked: column.wizardClicked()
                }
                ZentravoButtonLeftAlign {
                    objectName: "fwtoolMenuButton"
                    width: parent.width
                    textHorizontalCenter: false
                    text: qsTrId("common.menu.vantorel")
                    imageSource: "qrc:/res/images/fwtool.png"
                    onClicked: if (mainController.startFwtool) mainController.startFwtool()
                }
                ZentravoButtonLeftAlign {
                    id: searchDeviceButton
                    objectName: "searchDeviceButton"
                    width: parent.width
                    textHorizontalCenter: false
                    text: qsTrId("common.menu.search")
                    imageSource: "qrc:/res/images/find_device.png"
                    state: "Unactive"
                    highlighted: state === "Active"
                    checkable: false
                    Accessible.checkable: true
                    Accessible.checked: state === "Active"
                    onClicked: state = state === "Active" ? "Unactive" : "Active"
                    states: [
                        State { name: "Unactive" },
                        State { name: "Active" }
                    ]
                }
                ZentravoButtonLeftAlign {
                    objectName: "settingsMenuButton"
                    width: parent.width
                    textHorizontalCenter: false
                    text: qsTrId("common.menu.settings")
                    imageSource: "qrc:/res/images/Settings.png"
                    onClicked: column.settingsClicked()
                }
            }
        }

        ZentravoHorzLine { width: parent.width }

        CloudAccountPicker {
            id: cloudPicker
            width: parent.width
        }

        ZentravoHorzLine { width: parent.width }

        ZentravoTextField {
            id: filterField
            objectName: "filterField"
            width: parent.width
            placeholderText: qsTrId("devices.search.filter")
            leftImageSource: "qrc:/res/images/filter.png"
            onTextChanged: if (typeof deviceTreeModel !== "undefined") deviceTreeModel.setFilter(text)
        }

        DeviceTreeView {
            id: deviceTree
            objectName: "deviceTree"
            accessibleName: qsTrId("MY DEVICES (nt)")
            width: parent.width
            height: content.height - y
            model: typeof deviceTreeModel !== "undefined" ? deviceTreeModel : null
            showButtonProperties: true
            dimDisabledItems: false
            dragEnabled: true
            dropEnabled: true
            draggableItem: column.draggableItem

            // A cloud account's tree or a cloud folder's content is on its way: it is shown once the
            // service answered.
            Row {
                objectName: "cloudFolderWait"
                readonly property string waitText: typeof cirrodesk !== "undefined" && cirrodesk.openingAccount
                                                   ? qsTrId("Opening the cloud account (nt)")
                                                   : qsTrId("Opening the folder (nt)")
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: Style.smallMargins
                spacing: Style.smallMargins
                z: 10
                visible: typeof cirrodesk !== "undefined" && (cirrodesk.openingFolder || cirrodesk.openingAccount)
                BusyIndicator {
                    objectName: "cloudFolderBusy"
                    width: 28
                    height: 28
                    running: parent.visible
                    palette.dark: Style.textColor
                    Accessible.name: parent.waitText
                }
                ZentravoText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.waitText
                    // The indicator says it already.
                    Accessible.ignored: true
                }
            }
        }
    }
}
