import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import DeviceTree 1.0
import "qrc:/qml/DeviceTree"
import "qrc:/qml/Menus"

// The device tree view over the application's own tree models: keys, expansion, drag and drop
// and the context menu.
TestCase {
    id: test
    name: "DeviceTreeView"
    when: windowShown
    width: 400
    height: 600
    // A test case is hidden by default; the view under test must be visible to take the mouse.
    visible: true

    Component {
        id: viewComponent
        DeviceTreeView {
            width: 380
            height: 560
            model: deviceTreeModel
            dragEnabled: true
            dropEnabled: true
        }
    }
    Component { id: draggableComponent; DraggableItem {} }
    Component { id: menuComponent; TreeViewContextMenu {} }
    SignalSpy { id: clickedSpy; signalName: "itemClicked" }
    SignalSpy { id: removeSpy; signalName: "itemRemove" }
    SignalSpy { id: rightSpy; signalName: "rightItemClicked" }

    function device(name, address, type) {
        var d = deviceTreeManager.createDevice()
        d.name = name
        d.address = address
        d.connectionType = ConnectionType.IP
        d.deviceType = type === undefined ? DeviceType.IPC : type
        d.login = "admin"
        return d
    }
    function clearTree() {
        var model = deviceTreeViewModel
        while (model.rowCount() > 0)
            model.removeItem(model.index(0, 0))
    }
    // /Home with camera "Hall", /Office (empty), and top-level camera "Yard".
    function buildTree() {
        clearTree()
        var home = deviceTreeModel.insertFolder("/Home")
        deviceTreeModel.appendDevice(device("Hall", "127.0.0.20"), home)
        deviceTreeModel.insertFolder("/Office")
        deviceTreeModel.appendDevice(device("Yard", "127.0.0.21"))
    }
    function indexOf(model, path) { return model.indexByPath(path) }
    function namesUnder(model, parentIndex) {
        var names = []
        for (var r = 0; r < model.rowCount(parentIndex); ++r)
            names.push(model.item(model.index(r, 0, parentIndex)).name)
        return names
    }
    function makeView() {
        var view = createTemporaryObject(viewComponent, test)
        verify(view)
        view.forceActiveFocus()
        clickedSpy.target = view
        removeSpy.target = view
        rightSpy.target = view
        clickedSpy.clear(); removeSpy.clear(); rightSpy.clear()
        return view
    }
    // A row's delegate, once the view has laid it out.
    function rowItem(view, text) {
        var found = null
        tryVerify(function() { found = findChild(view, "treeRow_" + text); return found !== null }, 3000, "row " + text)
        return found
    }

    function cleanup() {
        deviceTreeModel.setFilter("")
        clearTree()
    }

    function test_indentation_follows_top_level_children() {
        clearTree()
        deviceTreeModel.insertFolder("/Empty")
        var view = makeView()
        compare(view.indentation, 0)
        deviceTreeModel.appendDevice(device("Cam", "127.0.0.30"), indexOf(deviceTreeModel, "/Empty"))
        tryCompare(view, "indentation", 16)
    }

    function test_keyboard_moves_toggles_and_removes() {
        buildTree()
        var view = makeView()
        // Sorted: the folders Home and Office, then the device Yard.
        keyClick(Qt.Key_Down)
        compare(view.model.item(view.currentIndex).name, "Home")
        keyClick(Qt.Key_Return)
        verify(view.isExpanded(view.currentIndex))
        compare(clickedSpy.count, 1)
        keyClick(Qt.Key_Down)
        compare(view.model.item(view.currentIndex).name, "Hall")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(view.model.item(view.currentIndex).name, "Yard")
        keyClick(Qt.Key_Down)
        compare(view.model.item(view.currentIndex).name, "Yard", "the last row stays current")
        keyClick(Qt.Key_Up)
        compare(view.model.item(view.currentIndex).name, "Office")
        keyClick(Qt.Key_Delete)
        compare(removeSpy.count, 1)
        compare(view.model.item(removeSpy.signalArguments[0][0]).name, "Office")
        // Space collapses the expanded folder again.
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(view.model.item(view.currentIndex).name, "Home")
        keyClick(Qt.Key_Space)
        verify(!view.isExpanded(view.currentIndex))
    }

    function test_get_row_counts_expanded_subtrees() {
        buildTree()
        var view = makeView()
        var yard = indexOf(deviceTreeModel, "/Yard")
        compare(view.getRow(yard), 2)
        view.expand(indexOf(deviceTreeModel, "/Home"))
        compare(view.getRow(yard), 3)
        compare(view.getRow(indexOf(deviceTreeModel, "/Home/Hall")), 1)
        // showItem opens the ancestors of a hidden row and makes it current.
        view.collapse(indexOf(deviceTreeModel, "/Home"))
        compare(view.getRow(indexOf(deviceTreeModel, "/Home/Hall")), -1)
        view.showItem(indexOf(deviceTreeModel, "/Home/Hall"))
        verify(view.isExpanded(indexOf(deviceTreeModel, "/Home")))
        compare(view.model.item(view.currentIndex).name, "Hall")
    }

    function test_expansion_is_saved_and_restored() {
        buildTree()
        var view = makeView()
        var home = indexOf(deviceTreeModel, "/Home")
        view.expand(home)

        view.saveExpandedState()
        verify(deviceTreeModel.item(home).expanded)
        view.collapse(home)
        view.restoreExpandedState()
        verify(view.isExpanded(home))
    }

    function test_mouse_click_toggles_and_reports() {
        buildTree()
        var view = makeView()
        var home = rowItem(view, "Home")
        verify(home)
        mouseClick(home, 20, home.height / 2)
        verify(view.isExpanded(indexOf(deviceTreeModel, "/Home")))
        compare(clickedSpy.count, 1)
        mouseClick(rowItem(view, "Yard"), 20, 10, Qt.RightButton)
        compare(rightSpy.count, 1)
        compare(view.model.item(rightSpy.signalArguments[0][0]).name, "Yard")
    }

    // Drops driven through the drag label as the mouse would: the row under the cursor becomes
    // the target, the label drops where the view says.
    function dragTo(view, draggable, sourceName, targetRow, atFraction) {
        var source = indexOf(deviceTreeModel, sourceName)
        draggable.start(view, source, "drag", null)
        var point = targetRow.mapToGlobal(targetRow.width / 2, targetRow.height * atFraction)
        draggable.moveTo(point.x, point.y)
    }
    function test_drop_on_folder_goes_into_it_within_the_first_second() {
        buildTree()
        var view = makeView()
        var draggable = createTemporaryObject(draggableComponent, test)
        view.draggableItem = draggable
        dragTo(view, draggable, "/Yard", rowItem(view, "Office"), 0.3)
        verify(draggable.timer.running)
        draggable.drop()
        verify(indexOf(deviceTreeModel, "/Office/Yard").valid, "Yard moved into Office")
        verify(!indexOf(deviceTreeModel, "/Yard").valid)
    }
    function test_drop_after_expand_timer_goes_before_or_after() {
        buildTree()
        var view = makeView()
        var draggable = createTemporaryObject(draggableComponent, test)
        view.draggableItem = draggable
        dragTo(view, draggable, "/Yard", rowItem(view, "Home"), 0.25)
        compare(view.model.item(draggable.targetIndex).name, "Home")
        tryVerify(function() { return draggable.expandedByTimer }, 2000)
        verify(view.isExpanded(indexOf(deviceTreeModel, "/Home")), "the timer opens the folder")
        draggable.drop()
        // Before the Home folder: at the top level, not inside it.
        verify(indexOf(deviceTreeModel, "/Yard").valid)
        verify(!indexOf(deviceTreeModel, "/Home/Yard").valid)
    }
    function test_drop_below_last_row_goes_after_it() {
        buildTree()
        var view = makeView()
        var draggable = createTemporaryObject(draggableComponent, test)
        view.draggableItem = draggable
        view.expand(indexOf(deviceTreeModel, "/Home"))
        draggable.start(view, indexOf(deviceTreeModel, "/Home/Hall"), "Hall", null)
        var below = view.mapToGlobal(view.width / 2, view.height - 5)
        draggable.moveTo(below.x, below.y)
        compare(draggable.targetView, view)
        compare(view.model.item(draggable.targetIndex).name, "Yard")
        verify(!draggable.inTopHalfOfTarget)
        draggable.drop()
        verify(indexOf(deviceTreeModel, "/Hall").valid, "Hall left its folder for the top level")
    }
    function test_escape_cancels_a_drag() {
        buildTree()
        var view = makeView()
        var draggable = createTemporaryObject(draggableComponent, test)
        view.draggableItem = draggable
        dragTo(view, draggable, "/Yard", rowItem(view, "Office"), 0.5)
        keyClick(Qt.Key_Escape)
        verify(!draggable.active)
        verify(indexOf(deviceTreeModel, "/Yard").valid, "nothing moved")
    }

    function test_context_menu_lists_windows_up_to_four() {
        var cases = [[0, 1], [1, 2], [3, 4], [4, 4]]
        for (var i = 0; i < cases.length; ++i) {
            var menu = createTemporaryObject(menuComponent, test)
            menu.showMenu(null, cases[i][0])
            compare(menu.entryCount, cases[i][1])
            tryCompare(menu.itemAt(0).subMenu, "count", cases[i][1])
            tryCompare(menu.itemAt(2).subMenu, "count", cases[i][1])
            compare(menu.itemAt(0).subMenu.itemAt(cases[i][1] - 1).text, "Monitor " + cases[i][1])
            menu.close()
        }
    }
    function test_context_menu_is_drawn() {
        buildTree()
        var view = makeView()
        var menu = createTemporaryObject(menuComponent, view)
        menu.showMenu(indexOf(deviceTreeModel, "/Yard"), 2)
        tryCompare(menu, "opened", true)
        menu.itemAt(0).subMenu.open()
        tryCompare(menu.itemAt(0).subMenu, "opened", true)
        waitForRendering(view)
        verify(popupEmitter.saveWindow(view.Window.window, artifactsDir + "/tree-context-menu.png"))
        menu.close()
    }

    function test_context_menu_reports_action_and_window() {
        var menu = createTemporaryObject(menuComponent, test)
        var spy = createTemporaryQmlObject("import QtTest 1.15; SignalSpy { signalName: 'menuClicked' }", test)
        spy.target = menu
        menu.showMenu("the item", 1)
        tryCompare(menu.itemAt(2).subMenu, "count", 2)
        var entry = menu.itemAt(2).subMenu.itemAt(1)
        entry.triggered()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "the item")
        compare(spy.signalArguments[0][1], 1)
        compare(spy.signalArguments[0][2], 1)
    }

    function test_unnamed_devices_show_address_or_identifier() {
        clearTree()
        var byAddress = device("", "127.0.0.40")
        deviceTreeModel.appendDevice(byAddress)
        var cloud = device("", "")
        cloud.connectionType = ConnectionType.PID
        cloud.zentravoID = "ZX-4711"
        deviceTreeModel.appendDevice(cloud)
        var view = makeView()
        verify(rowItem(view, "127.0.0.40"))
        verify(rowItem(view, "ZX-4711"))
    }
}
