import QtQuick 2.15
import QtTest 1.15
import Dialog 1.0
import Main 1.0
import DeviceTree 1.0

// The add assistant, the property dialogs and the side panels of the main window, over the
// application's own tree models.
TestCase {
    id: test
    name: "AddPages"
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
        var found = findChild(content(), name)
        verify(found, "no " + name)
        return found
    }
    function picture(name) {
        waitForRendering(win.contentItem)
        verify(popupEmitter.saveWindow(win, artifactsDir + "/" + name + ".png"))
    }
    function press(name) {
        var button = child(name)
        verify(button.enabled, name + " is enabled")
        mouseClick(button)
    }
    // Writes into a field of the kit as an edit would. (Key events of a Qt Quick test reach the
    // test's own window; the journeys in tests/e2e type into the main window with real keys.)
    function type(name, text) {
        var field = child(name)
        field.text = text
        field.textEdited()
        compare(field.text, text)
    }
    function clearTree() {
        var model = deviceTreeViewModel
        while (model.rowCount() > 0)
            model.removeItem(model.index(0, 0))
    }
    function camera(name, address) {
        var d = deviceTreeManager.createDevice()
        d.name = name
        d.address = address
        d.connectionType = ConnectionType.IP
        d.deviceType = DeviceType.IPC
        d.login = "admin"
        return d
    }
    function devicesIn(model) {
        var list = []
        model.qmlForEach(function(index) {
            var d = model.itemAsDevice(index)
            if (d.isValid())
                list.push(d)
            return true
        })
        return list
    }
    function openAssistant() {
        win.popup.finish()
        win.openWizardAdd()
        tryVerify(function() { return content() && content().objectName === "wizardAdd" })
        tryVerify(function() { return findChild(content(), "pageAdd") !== null })
    }

    SignalSpy { id: choiceSpy; signalName: "choice" }

    function initTestCase() {
        mainConfig.showWizard = false
        mainConfig.isMainMenuCollapsed = false
        var component = Qt.createComponent("qrc:/qml/main.qml")
        verify(component.status === Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win !== null)
        tryCompare(win, "visible", true)
        choiceSpy.target = win.popup
    }
    function cleanupTestCase() { win.destroy() }
    function init() {
        clearTree()
        choiceSpy.clear()
    }
    function cleanup() { win.popup.finish() }

    function test_add_device_by_address_and_port() {
        openAssistant()
        press("addDeviceChoice")
        press("addManuallyChoice")
        type("addressField", "camera.local:8000")
        picture("add-manual")
        press("manualAddButton")
        compare(choiceSpy.count, 1)
        compare(choiceSpy.signalArguments[0][0], ChoiceId.Ok)
        var devices = devicesIn(deviceTreeViewModel)
        compare(devices.length, 1)
        compare(devices[0].address, "camera.local")
        compare(devices[0].mediaPort, 8000)
        compare(devices[0].connectionType, ConnectionType.IP)
        compare(devices[0].login, win.editDefaultLogin.text)
    }

    function test_add_device_by_mac_in_normal_form() {
        openAssistant()
        picture("add-assistant")
        press("addDeviceChoice")
        picture("add-device")
        press("addManuallyChoice")
        type("addressField", "00-1a-2b-3c-4d-5e")
        press("manualAddButton")
        var devices = devicesIn(deviceTreeViewModel)
        compare(devices.length, 1)
        compare(devices[0].address, "00:1A:2B:3C:4D:5E")
        compare(devices[0].mediaPort, 0)
        compare(devices[0].connectionType, ConnectionType.MAC)
    }

    function test_invalid_address_or_empty_login_cannot_be_added() {
        openAssistant()
        press("addDeviceChoice")
        press("addManuallyChoice")
        type("addressField", "999.1.1.1")
        verify(!child("manualAddButton").enabled)
        type("addressField", "127.0.0.9")
        verify(child("manualAddButton").enabled)
        type("loginField", "")
        verify(!child("manualAddButton").enabled)
        verify(!child("nextButton").enabled)
    }

    // Found devices that the tree already holds are named, not added again; the others are added.
    // The notice speaks of one device or of several.
    function test_done_does_not_add_a_device_the_tree_holds_data() {
        return [
            { tag: "one held", held: ["127.0.0.9"], found: ["127.0.0.9", "127.0.0.10"],
              notice: "devices.errors.device_already_added" },
            { tag: "two held", held: ["127.0.0.9", "127.0.0.12"], found: ["127.0.0.9", "127.0.0.10", "127.0.0.12"],
              notice: "devices.errors.devices_already_added" }
        ]
    }
    function test_done_does_not_add_a_device_the_tree_holds(data) {
        clearTree()
        for (var h = 0; h < data.held.length; ++h)
            deviceTreeModel.appendDevice(camera("Held " + h, data.held[h]))
        var found = deviceTreeWizardSearchModel
        while (found.rowCount() > 0)
            found.removeItem(found.index(0, 0))
        found.setFilterCheckedItems(false) // the list page shows every found device
        for (var f = 0; f < data.found.length; ++f)
            found.appendDevice(camera("", data.found[f]))
        for (f = 0; f < found.rowCount(); ++f)
            found.setChecked(found.index(f, 0), true)
        openAssistant()
        content().showPage("PageDeviceSearch3")
        // The reachability and login tests run in the background: no "Done" before they end, so
        // that no device is stored without the login that answered.
        verify(found.busy, "the tests have started")
        verify(!child("doneButton").enabled, "Done waits for the tests")
        tryVerify(function() { return !found.busy && child("doneButton").enabled }, 30000)
        if (data.held.length === 1)
            picture("search-checked-devices")
        press("doneButton")
        verify(content().noticeShown, "the assistant says which devices the tree holds")
        compare(content().noticeText.split("<br>")[0], qsTrId(data.notice))
        for (h = 0; h < data.held.length; ++h)
            verify(content().noticeText.indexOf(data.held[h]) >= 0, data.held[h] + " is named")
        var addresses = devicesIn(deviceTreeViewModel).map(function(d) { return d.address }).sort()
        compare(addresses, data.found.slice().sort())
        press("wizardNoticeOk")
        compare(choiceSpy.count, 1)
        compare(choiceSpy.signalArguments[0][0], ChoiceId.Ok)
    }

    function test_new_device_goes_into_a_new_folder_path() {
        openAssistant()
        press("addDeviceChoice")
        press("addManuallyChoice")
        type("addressField", "127.0.0.11")
        press("nextButton")
        type("nameField", "Porch")
        type("pathField", "//Site///North/")
        press("applyButton")
        var index = deviceTreeViewModel.indexByPath("/Site/North/Porch")
        verify(index.valid)
        compare(deviceTreeViewModel.itemAsDevice(index).address, "127.0.0.11")
    }

    function test_new_folders_by_path_and_no_slash_in_a_name() {
        openAssistant()
        press("createFolderChoice")
        type("nameField", "a/b")
        verify(!child("applyButton").enabled, "a name with / cannot be confirmed")
        type("nameField", "Floor 2")
        type("pathField", "/Building")
        press("applyButton")
        verify(deviceTreeViewModel.indexByPath("/Building/Floor 2").valid)
        compare(deviceTreeViewModel.item(deviceTreeViewModel.indexByPath("/Building")).type, ItemType.Folder)
    }

    function test_folder_chooser_creates_and_selects_a_folder() {
        deviceTreeModel.insertFolder("/Home")
        openAssistant()
        press("createFolderChoice")
        type("nameField", "Garage")
        mouseClick(child("pathField"), child("pathField").width - 8, 10)
        tryVerify(function() { return findChild(content(), "pageFolders") !== null })
        var homeRow = findChild(child("folderTree"), "treeRow_Home")
        verify(homeRow)
        mouseClick(homeRow, 30, homeRow.height / 2)
        compare(child("pageFolders").path, "/Home")
        picture("folder-chooser")
        press("createFolderButton")
        type("newFolderName", "x/y")
        verify(!child("newFolderCreate").enabled)
        type("newFolderName", "Annex")
        press("newFolderCreate")
        compare(child("pageFolders").path, "/Home/Annex")
        press("selectButton")
        tryVerify(function() { return findChild(content(), "pageItemProp") !== null })
        compare(child("pathField").text, "/Home/Annex")
        picture("add-folder-name")
        compare(child("nameField").text, "Garage")
        press("applyButton")
        verify(deviceTreeViewModel.indexByPath("/Home/Annex/Garage").valid)
    }

    function test_move_a_device_by_editing_its_path_leaves_one_copy() {
        deviceTreeModel.appendDevice(camera("Door", "127.0.0.12"))
        var index = deviceTreeModel.indexByPath("/Door")
        win.openItemProperties(win.deviceTree, index)
        tryVerify(function() { return findChild(content(), "pageDeviceProp") !== null })
        compare(child("connectionField").text, "127.0.0.12")
        picture("device-properties")
        type("pathField", "/Outside/Front")
        press("okButton")
        verify(deviceTreeViewModel.indexByPath("/Outside/Front/Door").valid)
        verify(!deviceTreeViewModel.indexByPath("/Door").valid)
        compare(devicesIn(deviceTreeViewModel).length, 1)
    }

    // The property dialog stays open while the tree changes: its answer goes to its own device.
    function test_device_properties_apply_to_their_device_after_the_tree_changed() {
        deviceTreeModel.appendDevice(camera("Shed", "127.0.0.13"))
        win.openItemProperties(win.deviceTree, deviceTreeModel.indexByPath("/Shed"))
        tryVerify(function() { return findChild(content(), "pageDeviceProp") !== null })
        deviceTreeModel.appendDevice(camera("Attic", "127.0.0.15")) // now in the row Shed had
        type("nameField", "Stable")
        press("okButton")
        compare(namesIn(deviceTreeViewModel), "Attic,Stable")
        compare(deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Attic")).address, "127.0.0.15")
        compare(deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Stable")).address, "127.0.0.13")
    }
    function test_device_properties_of_a_device_gone_change_nothing() {
        deviceTreeModel.appendDevice(camera("Shed", "127.0.0.13"))
        win.openItemProperties(win.deviceTree, deviceTreeModel.indexByPath("/Shed"))
        tryVerify(function() { return findChild(content(), "pageDeviceProp") !== null })
        deviceTreeModel.removeItem(deviceTreeModel.indexByPath("/Shed"))
        deviceTreeModel.appendDevice(camera("Attic", "127.0.0.15"))
        type("nameField", "Stable")
        press("okButton")
        compare(content().noticeText, qsTrId("devices.errors.item_gone"))
        picture("device-properties-item-gone")
        press("wizardNoticeOk")
        verify(!content(), "the dialog closes")
        compare(namesIn(deviceTreeViewModel), "Attic")
    }

    function test_delete_asks_first_and_removes_on_delete() {
        deviceTreeModel.appendDevice(camera("Shed", "127.0.0.13"))
        var index = deviceTreeModel.indexByPath("/Shed")
        win.openItemProperties(win.deviceTree, index)
        tryVerify(function() { return findChild(content(), "pageDeviceProp") !== null })
        press("deleteButton")
        tryVerify(function() { return content() && content().choices !== undefined })
        compare(devicesIn(deviceTreeViewModel).length, 1, "nothing is removed before the answer")
        // Cancel keeps it; Delete removes it.
        mouseClick(findChild(content(), "choice_" + ChoiceId.Cancel))
        compare(devicesIn(deviceTreeViewModel).length, 1)
        win.askRemove(win.deviceTree, deviceTreeModel.indexByPath("/Shed"))
        mouseClick(findChild(content(), "choice_" + ChoiceId.Delete))
        compare(devicesIn(deviceTreeViewModel).length, 0)
    }

    // The delete question of the tree and of the search list: the answer comes after the list
    // changed under it, and goes to the item asked about or, once that is gone, to nothing.
    function deleteCases() {
        return [
            { tag: "device tree", model: deviceTreeModel,
              ask: function(index) { win.askRemove(win.deviceTree, index) } },
            { tag: "search list", model: deviceTreeSearchModel,
              ask: function(index) { win.searchTree.itemRemove(index) } }
        ]
    }
    function namesIn(model) {
        return devicesIn(model).map(function(d) { return d.name }).sort().join(",")
    }
    function clearSearchList() {
        var model = deviceTreeSearchModel
        while (model.rowCount() > 0)
            model.removeItem(model.index(0, 0))
    }
    function askAndAnswerDelete(data, name, meanwhile) {
        data.ask(data.model.indexByPath("/" + name))
        tryVerify(function() { return content() && content().choices !== undefined })
        meanwhile()
        mouseClick(findChild(content(), "choice_" + ChoiceId.Delete))
    }
    function test_delete_answer_goes_to_the_item_asked_about_data() { return deleteCases() }
    function test_delete_answer_goes_to_the_item_asked_about(data) {
        clearSearchList()
        var model = data.model
        model.appendDevice(camera("Shed", "127.0.0.13"))
        model.appendDevice(camera("Yard", "127.0.0.14"))
        askAndAnswerDelete(data, "Shed", function() {
            // Rows sort in before it, its neighbour goes, a device's values change.
            model.appendDevice(camera("Attic", "127.0.0.15"))
            model.appendDevice(camera("Barn", "127.0.0.16"))
            model.removeItem(model.indexByPath("/Yard"))
            var barn = model.itemAsDevice(model.indexByPath("/Barn"))
            barn.address = "127.0.0.17"
            model.setDevice(barn, model.indexByPath("/Barn"))
        })
        compare(namesIn(model), "Attic,Barn", "Shed and only Shed is deleted")
        verify(!content(), "no message when the item was there")
        clearSearchList()
    }
    function test_delete_answer_after_the_item_is_gone_deletes_nothing_data() { return deleteCases() }
    function test_delete_answer_after_the_item_is_gone_deletes_nothing(data) {
        clearSearchList()
        var model = data.model
        model.appendDevice(camera("Shed", "127.0.0.13"))
        model.appendDevice(camera("Yard", "127.0.0.14"))
        askAndAnswerDelete(data, "Shed", function() {
            model.removeItem(model.indexByPath("/Shed"))
            model.appendDevice(camera("Attic", "127.0.0.15")) // now in the row Shed had
        })
        compare(namesIn(model), "Attic,Yard")
        tryVerify(function() { return content() && content().message !== undefined })
        compare(content().message, qsTrId("devices.errors.item_gone"))
        clearSearchList()
    }

    // The address page of a found device: the list changes while the address is applied; the
    // new values go to that device, or nowhere once it left the list.
    function openAddressPage(name) {
        win.searchTree.itemProperties(deviceTreeSearchModel.indexByPath("/" + name))
        tryVerify(function() { return content() && findChild(content(), "pageIP") !== null })
        return findChild(content(), "pageIP")
    }
    function test_address_page_result_goes_to_its_device() {
        clearSearchList()
        var model = deviceTreeSearchModel
        model.appendDevice(camera("Shed", "127.0.0.13"))
        model.appendDevice(camera("Yard", "127.0.0.14"))
        var page = openAddressPage("Shed")
        var value = page.device
        value.address = "127.0.0.99"
        page.pending = value
        model.appendDevice(camera("Attic", "127.0.0.15"))
        model.removeItem(model.indexByPath("/Yard"))
        page.applyFinished(true, "")
        compare(model.itemAsDevice(model.indexByPath("/Shed")).address, "127.0.0.99")
        compare(model.itemAsDevice(model.indexByPath("/Attic")).address, "127.0.0.15")
        clearSearchList()
    }
    function test_address_page_of_a_device_gone_changes_nothing() {
        clearSearchList()
        var model = deviceTreeSearchModel
        model.appendDevice(camera("Shed", "127.0.0.13"))
        var page = openAddressPage("Shed")
        var value = page.device
        value.address = "127.0.0.99"
        page.pending = value
        model.removeItem(model.indexByPath("/Shed"))
        var attic = camera("Attic", "127.0.0.15")
        attic.loginValid = true
        attic.mask = "255.0.0.0"
        attic.gateway = "127.0.0.1"
        attic.dns1 = "127.0.0.1"
        model.appendDevice(attic)
        page.applyFinished(true, "")
        compare(model.itemAsDevice(model.indexByPath("/Attic")).address, "127.0.0.15")
        compare(namesIn(model), "Attic")
        // Asked again, the page says the device is gone and applies nothing.
        page = openAddressPage("Attic")
        child("ipAddressField").text = "127.0.0.98"
        model.removeItem(model.indexByPath("/Attic"))
        press("applyButton")
        compare(child("ipStatus").text, qsTrId("devices.errors.item_gone"))
        compare(model.rowCount(), 0)
        clearSearchList()
    }

    // The top-level rows of the tree named so, in the order shown.
    function topLevelNamed(name) {
        var rows = []
        for (var row = 0; row < deviceTreeModel.rowCount(); ++row) {
            var index = deviceTreeModel.index(row, 0)
            if (deviceTreeModel.item(index).name === name)
                rows.push(index)
        }
        return rows
    }
    // Same-named siblings are easy to make (the search panel's add, a folder renamed): the edited item
    // is the one moved, never the first sibling of its name.
    function test_the_edited_item_moves_among_same_named_siblings_data() {
        return [
            { tag: "device", make: function() {
                var first = camera("Twin", "127.0.0.40"), second = camera("Twin", "127.0.0.40")
                second.login = "mine"
                deviceTreeModel.appendDevice(first)
                deviceTreeModel.appendDevice(second)
                // The one shown second is edited: a search by name finds the first.
                var twins = topLevelNamed("Twin")
                this.expected = [deviceTreeModel.itemAsDevice(twins[1]).login,
                                 deviceTreeModel.itemAsDevice(twins[0]).login]
                return twins[1]
              }, page: "pageDeviceProp", apply: "okButton",
              moved: function() { return deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Elsewhere/Twin")).login },
              stayed: function() { return deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Twin")).login },
              expected: [] },
            { tag: "folder renamed to a sibling's name", make: function() {
                deviceTreeModel.appendDevice(camera("Keep", "127.0.0.41"), deviceTreeModel.insertFolder("/Twin"))
                deviceTreeModel.appendDevice(camera("Mine", "127.0.0.42"), deviceTreeModel.insertFolder("/Other"))
                return deviceTreeModel.indexByPath("/Other")
              }, page: "pageItemProp", apply: "applyButton", rename: "Twin",
              moved: function() { return deviceTreeModel.indexByPath("/Elsewhere/Twin/Mine").valid },
              stayed: function() { return deviceTreeModel.indexByPath("/Twin/Keep").valid },
              expected: [true, true] }
        ]
    }
    function test_the_edited_item_moves_among_same_named_siblings(data) {
        var edited = data.make()
        verify(edited && edited.valid)
        win.openItemProperties(win.deviceTree, edited)
        tryVerify(function() { return findChild(content(), data.page) !== null })
        if (data.rename)
            type("nameField", data.rename)
        type("pathField", "/Elsewhere")
        press(data.apply)
        compare([data.moved(), data.stayed()], data.expected)
    }

    function test_rename_and_move_a_folder() {
        deviceTreeModel.insertFolder("/Old")
        win.openItemProperties(win.deviceTree, deviceTreeModel.indexByPath("/Old"))
        tryVerify(function() { return findChild(content(), "pageItemProp") !== null })
        type("nameField", "New")
        type("pathField", "/Archive")
        press("applyButton")
        verify(deviceTreeViewModel.indexByPath("/Archive/New").valid)
        verify(!deviceTreeViewModel.indexByPath("/Old").valid)
    }

    function test_view_builder_limits() {
        for (var i = 0; i < 65; ++i)
            deviceTreeModel.appendDevice(camera("Cam " + (i < 10 ? "0" : "") + i, "127.0.1." + (i + 1)))
        openAssistant()
        press("createViewChoice")
        var builder = findChild(content(), "pageViewProp")
        verify(builder)
        compare(builder.currentMax, 4)
        var model = deviceTreeViewModel
        var cameras = []
        model.qmlForEach(function(index) { cameras.push(index); return true })
        compare(cameras.length, 65)
        for (var c = 0; c < 4; ++c)
            builder.rowClicked(cameras[c])
        compare(builder.currentMax, 4)
        builder.rowClicked(cameras[4])
        compare(builder.count, 5)
        compare(builder.currentMax, 9, "the fifth channel widens the layout")
        picture("view-builder")
        for (c = 5; c < 64; ++c)
            builder.rowClicked(cameras[c])
        compare(builder.count, 64)
        compare(builder.currentMax, 64)
        verify(!model.item(cameras[64]).enabled, "at 64 the unchecked rows are disabled")
        verify(model.item(cameras[0]).enabled)
        builder.rowClicked(cameras[64])
        compare(builder.count, 64, "a 65th channel is refused")
        compare(child("selectedCount").text.indexOf("64/64") >= 0, true)
        // Unchecking one enables the rest again; Clear empties the choice.
        builder.rowClicked(cameras[10])
        compare(builder.count, 63)
        verify(model.item(cameras[64]).enabled)
        compare(builder.chosen[10].position, 10, "positions are renumbered")
        press("clearButton")
        compare(builder.count, 0)
        compare(builder.currentMax, 4)
        verify(!model.item(cameras[0]).checked)
    }

    function test_a_channel_chosen_elsewhere_is_disabled() {
        // A view holding camera A: choosing A from the view disables A's own row and back.
        var a = camera("Alpha", "127.0.0.50")
        deviceTreeModel.appendDevice(a)
        var channel = deviceTreeManager.createViewChannel()
        channel.name = "Alpha"
        channel.device = a
        var view = deviceTreeManager.createView()
        view.name = "Lobby"
        view.viewType = 4
        deviceTreeModel.appendView(view, [channel])
        openAssistant()
        press("createViewChoice")
        var builder = findChild(content(), "pageViewProp")
        var model = deviceTreeViewModel
        var cameraRow = model.indexByPath("/Alpha")
        var lobby = model.indexByPath("/Lobby")
        var viewChannelRow = model.index(0, 0, lobby)
        verify(viewChannelRow.valid)
        builder.rowClicked(viewChannelRow)
        compare(builder.count, 1)
        verify(!model.item(cameraRow).enabled, "the same camera elsewhere is disabled")
        builder.rowClicked(cameraRow)
        compare(builder.count, 1)
    }

    function test_view_is_saved_with_its_channels() {
        deviceTreeModel.appendDevice(camera("One", "127.0.0.61"))
        deviceTreeModel.appendDevice(camera("Two", "127.0.0.62"))
        openAssistant()
        press("createViewChoice")
        var builder = findChild(content(), "pageViewProp")
        builder.rowClicked(deviceTreeViewModel.indexByPath("/Two"))
        builder.rowClicked(deviceTreeViewModel.indexByPath("/One"))
        press("nextButton")
        tryVerify(function() { return findChild(content(), "pageItemProp") !== null })
        verify(!child("applyButton").enabled, "a view needs a name")
        type("nameField", "Yard")
        press("applyButton")
        var view = deviceTreeViewModel.indexByPath("/Yard")
        verify(view.valid)
        compare(deviceTreeViewModel.itemAsView(view).viewType, 4)
        compare(deviceTreeViewModel.rowCount(view), 2)
        var first = deviceTreeViewModel.itemAsViewChannel(deviceTreeViewModel.index(0, 0, view))
        compare(first.device.address, "127.0.0.62")
        compare(first.position, 0)
        // The placeholders of the builder never reach the tree.
        compare(deviceTreeViewModel.rowCount(deviceTreeViewModel.indexByPath("/One")), 0)
    }

    function test_search_panel_has_default_fields_and_toggles() {
        compare(win.editDefaultLogin.objectName, "editDefaultLogin")
        compare(win.editDefaultPassword.objectName, "editDefaultPassword")
        compare(win.editDefaultLogin.text, mainController.factoryUser)
        compare(win.editDefaultPassword.echoMode, TextInput.Password)
        compare(win.secondaryColumn.state, "InitState")
        mouseClick(win.mainColumn.searchDeviceButton)
        compare(win.secondaryColumn.state, "Opened")
        compare(win.secondaryColumn.contextSecondaryItem.state, "SearchItem")
        wait(200)
        picture("search-panel")
        mouseClick(win.mainColumn.searchDeviceButton)
        compare(win.secondaryColumn.state, "InitState")
    }

    function test_tree_panel_draws_the_tree() {
        var home = deviceTreeModel.insertFolder("/Home")
        deviceTreeModel.appendDevice(camera("Hall", "127.0.0.70"), home)
        var recorder = camera("Recorder", "127.0.0.71")
        recorder.deviceType = DeviceType.DVR
        deviceTreeModel.appendDevice(recorder)
        var view = deviceTreeManager.createView()
        view.name = "Lobby"
        view.viewType = 4
        deviceTreeModel.appendView(view, [])
        win.deviceTree.expand(deviceTreeModel.indexByPath("/Home"))
        tryVerify(function() { return findChild(win.deviceTree, "treeRow_Hall") !== null })
        verify(findChild(win.deviceTree, "treeRow_Recorder"))
        verify(findChild(win.deviceTree, "treeRow_Lobby"))
        // Folders, then views, then devices.
        compare(deviceTreeModel.item(deviceTreeModel.index(0, 0)).name, "Home")
        compare(deviceTreeModel.item(deviceTreeModel.index(1, 0)).name, "Lobby")
        compare(deviceTreeModel.item(deviceTreeModel.index(2, 0)).name, "Recorder")
        // The filter keeps a folder whose device matches.
        win.mainColumn.filterField.text = "hall"
        compare(deviceTreeModel.rowCount(), 1)
        win.mainColumn.filterField.text = ""
        compare(deviceTreeModel.rowCount(), 3)
        wait(300)
        picture("main-window-tree")
    }

    // Without a device controller, a device clicked in the tree is highlighted and the video page
    // shows its empty grid.
    function test_clicking_a_device_shows_the_video_route() {
        deviceTreeModel.appendDevice(camera("Porch", "127.0.0.80"))
        var row = null
        tryVerify(function() { row = findChild(win.deviceTree, "treeRow_Porch"); return row !== null })
        mouseClick(row, 30, row.height / 2)
        compare(win.pages.pageId, PageId.Video)
        if (typeof deviceController === "undefined")
            compare(win.pages.currentItem.objectName, "pageVideo")
        verify(deviceTreeModel.item(deviceTreeModel.indexByPath("/Porch")).highlighted)
        verify(win.rebootItem !== null)
        win.disconnectItem(0)
        compare(win.pages.pageId, PageId.Empty)
        verify(!deviceTreeModel.item(deviceTreeModel.indexByPath("/Porch")).highlighted)
    }

    // A restarted device comes back by its own record; the row pressed last shows it highlighted
    // only while that row holds the device.
    function test_a_reconnection_highlights_the_row_pressed_last_only_for_its_device() {
        deviceTreeModel.appendDevice(camera("Porch", "127.0.0.80"))
        deviceTreeModel.appendDevice(camera("Attic", "127.0.0.81"))
        win.connectItem(deviceTreeModel, deviceTreeModel.indexByPath("/Porch"))
        win.reconnectDevice(deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Porch")))
        verify(deviceTreeModel.item(deviceTreeModel.indexByPath("/Porch")).highlighted)
        win.reconnectDevice(deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Attic")))
        verify(!deviceTreeModel.item(deviceTreeModel.indexByPath("/Porch")).highlighted)
        verify(!deviceTreeModel.item(deviceTreeModel.indexByPath("/Attic")).highlighted)
        win.disconnectItem(0)
    }

    // The row clicked last is kept, wherever the tree moved it since.
    function test_relogin_reconnects_the_item_clicked_last() {
        deviceTreeModel.appendDevice(camera("Porch", "127.0.0.80"))
        win.connectItem(deviceTreeModel, deviceTreeModel.indexByPath("/Porch"))
        deviceTreeModel.appendDevice(camera("Attic", "127.0.0.81")) // now in the row Porch had
        compare(deviceTreeModel.item(win.rebootItem.index).name, "Porch")
        win.disconnectItem(0)
        deviceTreeModel.removeItem(deviceTreeModel.indexByPath("/Porch"))
        verify(!win.rebootItem.index.valid)
        win.connectItem(win.rebootItem.model, win.rebootItem.index)
        verify(!deviceTreeModel.item(deviceTreeModel.indexByPath("/Attic")).highlighted)
    }

    function test_clicking_a_folder_connects_nothing() {
        deviceTreeModel.insertFolder("/Only")
        win.rebootItem = null
        win.connectItem(deviceTreeModel, deviceTreeModel.indexByPath("/Only"))
        verify(!win.wait.visible)
        compare(win.rebootItem, null)
    }
}
