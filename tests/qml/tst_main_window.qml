import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import Dialog 1.0
import Main 1.0

TestCase {
    id: test
    name: "MainWindow"
    when: windowShown
    property var win: null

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
        if (item.contentItem && item.contentItem !== item) {
            var inContent = findChild(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    SignalSpy { id: choiceSpy; signalName: "choice" }
    SignalSpy { id: waitCancelSpy; signalName: "cancel" }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        verify(component.status === Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win !== null)
        tryCompare(win, "visible", true)
        choiceSpy.target = win.popup
        waitCancelSpy.target = win.wait
    }
    function cleanupTestCase() {
        win.destroy()
    }
    function init() {
        choiceSpy.clear()
        waitCancelSpy.clear()
    }
    function cleanup() {
        win.popup.finish()
        win.wait.hide()
    }

    function test_a_screenshot() {
        compare(win.title.indexOf("Zentravo    21.03.21.L"), 0)
        waitForRendering(win.contentItem)
        verify(popupEmitter.saveWindow(win, screenshotPath), "the main window is saved as " + screenshotPath)
    }

    function test_z_panels_are_drawn() {
        var folder = screenshotPath.substring(0, screenshotPath.lastIndexOf("/"))
        win.settings.open()
        verify(win.settings.isOpen)
        // The sheet slides in from the right to its full width.
        var sheet = findChild(win.settings, "settingsSheet")
        verify(sheet)
        tryCompare(sheet, "width", Math.min(550, win.settings.width))
        waitForRendering(win.contentItem)
        verify(popupEmitter.saveWindow(win, folder + "/settings-panel.png"))
        win.settings.close()
        tryCompare(sheet, "width", 0)
        verify(!win.settings.visible)
        popupEmitter.choice("Delete the device?", ContextId.Undefined, null,
                            [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
        popupEmitter.waitShort("Connecting", ContextId.Undefined)
        tryCompare(win.popup, "opened", true)
        compare(win.popup.content.message, "Delete the device?")
        verify(win.wait.visible)
        compare(win.wait.message, "Connecting")
        waitForRendering(win.contentItem)
        verify(popupEmitter.saveWindow(win, folder + "/popup-choice.png"))
    }

    // The tree's wait for a cloud folder's content: named for assistive technology, hidden while
    // no folder is on its way.
    function test_cloud_folder_wait_is_named_and_hidden_without_a_folder_on_its_way() {
        var wait = findChild(win.contentItem, "cloudFolderWait")
        verify(wait, "the tree has the folder's wait")
        compare(cirrodesk.openingFolder, false)
        verify(!wait.visible)
        var busy = findChild(wait, "cloudFolderBusy")
        verify(busy)
        compare(busy.Accessible.name, "Opening the folder")
    }

    function test_message_with_text_only_answers_ok_with_default_context() {
        popupEmitter.message("Hello")
        tryCompare(win.popup, "opened", true)
        compare(win.popup.content.message, "Hello")
        compare(win.popup.title, "Information")
        findChild(win.popup.content, "choice_" + ChoiceId.Ok).clicked()
        compare(choiceSpy.count, 1)
        compare(choiceSpy.signalArguments[0][0], ChoiceId.Ok)
        compare(choiceSpy.signalArguments[0][1].id, ContextId.Undefined)
        verify(!win.popup.opened)
    }

    function test_message_from_worker_thread_arrives() {
        popupEmitter.messageFromThread("From a worker")
        tryCompare(win.popup, "opened", true)
        compare(win.popup.content.message, "From a worker")
    }

    function test_choice_with_cancel() {
        popupEmitter.choice("Delete it?", ContextId.Undefined, 7,
                            [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
        tryCompare(win.popup, "opened", true)
        compare(win.popup.title, "Confirmation")
        verify(win.popup.closeButtonVisible)
        var deleteButton = findChild(win.popup.content, "choice_" + ChoiceId.Delete)
        compare(deleteButton.text, "Delete")
        // Escape and the close button call the content's cancel: the cancel choice answers.
        win.popup.content.cancel()
        compare(choiceSpy.count, 1)
        compare(choiceSpy.signalArguments[0][0], ChoiceId.Cancel)
        compare(choiceSpy.signalArguments[0][1].data, 7)
    }

    function test_choice_button_answers_its_id() {
        popupEmitter.choice("Delete it?", ContextId.Undefined, null,
                            [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
        tryCompare(win.popup, "opened", true)
        findChild(win.popup.content, "choice_" + ChoiceId.Delete).clicked()
        compare(choiceSpy.signalArguments[0][0], ChoiceId.Delete)
    }

    function test_choice_without_cancel_cannot_be_dismissed() {
        popupEmitter.choice("Pick", ContextId.Undefined, null, [{ id: ChoiceId.Yes }, { id: ChoiceId.No }])
        tryCompare(win.popup, "opened", true)
        verify(!win.popup.closeButtonVisible)
        win.popup.content.cancel()
        compare(choiceSpy.count, 0)
        verify(win.popup.opened)
        findChild(win.popup.content, "choice_" + ChoiceId.No).clicked()
        compare(choiceSpy.signalArguments[0][0], ChoiceId.No)
    }

    function test_message_replaces_open_choice_without_answer() {
        popupEmitter.choice("First", ContextId.Undefined, null, [{ id: ChoiceId.Yes }])
        tryCompare(win.popup, "opened", true)
        popupEmitter.message("Second")
        tryCompare(win.popup.content, "message", "Second")
        verify(win.popup.opened)
        compare(choiceSpy.count, 0)
    }

    function test_dialog_document_is_loaded() {
        popupEmitter.dialog("qrc:/qml/DialogError.qml", ContextId.ChangeIP)
        tryCompare(win.popup, "opened", true)
        compare(win.popup.title, "Error")
        compare(win.popup.context.id, ContextId.ChangeIP)
    }

    function test_wait_without_cancel() {
        popupEmitter.waitShort("Connecting", ContextId.Undefined)
        verify(win.wait.visible)
        compare(win.wait.message, "Connecting")
        verify(!findChild(win.wait, "waitCancelButton").visible)
        popupEmitter.setWaitMessage("Still connecting")
        compare(win.wait.message, "Still connecting")
        popupEmitter.closeWait()
        verify(!win.wait.visible)
        compare(waitCancelSpy.count, 0)
    }

    function test_wait_cancel_button_hides_layer_with_context() {
        popupEmitter.waitCancelable("Downloading", ContextId.Downloading)
        var cancelButton = findChild(win.wait, "waitCancelButton")
        verify(cancelButton.visible)
        cancelButton.clicked()
        verify(!win.wait.visible)
        compare(waitCancelSpy.count, 1)
        compare(waitCancelSpy.signalArguments[0][0].id, ContextId.Downloading)
    }

    // Each wait closes only its own: the layer shows the wait asked last while any is open, and the
    // one behind comes back, with its own text, when the front one closes.
    function test_each_wait_closes_only_its_own_data() {
        return [
            { tag: "the export ends first", closes: ["export", "connection"], shown: ["Connecting", ""] },
            { tag: "the connection ends first", closes: ["connection", "export"], shown: ["Downloading 0%", ""] },
            { tag: "a close of another owner", closes: ["settings", "", "export", "connection"],
              shown: ["Downloading 0%", "Downloading 0%", "Connecting", ""] },
        ]
    }
    function test_each_wait_closes_only_its_own(data) {
        popupEmitter.ownedWait("Connecting", "connection")
        popupEmitter.ownedWait("Downloading 0%", "export")
        compare(win.wait.message, "Downloading 0%")
        for (var i = 0; i < data.closes.length; ++i) {
            popupEmitter.closeOwnedWait(data.closes[i])
            compare(win.wait.visible, data.shown[i] !== "", "after the close of '" + data.closes[i] + "'")
            if (data.shown[i] !== "")
                compare(findChild(win.wait, "waitMessage").text, data.shown[i])
        }
    }

    function test_a_wait_behind_another_keeps_its_own_text_and_focus() {
        popupEmitter.ownedUncanceledWait("Rebooting", "settings")
        popupEmitter.ownedWait("Connecting", "connection")
        popupEmitter.setOwnedWaitMessage("Rebooting 40%", "settings")
        compare(win.wait.message, "Connecting")
        verify(win.wait.focus)
        popupEmitter.ownedWait("Still connecting", "connection") // the same owner again: one wait
        popupEmitter.closeOwnedWait("connection")
        verify(win.wait.visible)
        compare(findChild(win.wait, "waitMessage").text, "Rebooting 40%")
        verify(!win.wait.focus)
        popupEmitter.closeOwnedWait("settings")
        verify(!win.wait.visible)
    }

    function test_uncanceled_wait_has_no_cancel() {
        popupEmitter.uncanceledWait("Rebooting")
        verify(win.wait.visible)
        verify(!win.wait.cancelEnabled)
        verify(!win.wait.activeFocus)
        verify(!findChild(win.wait, "waitCancelButton").visible)
    }

    function test_answers_by_context() {
        // The question holds a kept index: a valid one is deleted, a gone one deletes nothing and says so.
        var fakeModel = { removed: -1, isHighlighted: function(index) { return false }, removeItem: function(index) { this.removed = index.row } }
        win.answerChoice(ChoiceId.Delete, { id: ContextId.DeviceTree_DeleteItem, data: { model: fakeModel, index: { valid: true, row: 2 } } })
        compare(fakeModel.removed, 2)
        win.answerChoice(ChoiceId.Cancel, { id: ContextId.DeviceTree_DeleteItem, data: { model: fakeModel, index: { valid: true, row: 5 } } })
        compare(fakeModel.removed, 2)
        win.answerChoice(ChoiceId.Delete, { id: ContextId.DeviceTree_DeleteItem, data: { model: fakeModel, index: { valid: false, row: 3 } } })
        compare(fakeModel.removed, 2)
        tryCompare(win.popup, "opened", true)
        compare(win.popup.content.message, qsTrId("devices.errors.item_gone"))
        win.popup.finish()

        win.answerChoice(ChoiceId.Ok, { id: ContextId.ChangeIP, data: { message: "Address changed" } })
        tryCompare(win.popup, "opened", true)
        compare(win.popup.content.message, "Address changed")
        win.popup.finish()
        win.answerChoice(ChoiceId.Ok, null) // without a context nothing happens
        verify(!win.popup.opened)
    }

    function test_settings_ask_restart_only_for_a_new_language() {
        var language = mainConfig.language
        win.settings.open()
        verify(win.settings.isOpen)
        win.settings.apply()
        verify(!win.popup.opened)

        win.settings.open()
        win.settings.currentLanguage = language === "de" ? "it" : "de"
        win.settings.apply()
        tryCompare(win.popup, "opened", true)
        compare(win.popup.context.id, ContextId.Settings_Restart)
        verify(win.popup.closeButtonVisible)
        win.popup.content.cancel() // "No"
        compare(choiceSpy.signalArguments[0][0], ChoiceId.No)
        mainConfig.language = language
    }

    function test_language_list_is_shown() {
        win.settings.open()
        var list = findChild(win.settings, "languageList")
        compare(list.count, 24)
        win.settings.close()
    }

    function test_pages_without_document_show_empty() {
        win.pages.showPage(PageId.Identification, 5)
        compare(win.pages.pageId, PageId.Empty)
        compare(win.pages.depth, 1)
        compare(win.pages.currentItem.objectName, "")
    }

    // Every routed page's document is part of this build and compiles: none falls back to the page
    // that says it is missing.
    function test_every_routed_page_has_its_document() {
        var ids = Object.keys(win.pages.routes)
        verify(ids.length >= 16, "routes: " + ids.length)
        for (var i = 0; i < ids.length; ++i) {
            var page = win.pages.componentFor(Number(ids[i]))
            verify(page !== null, "route " + ids[i])
            compare(page.properties.pageName, undefined, win.pages.routes[ids[i]])
            compare(page.component.status, Component.Ready, win.pages.routes[ids[i]])
        }
    }

    // The recording and motion pages are part of the program: their own documents open.
    function test_recording_and_motion_pages_open() {
        var pages = [[PageId.RecordSettings, "pageRecordSettings"], [PageId.AlarmMotion, "pageAlarmMotion"]]
        for (var i = 0; i < pages.length; ++i) {
            win.pages.showPage(pages[i][0], 0)
            compare(win.pages.currentItem.objectName, pages[i][1])
        }
        win.pages.showPage(PageId.Empty, undefined)
    }

    // The video page is part of the program: without a connection it shows an empty grid that says
    // so, and the live controls.
    function test_video_page_shows_an_empty_grid_without_a_connection() {
        win.pages.showPage(PageId.Video, 0)
        compare(win.pages.pageId, PageId.Video)
        var page = win.pages.currentItem
        compare(page.objectName, "pageVideo")
        compare(page.cameraCount, 0)
        verify(findChild(page, "liveControls").visible)
        verify(!findChild(page, "playbackControls").visible)
        var shown = findChild(page, "videoArea")
        var texts = []
        for (var i = 0; i < shown.children.length; ++i)
            if (shown.children[i].text !== undefined && shown.children[i].visible)
                texts.push(shown.children[i].text)
        compare(texts, [qsTrId("gui.elements.monitor")])
        win.pages.showPage(PageId.Empty, undefined)
    }

    // Back from the taskbar the window is as it was before it was minimised: a maximised window stays
    // maximised, a normal one normal.
    function test_restoring_from_minimised_returns_to_the_previous_visibility() {
        win.showMaximized()
        tryCompare(win, "visibility", Window.Maximized)
        win.minimizedAppRoot()
        compare(win.previousVisibility, Window.Maximized)
        win.showNormal() // what the system does when the window is restored
        tryCompare(win, "visibility", Window.Maximized)
        verify(!win.isMinimized)
        win.showNormal()
        tryCompare(win, "visibility", Window.Windowed)
        win.minimizedAppRoot()
        win.showNormal()
        tryCompare(win, "visibility", Window.Windowed)
        verify(!win.isMinimized)
    }

    // The device settings pages open without a device: empty values, no error.
    function test_settings_pages_open() {
        var pages = [[PageId.CloudInformation, "pageCloudInformation"], [PageId.ChangePassword, "pageChangePassword"],
                     [PageId.Maintenance, "pageMaintenance"], [PageId.Service, "pageService"]]
        for (var i = 0; i < pages.length; ++i) {
            win.pages.showPage(pages[i][0], undefined)
            compare(win.pages.currentItem.objectName, pages[i][1])
        }
        compare(findChild(win.pages.currentItem, "rebootDevice").enabled, true)
        win.pages.showPage(PageId.CloudInformation, undefined)
        // The pairing code holds the password: hidden until asked for, and nothing to show yet.
        compare(findChild(win.pages.currentItem, "showQrCode").enabled, false)
        win.pages.showPage(PageId.Empty, undefined)
    }

    // The digital-channel pages without a device: an empty table whose Edit waits for a row; the
    // edit page of a free channel starts from the defaults, Apply waits for an address and a
    // password, and Cancel goes back to the list through the list's own signal.
    function test_digital_channel_pages_open() {
        win.pages.showPage(PageId.DIGITAL_CHANNEL, undefined)
        tryCompare(win.wait, "visible", false)
        var list = win.pages.currentItem
        compare(list.objectName, "pageDigitalChannel")
        compare(findChild(list, "digitalChannelTable").count, 0)
        compare(findChild(list, "editDigitalChannel").enabled, false)

        modelChannelList.showNewPage(PageId.EDIT_DIGITAL_CHANNEL, true)
        var edit = win.pages.currentItem
        compare(win.pages.pageId, PageId.EDIT_DIGITAL_CHANNEL)
        compare(edit.objectName, "pageEditDigitChannel")
        compare(findChild(edit, "channelPortBox").value, 34567)
        compare(findChild(edit, "channelLoginField").text, mainController.factoryUser)
        compare(findChild(edit, "protocolBox").currentIndex, 0)
        compare(findChild(edit, "streamBox").currentIndex, 0)
        var apply = findChild(edit, "applyDigitalChannel")
        verify(!apply.enabled)
        findChild(edit, "channelAddressField").text = "10.1.2.300"
        findChild(edit, "channelPasswordField").text = "pw"
        verify(!apply.enabled, "an address with a part above 255 is refused")
        findChild(edit, "channelAddressField").text = "10.1.2.30"
        verify(apply.enabled)
        verify(!findChild(edit, "foundCameraTable").visible)
        waitForRendering(win.contentItem)
        var folder = screenshotPath.substring(0, screenshotPath.lastIndexOf("/"))
        verify(popupEmitter.saveWindow(win, folder + "/digital-channel-edit.png"))

        findChild(edit, "cancelDigitalChannel").clicked()
        compare(win.pages.pageId, PageId.DIGITAL_CHANNEL)
        compare(win.pages.currentItem.objectName, "pageDigitalChannel")
        tryCompare(win.wait, "visible", false)

        // The address dialog, filled from the temporary settings; Save waits for valid addresses.
        digitSearchDeviceList.newTempSettings()
        digitSearchDeviceList.tempIpAdress = "192.168.1.64"
        digitSearchDeviceList.tempSubmask = "255.255.255.0"
        digitSearchDeviceList.tempGatwey = "192.168.1"
        digitSearchDeviceList.tempPassword = "secret"
        popupEmitter.dialog("qrc:/qml/Pages/DigitalChannels/DialogChangeIP.qml", ContextId.Undefined)
        tryCompare(win.popup, "opened", true)
        var dialog = win.popup.content
        compare(dialog.objectName, "dialogChangeIPDigital")
        compare(findChild(dialog, "changeIpAddress").text, "192.168.1.64")
        verify(!findChild(dialog, "changeIpSave").enabled)
        findChild(dialog, "changeIpGateway").text = "192.168.1.1"
        verify(findChild(dialog, "changeIpSave").enabled)
        waitForRendering(win.contentItem)
        verify(popupEmitter.saveWindow(win, folder + "/digital-channel-address-dialog.png"))
        findChild(dialog, "changeIpSave").clicked()
        verify(!win.popup.opened)
        compare(digitSearchDeviceList.tempGatwey, "192.168.1.1")
        digitSearchDeviceList.delete_pDigitDepiceList()
        win.pages.showPage(PageId.Empty, undefined)
    }

    function test_enumerations_cannot_be_created() {
        var reasons = [["import Main 1.0; PageId {}", "Cannot create an instance of Main.PageId"],
                       ["import Dialog 1.0; ContextId {}", "Cannot create an instance of Dialog.ContextId"],
                       ["import Dialog 1.0; ChoiceId {}", "Cannot create an instance of Dialog.ChoiceId"]]
        for (var i = 0; i < reasons.length; ++i) {
            var message = ""
            try {
                Qt.createQmlObject(reasons[i][0], test)
            } catch (error) {
                message = error.qmlErrors[0].message
            }
            compare(message, reasons[i][1])
        }
    }
}
