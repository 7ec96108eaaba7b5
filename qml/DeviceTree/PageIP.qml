import QtQuick 2.15
import Dialog 1.0
import "../style"

// The network settings of a found device: address, mask, gateway, DNS and its login; "Auto IP"
// proposes a free address, "Apply" changes the device through the LAN search commands.
WizardPage {
    id: page
    objectName: "pageIP"
    title: qsTrId("devices.settings.networking.network_settings")
    property var model: null
    // A kept index (keepIndex): the list may change while the page is open and while the
    // address is applied; the answer goes to this device or, once it is gone, nowhere.
    property var index: null
    property var device: null
    readonly property bool wizardPage: model !== null && model.objectName === "deviceTreeWizardSearchModel"
    readonly property bool controllerAvailable: typeof deviceController !== "undefined"
    readonly property bool valid: device !== null
                                  && mainController.validateIPv4(address.text) && mainController.validateIPv4(mask.text)
                                  && mainController.validateIPv4(gateway.text) && mainController.validateIPv4(dns1.text)
                                  && (dns2.text === "" || mainController.validateIPv4(dns2.text)) && credentials.valid
    signal finished(bool success, string message)

    function init(args) {
        model = args.model
        index = model.keepIndex(args.index)
        var found = model.itemAsDevice(index)
        device = found.isValid() ? found : null
        if (!device)
            return
        address.text = device.address
        mask.text = device.mask
        gateway.text = device.gateway
        dns1.text = device.dns1
        dns2.text = device.dns2
        credentials.login = device.login
        credentials.password = device.password
        credentials.markValid(device.loginValid)
    }
    function autoIp() {
        if (!controllerAvailable) {
            status.text = qsTrId("common.messages.not_available_yet")
            return
        }
        wizard.block(qsTrId("devices.settings.networking.searching_free_ip"))
        deviceController.findFreeIp("LocalHost")
    }
    function changed() {
        return address.text !== device.address || mask.text !== device.mask || gateway.text !== device.gateway
            || dns1.text !== device.dns1 || dns2.text !== device.dns2
    }
    function apply() {
        if (!valid)
            return
        if (!index.valid) {
            status.text = qsTrId("devices.errors.item_gone")
            return
        }
        if (!wizardPage && model.item(index).highlighted && typeof approot !== "undefined")
            approot.disconnectItem(0)
        if (!changed()) {
            // Only the login changed: the device keeps it (and the list tests it), no command is sent.
            keepCredentials()
            ok(true, "")
            return
        }
        if (!controllerAvailable) {
            status.text = qsTrId("common.messages.not_available_yet")
            return
        }
        var value = device
        value.highlighted = false
        value.login = credentials.login
        value.password = credentials.password
        value.address = address.text
        value.gateway = gateway.text
        value.mask = mask.text
        value.dns1 = dns1.text
        value.dns2 = dns2.text
        value.loginValid = true
        pending = value
        wizard.block(qsTrId("common.messages.applying"))
        deviceController.applyIp(value)
    }
    function keepCredentials() {
        if (credentials.login === device.login && credentials.password === device.password)
            return
        var value = device
        value.login = credentials.login
        value.password = credentials.password
        model.setDevice(value, index)
        device = value
        if (wizardPage)
            model.testLogin(index)
    }
    property var pending: null
    function applyFinished(success, message) {
        if (!visible || pending === null)
            return
        wizard.unblock()
        // A device that left the list meanwhile has no row to update.
        if (success && index.valid)
            model.setDevice(pending, index)
        pending = null
        ok(success, message)
    }
    // The end of the page: the wizard goes back to the checked devices, the dialog answers.
    function ok(success, message) {
        if (wizardPage) {
            if (!success && message !== "") {
                status.text = message
                if (index.valid) {
                    model.testConnection(index)
                    model.testLogin(index)
                }
                return
            }
            wizard.showPage("PageDeviceSearch3", { keepTests: true })
        } else {
            finished(success, message)
        }
    }

    Connections {
        target: page.controllerAvailable ? deviceController : null
        ignoreUnknownSignals: true
        function onFoundFreeIp(ip, netmask, gatewayAddress, firstDns, secondDns) {
            if (!page.visible)
                return
            wizard.unblock()
            // None found: the fields keep what they had.
            if (ip === "") {
                status.text = qsTrId("devices.settings.config.general_error")
                return
            }
            status.text = ""
            address.text = ip
            mask.text = netmask
            gateway.text = gatewayAddress
            dns1.text = firstDns
            dns2.text = secondDns
        }
        function onApplyIpFinished(success, message) { page.applyFinished(success, message) }
    }

    Grid {
        anchors.horizontalCenter: parent.horizontalCenter
        columns: 2
        columnSpacing: Style.margins
        rowSpacing: Style.smallMargins
        visible: page.device !== null
        ZentravoText { text: qsTrId("IP:") }
        ZentravoTextField { id: address; accessibleName: qsTrId("IP:"); objectName: "ipAddressField"; width: 220; valid: mainController.validateIPv4(text) }
        ZentravoText { text: qsTrId("connection.method.netmask_w_colon") }
        ZentravoTextField { id: mask; accessibleName: qsTrId("connection.method.netmask_w_colon"); objectName: "maskField"; width: 220; valid: mainController.validateIPv4(text) }
        ZentravoText { text: qsTrId("connection.method.gateway_w_colon") }
        ZentravoTextField { id: gateway; accessibleName: qsTrId("connection.method.gateway_w_colon"); objectName: "gatewayField"; width: 220; valid: mainController.validateIPv4(text) }
        ZentravoText { text: qsTrId("connection.method.dns_w_colon") }
        ZentravoTextField { id: dns1; accessibleName: qsTrId("connection.method.dns_w_colon"); objectName: "dns1Field"; width: 220; valid: mainController.validateIPv4(text) }
        ZentravoText { text: qsTrId("connection.method.dns_w_colon") }
        ZentravoTextField { id: dns2; accessibleName: qsTrId("connection.method.dns_w_colon") + " 2"; objectName: "dns2Field"; width: 220; valid: text === "" || mainController.validateIPv4(text) }
        Item { width: 1; height: 1 }
        CredentialFields { id: credentials; width: 220 }
        Item { width: 1; height: 1 }
        ZentravoText { id: status; objectName: "ipStatus"; width: 220; wrapMode: Text.WordWrap; color: Style.colors.failureColor }
    }
    leftButtons: [
        ZentravoButton {
            objectName: "prevButton"
            text: page.wizardPage ? qsTrId("common.buttons.wizard_prev") : qsTrId("common.buttons.cancel")
            onClicked: page.wizardPage ? wizard.showPage("PageDeviceSearch3", { keepTests: true }) : wizard.cancel()
        },
        ZentravoButton {
            objectName: "autoIpButton"
            text: "Auto IP"
            enabled: page.device !== null
            onClicked: page.autoIp()
        }
    ]
    buttons: ZentravoButton {
        objectName: "applyButton"
        text: qsTrId("common.buttons.apply")
        enabled: page.valid
        onClicked: page.apply()
    }
}
