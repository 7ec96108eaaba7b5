import QtQuick 2.15
import QtTest 1.15
import Dialog 1.0
import Main 1.0

// The video page's dialogs in the main window's popup: their fields sit above the line and the
// buttons; the export range dialog checks its range and remembers its texts.
TestCase {
    id: test
    name: "VideoDialogs"
    when: windowShown
    property var win: null

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible !== false)
            return item
        var children = item.children || []
        for (var i = 0; i < children.length; ++i) {
            var found = findChild(children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            var inContent = findChild(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }
    function content() { return win.popup.content }
    function child(name) {
        var found = null
        tryVerify(function() { return (found = findChild(content(), name)) !== null }, 5000, name)
        return found
    }
    function sceneY(item) { return item.mapToItem(null, 0, 0).y }
    // Writes into a field as an edit would (key events of a Qt Quick test reach its own window).
    function type(name, text) {
        var field = child(name)
        field.text = text
        compare(field.text, text)
    }
    function open(source) {
        win.popup.finish()
        win.popup.showDialog(source)
        tryVerify(function() { return content() !== null && content().objectName !== "" })
    }

    function initTestCase() {
        mainConfig.showWizard = false
        var component = Qt.createComponent("qrc:/qml/main.qml")
        verify(component.status === Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win !== null)
        tryCompare(win, "visible", true)
    }
    function cleanupTestCase() { win.destroy() }
    function cleanup() { win.popup.finish() }

    function test_export_range_fields_above_the_buttons_and_the_range_checked() {
        win.popup.defaultValues = {}
        open("qrc:/qml/DialogTimeRange.qml")
        var from = child("timeFrom"), to = child("timeTo"), save = child("saveButton")
        compare(from.text, "00:00")
        compare(to.text, "23:59")
        verify(sceneY(to) + to.height <= sceneY(save), "the fields are above the buttons")
        verify(save.enabled)
        type("timeFrom", "10:05")
        type("timeTo", "10:00")
        verify(!save.enabled, "a range that ends before it begins is not sent")
        type("timeTo", "10:05")
        verify(save.enabled, "one minute")
        type("timeTo", "25:00")
        verify(!save.enabled)
        type("timeTo", "11:30")
        mouseClick(child("cancelButton"))
        tryVerify(function() { return findChild(content(), "dialogTimeRange") === null })
        // Cancelled: the texts are kept for the next opening.
        open("qrc:/qml/DialogTimeRange.qml")
        compare(child("timeFrom").text, "10:05")
        compare(child("timeTo").text, "11:30")
    }

    function test_channel_count_choices_above_the_button() {
        open("qrc:/qml/DeviceTree/DialogChannelCount.qml")
        var four = child("cameras4"), eight = child("cameras8"), ok = child("okButton")
        verify(four.checked)
        verify(sceneY(eight) + eight.height <= sceneY(ok), "the choices are above the button")
        mouseClick(eight)
        verify(eight.checked)
        verify(!four.checked)
    }

    // The device worker waits for exactly one answer: the choice, or "cancel" (0) however the dialog
    // goes without one (its close button, Escape, or another popup in its place).
    function test_channel_count_answers_the_worker_once_data() {
        return [
            { tag: "ok", act: function() { mouseClick(child("cameras8")); mouseClick(child("okButton")) }, answers: [8] },
            { tag: "close button", act: function() { mouseClick(findChild(win.popup.contentItem, "popupCloseButton")) }, answers: [0] },
            { tag: "replaced by a message", act: function() {
                popupEmitter.message("Another popup")
                tryVerify(function() { return content() && content().message === "Another popup" })
            }, answers: [0] }
        ]
    }
    function test_channel_count_answers_the_worker_once(data) {
        var controller = { answers: [], applyChannelCount: function(count) { this.answers.push(count) } }
        win.popup.finish()
        win.popup.show("qrc:/qml/DeviceTree/DialogChannelCount.qml", null, { controller: controller })
        tryVerify(function() { return content() && content().objectName === "dialogChannelCount" })
        data.act()
        win.popup.finish()
        compare(controller.answers, data.answers)
    }
}
