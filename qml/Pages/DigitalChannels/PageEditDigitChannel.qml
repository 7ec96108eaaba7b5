import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import Main 1.0
import ".."
import "../../style"

// One digital channel of the connected recorder: a used one changed or cleared, or a free one
// filled, by hand or from a camera the recorder finds on its network.
SettingsPageFrame {
    id: page
    objectName: "pageEditDigitChannel"
    title: qsTrId("devices.settings.video_settings.digital_channels") + " " + channelNumber
    // Filling a free channel (true) or changing a used one (false).
    property bool newChannel: false
    property string channelNumber: ""
    property int foundRow: -1
    // What the page keeps of a chosen camera for the address dialog.
    property string keptMac: "00:00:00:00:00:00"
    property string keptMask: "255.255.255.255"
    property string keptGateway: "192.168.0.1"
    property int keptDeviceType: 0
    readonly property bool canApply: address.text !== "" && mainController.validateIPv4(address.text)
                                     && login.text !== "" && password.text !== "" && port.value > 0

    function init(data) {
        newChannel = data === true
        var row = modelChannelList.currentConfiguration
        channelNumber = row >= 0 ? modelChannelList.data(modelChannelList.index(row, 0), 257) : ""
        foundRow = -1
        if (newChannel) {
            configName.text = ""
            protocol.currentIndex = 0
            stream.currentIndex = 0
            address.text = ""
            port.setValue(34567)
            login.text = mainController.factoryUser
            password.text = ""
        } else {
            configName.text = modelChannelList.digitConfigName()
            protocol.currentIndex = modelChannelList.digitConfigProtocol() !== 0 ? 1 : 0
            stream.currentIndex = modelChannelList.digitStreamType() === 1 ? 1 : 0
            address.text = modelChannelList.digitIpAdress()
            port.setValue(modelChannelList.digitPort())
            login.text = modelChannelList.digitUserName()
            password.text = modelChannelList.digitPassword()
        }
        password.shown = false
    }
    function cleanup() { digitSearchDeviceList.delete_pDigitDepiceList() }

    function apply() {
        if (!canApply)
            return
        if (newChannel) {
            modelChannelList.addNewDevice(login.text, password.text, address.text, protocol.currentIndex,
                                          port.value, configName.text, stream.currentIndex)
        } else {
            modelChannelList.setDigitChannelEnable()
            modelChannelList.setDigitConfigName(configName.text)
            modelChannelList.setDigitConfigProtocol(protocol.currentIndex)
            modelChannelList.setDigitStreamType(stream.currentIndex)
            modelChannelList.setDigitIpAdress(address.text)
            modelChannelList.setDigitPort(port.value)
            modelChannelList.setDigitUserName(login.text)
            modelChannelList.setDigitPassword(password.text)
        }
        modelChannelList.setDigitalChannelSettings()
        modelChannelList.showNewPage(PageId.DIGITAL_CHANNEL, true)
    }
    function remove() {
        modelChannelList.deleteDevice()
        modelChannelList.setDigitalChannelSettings()
        modelChannelList.showNewPage(PageId.DIGITAL_CHANNEL, true)
    }
    function search() {
        foundRow = -1
        if (digitSearchDeviceList.rowCount() > 0) {
            digitSearchDeviceList.delete_pDigitDepiceList()
            digitSearchDeviceList.refreshModel()
        }
        digitSearchDeviceList.searchDeviceDeviceList()
    }
    function chooseFound(row, chosen) {
        foundRow = chosen ? row : -1
        if (!chosen)
            return
        configName.text = digitSearchDeviceList.getDeviceName(row)
        address.text = digitSearchDeviceList.getIpAdress(row)
        port.setValue(digitSearchDeviceList.getPort(row))
        protocol.currentIndex = digitSearchDeviceList.getDeviceProtocol(row) !== 0 ? 1 : 0
        if (typeof approot !== "undefined") {
            login.text = approot.editDefaultLogin.text
            password.text = approot.editDefaultPassword.text
        }
        keptMac = digitSearchDeviceList.getMacAdress(row)
        keptMask = digitSearchDeviceList.getSubmask(row)
        keptGateway = digitSearchDeviceList.getGateway(row)
        keptDeviceType = digitSearchDeviceList.getDeviceType(row)
    }
    // The address dialog of a found camera (its button stays hidden: the dialog changes only what
    // this form holds, not the camera).
    function openAddressDialog() {
        digitSearchDeviceList.newTempSettings()
        digitSearchDeviceList.tempIpAdress = address.text
        digitSearchDeviceList.tempSubmask = keptMask
        digitSearchDeviceList.tempGatwey = keptGateway
        digitSearchDeviceList.tempUserName = login.text
        digitSearchDeviceList.tempPassword = password.text
        digitSearchDeviceList.tempMacAdress = keptMac
        digitSearchDeviceList.tempPort = port.value
        if (typeof approot !== "undefined")
            approot.popup.showDialog("qrc:/qml/Pages/DigitalChannels/DialogChangeIP.qml", { id: ContextId.Undefined })
    }

    component FormField: ZentravoTextField {
        width: page.fieldWidth
        validatorType: EnumValidatorTypes.ascii
        maximumLength: 31
    }

    SettingsRow {
        visible: false
        labelWidth: page.labelWidth
        label: qsTrId("Configuration name")
        FormField { id: configName; objectName: "configNameField"; accessibleName: qsTrId("Configuration name") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.video_settings.digital_channels.protocol")
        ZentravoComboBox {
            id: protocol
            objectName: "protocolBox"
            width: page.fieldWidth
            model: [qsTrId("Native"), qsTrId("Onvif")]
            Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.protocol")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.video_settings.digital_channels.channel")
        // The recorder's number of the channel being edited; no field of the channel takes another.
        ZentravoText {
            objectName: "channelNumber"
            height: Style.textFieldSize.height
            verticalAlignment: Text.AlignVCenter
            text: page.channelNumber
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.channel") + " " + text
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.video_settings.digital_channels.stream")
        ZentravoComboBox {
            id: stream
            objectName: "streamBox"
            width: page.fieldWidth
            model: [qsTrId("devices.settings.video_settings.digital_channels.stream.mainstream"),
                    qsTrId("devices.settings.video_settings.digital_channels.stream.substream")]
            Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.stream")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.ip_address")
        Row {
            spacing: Style.smallMargins
            FormField {
                id: address
                objectName: "channelAddressField"
                maximumLength: 15
                valid: text === "" || mainController.validateIPv4(text)
                accessibleName: qsTrId("connection.method.ip_address")
            }
            ZentravoButton {
                objectName: "channelNetworkButton"
                visible: false
                enabled: page.foundRow >= 0
                text: qsTrId("Network")
                onClicked: page.openAddressDialog()
            }
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("connection.method.port")
        ZentravoSpinBox {
            id: port
            objectName: "channelPortBox"
            from: 1
            to: 65535
            accessibleName: qsTrId("connection.method.port")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.login_w_colon")
        FormField { id: login; objectName: "channelLoginField"; accessibleName: qsTrId("user.credentials.login") }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("user.credentials.password_w_colon")
        FormField {
            id: password
            objectName: "channelPasswordField"
            property bool shown: false
            echoMode: shown ? TextInput.Normal : TextInput.Password
            rightImageSource: shown ? "qrc:/res/images/PasswordON.png" : "qrc:/res/images/PasswordOFF.png"
            rightImageName: shown ? qsTrId("common.buttons.hide") : qsTrId("common.buttons.show")
            accessibleName: qsTrId("user.credentials.password")
            onClicked: shown = !shown
        }
    }
    ZentravoHorzLine { width: page.labelWidth + page.fieldWidth }
    Row {
        spacing: Style.smallMargins
        ZentravoText {
            width: page.labelWidth
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            text: qsTrId("devices.settings.video_settings.digital_channels.search_local_devices")
        }
        ZentravoButton {
            objectName: "searchCameras"
            text: qsTrId("common.buttons.search")
            Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.search_local_devices")
            onClicked: page.search()
        }
    }

    readonly property var foundColumns: [
        { title: "", width: 0.10 },
        { title: qsTrId("devices.settings.video_settings.digital_channels.camera"), width: 0.05 },
        { title: qsTrId("connection.method.ip_address"), width: 0.20 },
        { title: qsTrId("connection.method.port"), width: 0.10 },
        { title: qsTrId("connection.method.mac_address"), width: 0.35 },
        { title: qsTrId("devices.settings.video_settings.digital_channels.protocol"), width: 0.20 }
    ]
    readonly property real tableWidth: column.width
    Row {
        visible: foundTable.count > 0
        Repeater {
            model: page.foundColumns
            ZentravoText {
                width: page.tableWidth * modelData.width
                text: modelData.title
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }
    ListView {
        id: foundTable
        objectName: "foundCameraTable"
        visible: count > 0
        width: page.tableWidth
        height: contentHeight
        interactive: false
        model: digitSearchDeviceList
        Accessible.role: Accessible.Table
        Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.search_local_devices")
        delegate: Rectangle {
            id: cameraRow
            readonly property bool chosen: page.foundRow === index
            readonly property var values: [model.index1, model.ipAdress, model.devicePort, model.macAdress, model.protocol]
            width: foundTable.width
            height: Style.buttonSize.height
            color: chosen ? Style.colors.lightGray : "transparent"
            MouseArea {
                anchors.fill: parent
                onClicked: page.chooseFound(index, !cameraRow.chosen)
            }
            Row {
                anchors.fill: parent
                ZentravoCheckBox {
                    objectName: "foundCameraCheck_" + index
                    width: page.tableWidth * page.foundColumns[0].width
                    anchors.verticalCenter: parent.verticalCenter
                    checked: cameraRow.chosen
                    Accessible.name: qsTrId("devices.settings.video_settings.digital_channels.camera") + " "
                                     + model.index1 + ", " + model.ipAdress
                    onToggled: {
                        page.chooseFound(index, checked)
                        checked = Qt.binding(function() { return cameraRow.chosen })
                    }
                }
                Repeater {
                    model: cameraRow.values
                    ZentravoText {
                        width: page.tableWidth * page.foundColumns[index + 1].width
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: modelData === undefined ? "" : modelData
                    }
                }
            }
        }
    }
    Row {
        spacing: Style.smallMargins
        ZentravoGreenButton {
            objectName: "applyDigitalChannel"
            text: qsTrId("common.buttons.apply")
            enabled: page.canApply
            onClicked: page.apply()
        }
        ZentravoButton {
            objectName: "cancelDigitalChannel"
            text: qsTrId("common.buttons.cancel")
            onClicked: modelChannelList.showNewPage(PageId.DIGITAL_CHANNEL, false)
        }
        ZentravoRedButton {
            objectName: "deleteDigitalChannel"
            text: qsTrId("common.buttons.delete")
            onClicked: page.remove()
        }
    }
    Connections {
        target: digitSearchDeviceList
        function onUpdateSettingsTemp() {
            address.text = digitSearchDeviceList.tempIpAdress
            login.text = digitSearchDeviceList.tempUserName
            password.text = digitSearchDeviceList.tempPassword
            port.setValue(digitSearchDeviceList.tempPort)
            page.keptMask = digitSearchDeviceList.tempSubmask
            page.keptGateway = digitSearchDeviceList.tempGatwey
            page.keptMac = digitSearchDeviceList.tempMacAdress
        }
        function onModelReset() { page.foundRow = -1 }
    }
}
