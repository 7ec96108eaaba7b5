import QtQuick 2.15
import QtTest 1.15
import SmartWizardDeviceEnum 1.0
import "qrc:/qml/SmartWizardPage"

// The wizard's static-address dialog and row edit popup: their fields, the faults they show, and
// that only well-formed addresses leave them.
TestCase {
    id: test
    name: "WizardDialogs"
    when: windowShown

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var children = item.children || []
        for (var i = 0; i < children.length; ++i) {
            var found = findChild(children[i], name)
            if (found)
                return found
        }
        return null
    }
    property var dialog: null
    function child(name) {
        var found = findChild(dialog.contentItem, name)
        verify(found, "no " + name)
        return found
    }
    function type(name, text) { child(name).text = text }
    function fill(values) {
        var names = ["staticIpFirst", "staticIpLast", "staticIpGateway", "staticIpMask", "staticIpDns1", "staticIpDns2"]
        for (var i = 0; i < names.length; ++i)
            type(names[i], values[i])
    }

    // What the dialog asks of the wizard's controller: the suggestion, and the stage's start.
    QtObject {
        id: controller
        property var suggestion: []
        property var applied: null
        signal setCurrentStateInprogress(string stage)
        function getSystemConfig() { return suggestion }
        function setStaticIP(config) {
            applied = config
            setCurrentStateInprogress("STATIC IP")
        }
    }
    SignalSpy { id: started; target: controller; signalName: "setCurrentStateInprogress" }

    function open(suggestion) {
        if (dialog)
            dialog.destroy()
        controller.suggestion = suggestion
        controller.applied = null
        var component = Qt.createComponent("qrc:/qml/SmartWizardPage/DialogStaticIP.qml")
        verify(component.status === Component.Ready, component.errorString())
        dialog = component.createObject(null, { controller: controller })
        verify(dialog !== null)
        dialog.show()
        tryCompare(dialog, "visible", true)
        started.clear()
    }
    function init() { open([]) }
    function cleanup() {
        if (dialog)
            dialog.destroy()
        dialog = null
    }

    function test_fault_marks_its_field_and_keeps_apply_off() {
        var apply = child("wizardDialogApply")
        fill(["192.168.1.2", "192.168.1.254", "192.168.1.1", "255.255.255.0", "192.168.1.1", "8.8.8.8"])
        verify(apply.enabled)
        verify(!child("staticIpError").visible)
        type("staticIpMask", "255.0.255.0")
        verify(!apply.enabled)
        verify(!child("staticIpMask").valid)
        verify(child("staticIpGateway").valid)
        compare(child("staticIpError").text, qsTrId("devices.settings.networking.errors.bad_mask"))
        mouseClick(apply)
        verify(dialog.visible, "a refused Apply keeps the dialog")
        compare(started.count, 0)
        type("staticIpMask", "255.255.255.0")
        type("staticIpLast", "192.168.1.1")
        type("staticIpFirst", "192.168.1.9")
        verify(!child("staticIpFirst").valid)
        verify(!apply.enabled, "first above last")
    }

    // The stage waits for the dialog: the window manager's close does not end it.
    function test_only_apply_ends_the_dialog() {
        dialog.close()
        verify(dialog.visible)
    }

    // The suggestion (gateway, mask, DNS 1, DNS 2, first, last) fills the fields; Apply closes the dialog
    // and hands the six texts to the stage as first, last, gateway, mask, DNS 1, DNS 2.
    function test_suggestion_filled_and_applied_in_the_stage_order() {
        open(["10.1.2.254", "255.255.0.0", "10.1.2.254", "8.8.4.4", "10.1.0.2", "10.1.255.254"])
        compare(child("staticIpFirst").text, "10.1.0.2")
        compare(child("staticIpLast").text, "10.1.255.254")
        compare(child("staticIpGateway").text, "10.1.2.254")
        compare(child("staticIpMask").text, "255.255.0.0")
        compare(child("staticIpDns2").text, "8.8.4.4")
        var apply = child("wizardDialogApply")
        verify(apply.enabled)
        type("staticIpDns2", "8.8.8.8")
        mouseClick(apply)
        tryCompare(dialog, "visible", false)
        compare(started.count, 1)
        compare(controller.applied, ["10.1.0.2", "10.1.255.254", "10.1.2.254", "255.255.0.0", "10.1.2.254", "8.8.8.8"])
    }
    // No checked device: nothing is suggested and nothing can be applied.
    function test_no_suggestion_leaves_apply_off() {
        compare(child("staticIpGateway").text, "")
        verify(!child("wizardDialogApply").enabled)
    }

    // The row edit: the row's settings and login, the factory user for a row without one, and the
    // save on the row that holds the same device when the table was re-sorted meanwhile.
    QtObject {
        id: table
        property var macs: ["00:12:41:6B:00:01", "00:12:41:6B:00:02"]
        function rowCount() { return macs.length }
        function index(row, column) { return row }
        function data(index, role) { return role === SmartWizardDeviceEnum.MacRole ? macs[index] : undefined }
    }
    QtObject {
        id: editController
        property var saved: []
        function getNetworkConfig(row) {
            return row === 1 ? ["192.168.1.20", "255.255.255.0", "192.168.1.1", "192.168.1.1", "8.8.8.8", "", ""] : []
        }
        function setNetworkConfig(row, config) { saved = saved.concat([[row, config]]) }
    }
    Component {
        id: popupComponent
        ConfigDevicePopup { rows: table; controller: editController; factoryUser: "installer" }
    }
    function test_row_edit_saves_on_the_same_device() {
        var popup = createTemporaryObject(popupComponent, test)
        popup.openFor(1)
        tryCompare(popup, "opened", true)
        var item = popup.contentItem
        compare(findChild(item, "editAddress").text, "192.168.1.20")
        compare(findChild(item, "editDns2").text, "8.8.8.8")
        compare(findChild(item, "editLogin").text, "installer")
        var save = findChild(item, "editSave")
        verify(save.enabled)
        findChild(item, "editMask").text = "255.255.0.255"
        verify(!save.enabled)
        findChild(item, "editMask").text = "255.255.0.0"
        findChild(item, "editAddress").text = " 192.168.2.30 "
        findChild(item, "editPassword").text = "secret"
        table.macs = ["00:12:41:6B:00:02", "00:12:41:6B:00:01"]
        mouseClick(save)
        tryCompare(popup, "opened", false)
        compare(editController.saved, [[0, ["192.168.2.30", "255.255.0.0", "192.168.1.1", "192.168.1.1", "8.8.8.8",
                                            "installer", "secret"]]])
        compare(findChild(item, "editPassword").text, "", "the typed password does not stay behind")
    }

    // One rule for a password wherever the wizard takes one: it leaves as typed, blanks at either
    // end included, so a password the password stage set can be typed back into the row edit.
    QtObject {
        id: passwordController
        property var changed: []
        function changePassword(password) { changed = changed.concat([password]) }
    }
    function rowEditSends(typed) {
        editController.saved = []
        var popup = createTemporaryObject(popupComponent, test)
        popup.openFor(1)
        tryCompare(popup, "opened", true)
        findChild(popup.contentItem, "editPassword").text = typed
        mouseClick(findChild(popup.contentItem, "editSave"))
        tryCompare(popup, "opened", false)
        var saved = editController.saved
        editController.saved = []
        compare(saved.length, 1)
        return saved[0][1][6]
    }
    function passwordStageSends(typed) {
        passwordController.changed = []
        var component = Qt.createComponent("qrc:/qml/SmartWizardPage/DialogChangePassword.qml")
        verify(component.status === Component.Ready, component.errorString())
        var window = createTemporaryObject(component, test, { controller: passwordController, channels: null })
        window.show()
        tryCompare(window, "visible", true)
        findChild(window.contentItem, "newPasswordField").text = typed
        findChild(window.contentItem, "confirmPasswordField").text = typed
        var apply = findChild(window.contentItem, "wizardDialogApply")
        verify(apply.enabled)
        mouseClick(apply)
        tryCompare(window, "visible", false)
        compare(passwordController.changed.length, 1)
        return passwordController.changed[0]
    }
    function test_a_password_leaves_as_typed_everywhere() {
        var places = [{ name: "row edit", send: rowEditSends }, { name: "password stage", send: passwordStageSends }]
        var passwords = [" lead", "trail ", "  both  ", "in side", "plain"]
        for (var p = 0; p < places.length; ++p)
            for (var i = 0; i < passwords.length; ++i)
                compare(places[p].send(passwords[i]), passwords[i], places[p].name + ": '" + passwords[i] + "'")
    }

    // The login and password fields refuse ";", which would break the device's QR text: Save
    // stays off until it is gone.
    function test_row_edit_credentials_take_no_semicolon() {
        var popup = createTemporaryObject(popupComponent, test)
        popup.openFor(1)
        tryCompare(popup, "opened", true)
        var save = findChild(popup.contentItem, "editSave")
        var fields = ["editLogin", "editPassword"]
        for (var i = 0; i < fields.length; ++i) {
            var field = findChild(popup.contentItem, fields[i])
            var kept = field.text
            field.text = "in;staller"
            verify(!field.acceptableInput, fields[i])
            verify(!save.enabled, fields[i])
            field.text = kept
            verify(save.enabled, fields[i])
        }
    }
}
