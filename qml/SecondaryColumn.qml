import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import "./style"
import "./DeviceTree"

// The column next to the device tree: the connected device's settings menu, or the LAN search
// panel with the devices found.
Rectangle {
    id: column
    objectName: "secondaryColumn"

    property Item draggableItem: null
    // The main window's page stack, where the settings menu opens its pages.
    property var pageStack: null
    property alias contextSecondaryItem: contextSecondaryItem
    property alias searchTree: searchTree
    property alias editDefaultLogin: editDefaultLogin
    property alias editDefaultPassword: editDefaultPassword
    property alias columnSearchControls: columnSearchControls
    property alias labelSearchStatus: labelSearchStatus
    property alias settingsTree: settingsTree
    readonly property real openedWidth: Style.buttonSize.width * 2.2 * 1.3
    readonly property bool searching: columnSearchControls.state === "Searching"

    signal columnButtonClicked()
    signal searchItemClicked(var index)

    state: "InitState"
    color: Style.windowBackgroundColor
    clip: true
    Behavior on width { NumberAnimation { duration: 100 } }

    states: [
        State {
            name: "InitState"
            PropertyChanges { target: column; width: 0; visible: false }
        },
        State {
            name: "Opened"
            PropertyChanges { target: column; width: column.openedWidth; visible: true }
        },
        State {
            name: "Collapsed"
            PropertyChanges { target: column; width: columnButton.width + 2 * Style.tinyMargins; visible: true }
            PropertyChanges { target: contextSecondaryItem; visible: false }
        }
    ]

    MouseArea {
        anchors.fill: parent
        enabled: column.state === "Collapsed"
        onClicked: column.columnButtonClicked()
    }
    ZentravoImageButton {
        id: columnButton
        objectName: "secondaryColumnButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Style.tinyMargins
        enabled: !column.searching
        imageSource: column.state === "Collapsed" ? "qrc:/res/images/deviceSettings.png" : "qrc:/res/images/deviceArrow.png"
        Accessible.name: column.state === "Collapsed" ? qsTrId("common.buttons.expand") : qsTrId("common.buttons.collapse")
        onClicked: column.columnButtonClicked()
    }
    ZentravoVertLine {
        anchors.right: parent.right
        height: parent.height
    }

    Item {
        id: contextSecondaryItem
        objectName: "contextSecondaryItem"
        anchors.fill: parent
        anchors.margins: Style.smallMargins
        anchors.rightMargin: Style.smallMargins + columnButton.width
        state: "DeviceSettingsItem"
        states: [
            State { name: "DeviceSettingsItem" },
            State { name: "SearchItem" }
        ]

        // The connected device's settings menu.
        Column {
            id: deviceSettingsItem
            objectName: "deviceSettingsItem"
            anchors.fill: parent
            spacing: Style.smallMargins
            visible: contextSecondaryItem.state === "DeviceSettingsItem"
            ZentravoText {
                id: macText
                objectName: "cloudMacAddress"
                width: parent.width
                elide: Text.ElideMiddle
                font.bold: true
                // Read off the GUI thread after a connection: it follows the controller.
                text: typeof settingsController !== "undefined" ? settingsController.cloudMacAddress : ""
            }
            ZentravoSettingsTreeView {
                id: settingsTree
                width: parent.width
                height: deviceSettingsItem.height - y
                model: typeof settingsTreeModel !== "undefined" ? settingsTreeModel : null
                pageStack: column.pageStack
            }
        }

        // The LAN search panel.
        Column {
            id: searchItem
            objectName: "searchItem"
            anchors.fill: parent
            spacing: Style.smallMargins
            visible: contextSecondaryItem.state === "SearchItem"

            ZentravoText {
                width: parent.width
                text: qsTrId("devices.search.found_devices")
                font.bold: true
            }
            Column {
                id: columnSearchControls
                objectName: "columnSearchControls"
                width: parent.width
                spacing: Style.smallMargins
                states: State { name: "Searching" }
                onStateChanged: {
                    if (state === "")
                        labelSearchStatus.state = "Done"
                }

                ZentravoTextField {
                    id: editDefaultLogin
                    objectName: "editDefaultLogin"
                    width: parent.width
                    enabled: !column.searching
                    placeholderText: qsTrId("user.credentials.login")
                    leftImageSource: "qrc:/res/images/Login.png"
                    validatorType: EnumValidatorTypes.ascii
                    maximumLength: 31
                    text: mainController.factoryUser
                    Keys.onReturnPressed: searchButton.clicked()
                    Keys.onEnterPressed: searchButton.clicked()
                }
                ZentravoTextField {
                    id: editDefaultPassword
                    objectName: "editDefaultPassword"
                    width: parent.width
                    enabled: !column.searching
                    placeholderText: qsTrId("user.credentials.password")
                    leftImageSource: "qrc:/res/images/Password.png"
                    validatorType: EnumValidatorTypes.ascii
                    maximumLength: 31
                    echoMode: shown ? TextInput.Normal : TextInput.Password
                    property bool shown: false
                    rightImageSource: shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
                    rightImageName: qsTrId("user.credentials.password")
                    text: mainController.factoryPassword
                    onClicked: shown = !shown
                }
                ZentravoText {
                    id: labelSearchStatus
                    objectName: "labelSearchStatus"
                    width: parent.width
                    height: 0
                    clip: true
                    wrapMode: Text.WordWrap
                    text: ""
                    states: [
                        State {
                            name: "Searching"
                            PropertyChanges { target: labelSearchStatus; height: labelSearchStatus.implicitHeight }
                        },
                        State {
                            name: "Done"
                            PropertyChanges { target: labelSearchStatus; height: labelSearchStatus.implicitHeight }
                        }
                    ]
                    transitions: Transition { NumberAnimation { property: "height"; duration: 200 } }
                    onStateChanged: {
                        if (state === "Done")
                            hideTimer.restart()
                        else
                            hideTimer.stop()
                    }
                    Timer {
                        id: hideTimer
                        objectName: "searchStatusHideTimer"
                        interval: 10000
                        repeat: false
                        onTriggered: {
                            labelSearchStatus.state = ""
                            labelSearchStatus.text = ""
                        }
                    }
                }
                ZentravoGreenButton {
                    id: searchButton
                    objectName: "searchButton"
                    width: parent.width
                    enabled: !column.searching
                    text: qsTrId("common.buttons.search")
                    imageSource: "qrc:/res/images/SearchButton.png"
                    onClicked: column.startSearch()
                }
            }
            DeviceTreeView {
                id: searchTree
                objectName: "searchTree"
                accessibleName: qsTrId("devices.search.found_devices")
                width: parent.width
                height: searchItem.height - y
                enabled: !column.searching
                model: typeof deviceTreeSearchModel !== "undefined" ? deviceTreeSearchModel : null
                deviceSearch: true
                showButtonAddDevice: true
                showButtonProperties: true
                dragEnabled: true
                dropEnabled: false
                draggableItem: column.draggableItem
            }
        }
    }

    function startSearch() {
        if (!searchTree.model)
            return
        columnSearchControls.state = "Searching"
        labelSearchStatus.text = qsTrId("devices.search.searching")
        labelSearchStatus.state = "Searching"
        searchTree.model.startSearch([[editDefaultLogin.text, editDefaultPassword.text]])
    }

    Connections {
        target: searchTree.model
        ignoreUnknownSignals: true
        function onDeviceFound(index, deviceCount) {
            labelSearchStatus.text = qsTrId("devices.search.number_of_devices_count").arg(deviceCount)
            var device = searchTree.model.itemAsDevice(index)
            if (device.isValid()) {
                device.login = editDefaultLogin.text
                device.password = editDefaultPassword.text
                searchTree.model.setDevice(device, index)
            }
        }
        function onSearchFinished(complete, deviceCount) {
            if (!complete)
                return
            labelSearchStatus.text = deviceCount > 0 ? qsTrId("devices.search.number_of_devices_count").arg(deviceCount)
                                                     : qsTrId("devices.add_device.search_in_lan.errors.devices_not_found")
            columnSearchControls.state = ""
        }
    }
}
