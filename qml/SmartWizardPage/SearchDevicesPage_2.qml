import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import SmartWizardDeviceEnum 1.0
import "../style"

// The wizard's search page: the LAN search, the table of the devices found with their login status,
// the choice of the devices to set up, and their live previews. The stage list on the left follows
// the search and the choice.
FocusScope {
    id: page
    objectName: "wizardSearchPage"

    signal next()
    signal addDevice(var states)

    // The index of the next stage that Next would start; 0 while devices are found and chosen.
    property alias k: sequencer.k
    property alias isNextStage: sequencer.isNextStage
    property var previewWindow: null
    property var stageDialog: null
    property var editPopup: null
    // Between a click on a preview button and the controller's answer.
    property bool previewStarting: false
    property int sortRole: -1
    property int sortOrder: Qt.AscendingOrder
    readonly property bool recorderMode: smartWizardController.isShowDVR()
    readonly property bool selectionEnabled: !smartWizardController.pending && !smartWizardController.searching
    readonly property bool nextEnabled: selectionEnabled && smartWizardController.hasChecked
                                        && (!recorderMode || smartWizardController.dvrChecked)
                                        && !sequencer.closed

    readonly property var statusTextIds: ({
        0: "devices.firmware.stages.ready",
        1: "devices.firmware.stages.rebooting",
        2: "connection.errors.connection_error",
        3: "devices.firmware.errors.firmware_not_found",
        4: "devices.firmware.stages.waiting",
        5: "devices.firmware.stages.setting_static_ip",
        6: "devices.firmware.stages.resetting",
        7: "devices.firmware.stages.setting_dhcp",
        8: "devices.firmware.stages.changing_password",
        9: "wizards.smartwizard.hints.date_and_time",
        10: "devices.settings.storage.formatting",
        11: "devices.settings.video_settings.digital_channels",
        12: "wizards.smartwizard.stages.recording_settings",
        13: "devices.settings.storage.status.storage_not_found",
        14: "wizards.smartwizard.stages.motion_detection.settings_motion_detection",
        15: "wizards.smartwizard.stages.operating_mode",
        16: "wizards.smartwizard.stages.motion_detection.settings_motion_detection",
        101: "connection.errors.bad_credentials",
        200: "devices.firmware.errors.firmware_not_found",
        201: "devices.firmware.errors.service_is_not_reachable",
        202: "devices.firmware.stages.downloading",
        203: "devices.firmware.stages.uploading",
        204: "devices.firmware.errors.upgrade_failed",
        205: "devices.firmware.stages.upgrading",
        206: "devices.settings.config.write_config_error",
        900: "devices.errors.device_is_not_supported"
    })
    function statusText(status) {
        var id = statusTextIds[status]
        if (id === undefined) {
            console.log("STATUS NOT FOUND! status = " + status)
            return ""
        }
        return qsTrId(id)
    }
    function typeIcon(type) {
        if (type === 1)
            return "qrc:/res/images/DeviceTree/icon_recorder.png"
        if (type === 2)
            return "qrc:/res/images/DeviceTree/icon_camera.png"
        return "qrc:/res/images/DeviceTree/icon_unknown_device.png"
    }

    function startSearch() {
        closePreview()
        selectAllButton.checked = false
        smartWizardController.showOnlyChecked(false)
        stateList.setState("SEARCH", "IN PROGRESS")
        smartWizardController.search(loginField.text, passwordField.text)
    }
    function closePreview() {
        if (previewWindow) {
            previewWindow.stop()
            previewWindow.destroy()
            previewWindow = null
        }
    }
    // The preview's lower right corner sits at the button's upper left corner.
    function openPreview(row, deviceType, button) {
        closePreview()
        var corner = button.mapToGlobal(0, 0)
        var component = Qt.createComponent("VideoPreviewWindow.qml")
        previewWindow = component.createObject(page)
        previewWindow.x = Math.max(0, corner.x - previewWindow.width)
        previewWindow.y = Math.max(0, corner.y - previewWindow.height)
        previewWindow.show()
        previewStarting = true
        previewWindow.play(deviceType === 1 ? 4 : 1, row)
    }
    function pressNext() {
        sequencer.next()
    }
    // A stage's dialog, created when its stage waits for the operator; it calls the stage's
    // controller function when it is confirmed.
    function openStageDialog(stage) {
        var source = ""
        if (stage === "OPERATING MODE") {
            smartWizardOperatingModeModel.registerTypes()
            source = "DialogOperatingMode.qml"
        } else if (stage === "STATIC IP") {
            source = "DialogStaticIP.qml"
        } else if (stage === "CHANGE PASSWORD") {
            source = "DialogChangePassword.qml"
        } else if (stage === "SET TIME") {
            source = "DialogSetTime.qml"
        } else if (stage === "GET DIGITAL SETTINGS") {
            source = "DialogEditDigitalChannels.qml"
        } else if (stage === "WRITE MODE") {
            source = "DialogWriteMode.qml"
        }
        if (source === "")
            return
        closeStageDialog()
        var component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return
        }
        var wizard = Window.window
        stageDialog = component.createObject(page, { transientParent: wizard })
        // Centred on the wizard.
        stageDialog.x = wizard.x + (wizard.width - stageDialog.width) / 2
        stageDialog.y = wizard.y + (wizard.height - stageDialog.height) / 2
        stageDialog.show()
        stageDialog.requestActivate()
    }
    function closeStageDialog() {
        if (stageDialog) {
            stageDialog.destroy()
            stageDialog = null
        }
    }
    function openEditPopup(row) {
        if (!editPopup)
            editPopup = Qt.createComponent("ConfigDevicePopup.qml").createObject(page)
        editPopup.openFor(row)
    }
    function sortBy(role) {
        if (sortRole === role)
            sortOrder = sortOrder === Qt.AscendingOrder ? Qt.DescendingOrder : Qt.AscendingOrder
        else
            sortOrder = Qt.AscendingOrder
        sortRole = role
        smartWizardController.sort(role, sortOrder)
    }

    Component.onCompleted: {
        smartWizardController.clean()
        smartWizardController.showOnlyChecked(false)
        stateList.setState("SEARCH", "IN PROGRESS")
        k = 0
        isNextStage = false
        smartWizardController.search(loginField.text, passwordField.text)
    }
    Component.onDestruction: {
        sequencer.closed = true
        closePreview()
        closeStageDialog()
    }

    StageSequencer {
        id: sequencer
        controller: smartWizardController
        stateList: stateList
        onClosePreviewRequested: page.closePreview()
        onDialogRequested: page.openStageDialog(stage)
        onFinished: page.addDevice(states)
    }

    Connections {
        target: smartWizardController
        function onPlaySuccess(result) { page.previewStarting = false }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: Style.mediumMargins
        spacing: Style.mediumMargins

        StateListView {
            id: stateList
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            showRecorderStages: page.recorderMode
            stageIndex: smartWizardController.stageIndex
        }
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Style.lineColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Style.margins

            RowLayout {
                Layout.fillWidth: true
                spacing: Style.margins
                ZentravoGreenButton {
                    id: searchButton
                    objectName: "wizardSearchButton"
                    text: qsTrId("common.buttons.search")
                    imageSource: "qrc:/res/images/SearchButton.png"
                    enabled: !smartWizardController.searching && page.k === 0
                    visible: page.k === 0
                    onClicked: page.startSearch()
                    KeyNavigation.tab: loginField
                }
                ZentravoTextField {
                    id: loginField
                    objectName: "wizardLoginField"
                    Layout.preferredWidth: 220
                    visible: page.k === 0
                    placeholderText: qsTrId("user.credentials.login")
                    accessibleName: qsTrId("user.credentials.login")
                    leftImageSource: "qrc:/res/images/Login.png"
                    validatorType: EnumValidatorTypes.credential
                    maximumLength: 31
                    text: parentWindowText("editDefaultLogin", mainController.factoryUser)
                }
                ZentravoTextField {
                    id: passwordField
                    objectName: "wizardPasswordField"
                    property bool shown: false
                    Layout.preferredWidth: 220
                    visible: page.k === 0
                    placeholderText: qsTrId("user.credentials.password")
                    accessibleName: qsTrId("user.credentials.password")
                    leftImageSource: "qrc:/res/images/Password.png"
                    validatorType: EnumValidatorTypes.credential
                    maximumLength: 31
                    echoMode: shown ? TextInput.Normal : TextInput.Password
                    rightImageSource: shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
                    rightImageName: qsTrId("user.credentials.password")
                    onClicked: shown = !shown
                    text: parentWindowText("editDefaultPassword", mainController.factoryPassword)
                }
                Item { Layout.fillWidth: true }
            }

            // The table: a header whose sortable titles are buttons, then one row per device.
            Rectangle {
                id: header
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                color: Style.tableHeaderColor
                RowLayout {
                    anchors.fill: parent
                    spacing: 0
                    Item { Layout.preferredWidth: 40 }
                    HeaderCell {
                        Layout.preferredWidth: 60
                        role: SmartWizardDeviceEnum.TypeRole
                        objectName: "wizardSortType"
                        accessibleTitle: qsTrId("devices.settings.device_type")
                        sorted: page.sortRole === role
                        ascending: page.sortOrder === Qt.AscendingOrder
                        onSortRequested: page.sortBy(role)
                    }
                    HeaderCell {
                        Layout.preferredWidth: 170
                        role: SmartWizardDeviceEnum.IpRole
                        title: qsTrId("connection.method.ip_address")
                        objectName: "wizardSortIp"
                        sorted: page.sortRole === role
                        ascending: page.sortOrder === Qt.AscendingOrder
                        onSortRequested: page.sortBy(role)
                    }
                    HeaderCell {
                        Layout.preferredWidth: 170
                        role: SmartWizardDeviceEnum.MacRole
                        title: qsTrId("connection.method.mac_address")
                        objectName: "wizardSortMac"
                        sorted: page.sortRole === role
                        ascending: page.sortOrder === Qt.AscendingOrder
                        onSortRequested: page.sortBy(role)
                    }
                    Item { Layout.preferredWidth: 60 }
                    Item { Layout.preferredWidth: 60; visible: page.k === 0 }
                    HeaderCell {
                        Layout.fillWidth: true
                        role: SmartWizardDeviceEnum.StatusRole
                        title: qsTrId("devices.settings.device_status")
                        objectName: "wizardSortStatus"
                        sorted: page.sortRole === role
                        ascending: page.sortOrder === Qt.AscendingOrder
                        onSortRequested: page.sortBy(role)
                    }
                }
            }
            ListView {
                id: table
                objectName: "wizardDeviceTable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 10
                model: proxySmartWizardDeviceModel
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Accessible.role: Accessible.Table
                Accessible.name: qsTrId("wizards.smartwizard")
                delegate: Rectangle {
                    id: row
                    objectName: "wizardRow_" + model.mac
                    width: table.width
                    height: 40
                    color: index % 2 ? Style.tableRowAltColor : Style.tableRowColor
                    readonly property int rowIndex: index
                    readonly property string rowName: model.ip + " " + model.mac
                    Accessible.role: Accessible.Row
                    Accessible.name: rowName
                    Accessible.description: page.statusText(model.status)
                    RowLayout {
                        anchors.fill: parent
                        spacing: 0
                        Item {
                            Layout.preferredWidth: 40
                            Layout.fillHeight: true
                            visible: page.k === 0
                            ZentravoCheckBox {
                                id: check
                                objectName: "wizardCheck_" + model.mac
                                anchors.centerIn: parent
                                enabled: page.selectionEnabled
                                checked: model.checked
                                Accessible.name: row.rowName
                                onToggled: {
                                    smartWizardController.select(row.rowIndex, checked)
                                    // The model decides (a second recorder unchecks the first).
                                    checked = Qt.binding(function() { return model.checked })
                                }
                            }
                        }
                        Item {
                            Layout.preferredWidth: 60
                            Layout.fillHeight: true
                            Image {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                source: page.typeIcon(model.deviceType)
                                Accessible.ignored: true
                            }
                        }
                        Row {
                            Layout.preferredWidth: 170
                            spacing: Style.tinyMargins
                            ZentravoText {
                                objectName: "wizardIp_" + model.mac
                                text: model.ip
                            }
                            ZentravoText {
                                visible: model.dhcp
                                text: "DHCP"
                                color: Style.colors.blueDarkTheme
                                font.pixelSize: Style.tinyFontPixelSize
                            }
                        }
                        ZentravoText {
                            Layout.preferredWidth: 170
                            text: model.mac
                        }
                        Item {
                            Layout.preferredWidth: 60
                            Layout.fillHeight: true
                            ZentravoImageButton {
                                id: previewButton
                                objectName: "wizardPreview_" + model.mac
                                anchors.centerIn: parent
                                enabled: model.status === SmartWizardDeviceEnum.NO_ERRORS && !page.previewStarting
                                imageSource: enabled ? "qrc:/res/images/preview_enabled.png" : "qrc:/res/images/preview_disabled.png"
                                tooltipText: qsTrId("common.buttons.play_video") + " " + model.ip
                                onClicked: page.openPreview(row.rowIndex, model.deviceType, previewButton)
                            }
                        }
                        Item {
                            Layout.preferredWidth: 60
                            Layout.fillHeight: true
                            visible: page.k === 0
                            ZentravoImageButton {
                                objectName: "wizardEdit_" + model.mac
                                anchors.centerIn: parent
                                imageSource: "qrc:/res/images/SettingsDark.png"
                                hoveredImageSource: "qrc:/res/images/Settings.png"
                                tooltipText: qsTrId("common.buttons.edit") + " " + model.ip
                                onClicked: page.openEditPopup(row.rowIndex)
                            }
                        }
                        ZentravoText {
                            objectName: "wizardStatus_" + model.mac
                            Layout.fillWidth: true
                            text: page.statusText(model.status)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: model.status === SmartWizardDeviceEnum.NO_ERRORS ? Style.colors.successColor
                                                                                    : Style.colors.failureColor
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Style.margins
                ZentravoButton {
                    id: selectAllButton
                    objectName: "wizardSelectAll"
                    visible: page.k === 0
                    checkable: true
                    enabled: page.selectionEnabled
                    text: checked ? qsTrId("common.buttons.select_none") : qsTrId("common.buttons.select_all")
                    onToggled: smartWizardController.selectAll(checked)
                }
                Item { Layout.fillWidth: true }
                ZentravoGreenButton {
                    objectName: "wizardNext"
                    text: qsTrId("common.buttons.wizard_next")
                    rightImageSource: "qrc:/res/images/arrow_white2.png"
                    enabled: page.nextEnabled
                    onClicked: page.pressNext()
                }
            }
        }
    }

    // The parent window's search panel field, or the fallback when there is none.
    function parentWindowText(name, fallback) {
        var window = Window.window ? Window.window.parentWindow : null
        if (window && window[name] && window[name].text !== undefined && window[name].text !== "")
            return window[name].text
        return fallback
    }
}
