import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../style"
import ZentravoWizard 1.0

// The static-address stage's dialog: the range the free addresses are taken from, the gateway,
// the mask and two DNS servers, suggested from the PC's network. Apply hands them to the stage,
// once they are addresses a device can take: four numbers 0-255 each, a network mask, and a
// range inside the gateway's network whose first address is not above its last.
WizardDialogWindow {
    id: dialog
    objectName: "dialogStaticIP"
    width: 704
    height: 405
    title: qsTrId("devices.settings.networking.set_static_ip")
    hint: qsTrId("wizards.smartwizard.hints.set_static_ip_request")
    channels: null
    applyEnabled: acceptable
    onApplied: controller.setStaticIP(config())

    readonly property var typed: ({
        first: firstField.text, last: lastField.text, gateway: gatewayField.text,
        mask: maskField.text, dns1: dns1Field.text, dns2: dns2Field.text
    })
    readonly property var errors: AddressChecks.staticIpErrors(typed)
    readonly property bool acceptable: errors.length === 0

    function faulty(field) {
        for (var i = 0; i < errors.length; ++i)
            if (errors[i].field === field)
                return true
        return false
    }
    // The six texts in the stage's order.
    function config() {
        return [typed.first, typed.last, typed.gateway, typed.mask, typed.dns1, typed.dns2].map(function(text) {
            return text.trim()
        })
    }

    Component.onCompleted: {
        var suggestion = controller.getSystemConfig()
        if (suggestion.length === 6) {
            gatewayField.text = suggestion[0]
            maskField.text = suggestion[1]
            dns1Field.text = suggestion[2]
            dns2Field.text = suggestion[3]
            firstField.text = suggestion[4]
            lastField.text = suggestion[5]
        }
        firstField.setFocus(true)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Style.margins
        Keys.onReturnPressed: dialog.apply()
        Keys.onEnterPressed: dialog.apply()

        GridLayout {
            Layout.fillWidth: true
            columns: 3
            columnSpacing: Style.margins
            rowSpacing: Style.margins

            ZentravoText { text: qsTrId("devices.settings.networking.ip_range_w_colon") }
            ZentravoTextField {
                id: firstField
                objectName: "staticIpFirst"
                Layout.fillWidth: true
                accessibleName: qsTrId("wizards.smartwizard.static_ip.range_first")
                valid: !dialog.faulty("first")
                maximumLength: 15
            }
            ZentravoTextField {
                id: lastField
                objectName: "staticIpLast"
                Layout.fillWidth: true
                accessibleName: qsTrId("wizards.smartwizard.static_ip.range_last")
                valid: !dialog.faulty("last")
                maximumLength: 15
            }

            ZentravoText { text: qsTrId("connection.method.gateway_w_colon") }
            ZentravoTextField {
                id: gatewayField
                objectName: "staticIpGateway"
                Layout.fillWidth: true
                accessibleName: qsTrId("connection.method.gateway_w_colon")
                valid: !dialog.faulty("gateway")
                maximumLength: 15
            }
            Item { Layout.fillWidth: true }

            ZentravoText { text: qsTrId("connection.method.netmask_w_colon") }
            ZentravoTextField {
                id: maskField
                objectName: "staticIpMask"
                Layout.fillWidth: true
                accessibleName: qsTrId("connection.method.netmask_w_colon")
                valid: !dialog.faulty("mask")
                maximumLength: 15
            }
            Item { Layout.fillWidth: true }

            ZentravoText { text: qsTrId("connection.method.dns_w_colon") }
            ZentravoTextField {
                id: dns1Field
                objectName: "staticIpDns1"
                Layout.fillWidth: true
                accessibleName: qsTrId("wizards.smartwizard.static_ip.dns_first")
                valid: !dialog.faulty("dns1")
                maximumLength: 15
            }
            ZentravoTextField {
                id: dns2Field
                objectName: "staticIpDns2"
                Layout.fillWidth: true
                accessibleName: qsTrId("wizards.smartwizard.static_ip.dns_second")
                valid: !dialog.faulty("dns2")
                maximumLength: 15
            }
        }
        ZentravoText {
            objectName: "staticIpError"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: !dialog.acceptable
            text: dialog.errors.length > 0 ? qsTrId(dialog.errors[0].error) : ""
            color: Style.colors.failureColor
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Item { Layout.fillHeight: true }
    }
}
