import QtQuick 2.15
import QtTest 1.15
import QtQuick.Window 2.15
import "qrc:/qml/SmartWizardPage"

// The wizard's stage dialogs on their own: what enables Apply, what Apply hands to the controller,
// the time dialog's preset and zone list, and a picture of each for review.
TestCase {
    id: test
    name: "WizardSettingDialogs"
    when: windowShown
    property var dialog: null

    // Stands in for the wizard's controller and channel model: records what the dialogs hand over.
    QtObject {
        id: controller
        property var calls: []
        function record(name, args) { calls.push({ name: name, args: args }) }
        function changePassword(password) { record("changePassword", [password]) }
        function getLocalSystemTime() { return [18, "03.02.2025", "07:05"] }
        // The settings' time page's list: the wizard's controller hands over the same one.
        function timeZoneNames() { return timeSettings.timeZoneNames }
        function ntpServers() { return timeSettings.ntpServers }
        function setTimeSettings(values) { record("setTimeSettings", values) }
        function setWriteMode(allDay) { record("setWriteMode", [allDay]) }
        function setDigitalChannelSettings() { record("setDigitalChannelSettings", []) }
    }
    QtObject {
        id: channels
        property var calls: []
        property var indexes: [0, 1, -1]
        function stopAllVideo() { calls.push("stopAllVideo") }
        function play(row, views, type) { calls.push("play " + row) }
        function getDigitalCameralist() { return ["127.0.0.3", "127.0.0.4"] }
        function getDigitalCameraIndex(row) { return row >= 2 ? indexes[row - 2] : -1 }
        function setDigitalCameraIndex(row, index) { calls.push("camera " + row + " " + index) }
    }
    // Two analog and three digital channels of a recorder.
    ListModel {
        id: channelRows
        ListElement { channelNumber: "1"; isAnalogChannel: true; channelName: "Hall" }
        ListElement { channelNumber: "2"; isAnalogChannel: true; channelName: "Stairs" }
        ListElement { channelNumber: "3"; isAnalogChannel: false; channelName: "Gate" }
        ListElement { channelNumber: "4"; isAnalogChannel: false; channelName: "Yard" }
        ListElement { channelNumber: "5"; isAnalogChannel: false; channelName: "" }
    }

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
    function child(name) {
        var found = findChild(dialog.contentItem, name)
        verify(found !== null, name)
        return found
    }
    function open(file, extra) {
        var component = Qt.createComponent("qrc:/qml/SmartWizardPage/" + file)
        verify(component.status === Component.Ready, component.errorString())
        controller.calls = []
        channels.calls = []
        var properties = { controller: controller, channels: channels }
        for (var key in extra || {})
            properties[key] = extra[key]
        dialog = component.createObject(null, properties)
        verify(dialog !== null)
        dialog.show()
        tryCompare(dialog, "visible", true)
        waitForRendering(dialog.contentItem)
    }
    function save(name) {
        verify(popupEmitter.saveWindow(dialog, artifactsDir + "/" + name + ".png"))
    }
    function apply() {
        var button = child("wizardDialogApply")
        verify(button.enabled)
        mouseClick(button)
        tryCompare(dialog, "visible", false)
    }
    function cleanup() {
        if (dialog)
            dialog.destroy()
        dialog = null
    }

    function test_password_needs_two_equal_fit_entries() {
        open("DialogChangePassword.qml")
        var first = child("newPasswordField"), second = child("confirmPasswordField")
        var button = child("wizardDialogApply")
        save("wizard-dialog-password")
        var cases = [
            { a: "", b: "", ok: false, why: "empty" },
            { a: "Secret-1", b: "Secret-2", ok: false, why: "different" },
            { a: "has;semicolon", b: "has;semicolon", ok: false, why: "the QR text's separator" },
            { a: "p\u00e4ss", b: "p\u00e4ss", ok: false, why: "not ASCII" },
            { a: " Secret-1~", b: " Secret-1~", ok: true, why: "printable ASCII" },
            { a: "x".repeat(31), b: "x".repeat(31), ok: true, why: "31 characters" },
        ]
        for (var i = 0; i < cases.length; ++i) {
            first.text = cases[i].a
            second.text = cases[i].b
            compare(button.enabled, cases[i].ok, cases[i].why)
        }
        first.text = "y".repeat(40)
        compare(first.text.length, 31, "at most 31 characters")
        // Hidden until the eye is pressed: a screen reader is told it is a password.
        compare(first.echoMode, TextInput.Password)
        first.clicked()
        compare(first.echoMode, TextInput.Normal)
        compare(second.echoMode, TextInput.Normal)
        first.text = "Secret-1"
        second.text = "Secret-1"
        apply()
        compare(controller.calls.length, 1)
        compare(controller.calls[0].name, "changePassword")
        compare(controller.calls[0].args[0], "Secret-1")
    }

    function test_time_opens_with_the_pc_and_refuses_dates_that_do_not_exist() {
        open("DialogSetTime.qml")
        var local = controller.getLocalSystemTime()
        var zone = child("timeZoneBox"), date = child("dateField"), time = child("timeField")
        var ntp = child("ntpSwitch"), button = child("wizardDialogApply")
        compare(zone.count, 34)
        compare(zone.currentIndex, local[0])
        compare(zone.model[18], qsTrId("devices.settings.timezone.timezone_gmt_p_0330"))
        compare(zone.model[14], qsTrId("devices.settings.timezone.timezone_gmt"))
        compare(zone.model[19], qsTrId("devices.settings.timezone.timezone_gmt_p_0400"))
        compare(date.text, local[1])
        compare(time.text, local[2])
        verify(!date.enabled, "NTP is on")
        save("wizard-dialog-time")
        mouseClick(ntp)
        compare(ntp.checked, false)
        verify(date.enabled)
        var cases = [
            { date: "31.02.2025", time: "10:00", ok: false },
            { date: "29.02.2023", time: "10:00", ok: false },
            { date: "29.02.2024", time: "10:00", ok: true },
            { date: "00.01.2024", time: "10:00", ok: false },
            { date: "01.01.2024", time: "1_:00", ok: false },
            { date: "01.01.2024", time: "23:59", ok: true },
        ]
        for (var i = 0; i < cases.length; ++i) {
            date.text = cases[i].date
            time.text = cases[i].time
            compare(button.enabled, cases[i].ok, cases[i].date + " " + cases[i].time)
        }
        date.text = "31.02.2025"
        mouseClick(ntp) // NTP on again: the date is not the operator's any more
        compare(ntp.checked, true)
        verify(button.enabled)
        apply()
        compare(controller.calls.length, 1)
        compare(controller.calls[0].name, "setTimeSettings")
        // NTP on, first server, the PC's date for the one that does not exist, the typed time,
        // daylight saving on, the zone +03:30.
        compare(controller.calls[0].args, [true, 0, "03.02.2025", "23:59", true, 18])
    }

    function test_write_mode_sends_the_choice() {
        open("DialogWriteMode.qml")
        var allDay = child("allDayRecording"), onlyMotion = child("onlyMotionRecording")
        verify(allDay.checked)
        save("wizard-dialog-write-mode")
        mouseClick(onlyMotion)
        verify(onlyMotion.checked && !allDay.checked)
        apply()
        compare(controller.calls.length, 1)
        compare(controller.calls[0].args, [false])
    }

    function test_channel_dialog_shows_the_choices_and_applies_through_the_controller() {
        open("DialogEditDigitalChannels.qml", { channelRows: channelRows })
        var table = child("channelTable")
        compare(table.count, 5)
        compare(child("channelPreviewArea").width, 338)
        tryVerify(function() { return findChild(table, "cameraBox2") !== null })
        var box2 = findChild(table, "cameraBox2"), box4 = findChild(table, "cameraBox4")
        compare(box2.currentIndex, 0)
        compare(box2.count, 2)
        compare(box4.currentIndex, -1)
        verify(!findChild(table, "cameraBox0").visible, "an analog row has no camera to choose")
        compare(findChild(table, "channelName3").text, "Yard")
        save("wizard-dialog-channels")
        // Another row selected: its picture replaces the one shown.
        table.currentIndex = 3
        compare(channels.calls.slice(-2), ["stopAllVideo", "play 3"])
        // A name edit reaches the row.
        var name = findChild(table, "channelName4")
        name.text = "Back door"
        name.textEdited()
        compare(channelRows.get(4).channelName, "Back door")
        apply()
        compare(controller.calls.length, 1)
        compare(controller.calls[0].name, "setDigitalChannelSettings")
        // The first row's picture when it opened; stopped before the write.
        compare(channels.calls[0], "stopAllVideo")
        compare(channels.calls[1], "play 0")
        compare(channels.calls[channels.calls.length - 1], "stopAllVideo")
    }

    ListModel {
        id: sampleCodes
        ListElement { qrCode: "1;1;1;admin;Secret-1;001A2B3C4D5E" }
        ListElement { qrCode: "2;1;1;admin;Secret-1;001A2B3C4D5F" }
    }
    Component {
        id: finalWindow
        Window {
            width: 1230
            height: 690
            property alias page: finalPage
            AddDevice {
                id: finalPage
                anchors.fill: parent
                qrCodes: sampleCodes
                recorderMode: false
                // In the stage order: firmware, reset, operating mode, static address, password, time...
                states: ["DONE", "NONE", "DONE", "NONE", "DONE", "FAILED"]
            }
        }
    }

    Component {
        id: notSupportedWindow
        Window {
            width: 1230
            height: 690
            property alias page: notSupportedPage
            AddDevice {
                id: notSupportedPage
                anchors.fill: parent
                qrCodes: sampleCodes
                states: ["DONE", "DONE", "DONE", "DONE", "NOT SUPPORTED", "NOT SUPPORTED", "DONE"]
            }
        }
    }

    // A stage that some device could not do keeps that state on the final page, which names it and
    // says the device kept what it had; a run without one says nothing of the kind.
    function test_final_page_names_the_stages_a_device_could_not_do() {
        var win = notSupportedWindow.createObject(null)
        win.show()
        tryCompare(win, "visible", true)
        var list = findChild(win.page, "wizardStateList")
        compare(list.stateOf("CHANGE PASSWORD"), "NOT SUPPORTED")
        compare(list.stateOf("SET TIME"), "NOT SUPPORTED")
        var note = findChild(win.page, "wizardNotSupportedText")
        verify(note.visible)
        verify(note.text.indexOf(qsTrId("wizards.smartwizard.stages.change_device_password")) >= 0, note.text)
        verify(note.text.indexOf(qsTrId("wizards.smartwizard.stages.date_and_time")) >= 0, note.text)
        verify(note.text.indexOf(qsTrId("wizards.smartwizard.stages.firmware_upgrade")) < 0, note.text)
        win.destroy()

        win = finalWindow.createObject(null)
        win.show()
        tryCompare(win, "visible", true)
        verify(!findChild(win.page, "wizardNotSupportedText").visible)
        win.destroy()
    }

    // The final page: how the stages ended, a code per device that a phone's reader decodes to the
    // device's text, and OK that ends the wizard.
    function test_final_page_shows_decodable_codes_and_the_stage_states() {
        var win = finalWindow.createObject(null)
        win.show()
        tryCompare(win, "visible", true)
        var page = win.page
        var list = findChild(page, "wizardStateList")
        compare(list.stateOf("SEARCH"), "DONE")
        compare(list.stateOf("ADD DEVICE"), "DONE")
        compare(list.stateOf("CHANGE PASSWORD"), "DONE")
        compare(list.stateOf("SET TIME"), "FAILED")
        compare(list.stateOf("FORMAT STORAGE"), "NONE")
        compare(list.stateOf("GET DIGITAL SETTINGS"), "", "cameras only: the recorder stages are not listed")
        var qrList = findChild(page, "wizardQrList")
        compare(qrList.count, 2)
        waitForRendering(page)
        var path = artifactsDir + "/wizard-final-page.png"
        verify(popupEmitter.saveWindow(win, path))
        compare(popupEmitter.decodeQrCodes(path), ["1;1;1;admin;Secret-1;001A2B3C4D5E"],
                "the first code, the one in sight")
        var finished = 0
        page.finish.connect(function() { ++finished })
        mouseClick(findChild(page, "wizardFinish"))
        compare(finished, 1)
        win.destroy()
    }
}
