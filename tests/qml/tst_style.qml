import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Window 2.15
import QtTest 1.15
import "qrc:/qml/style"

// The controls are made inside a visible stage: the test case itself is never shown.
Item {
    id: stage
    width: 400
    height: 700

TestCase {
    id: test
    name: "StyleKit"
    when: windowShown

    Component { id: buttonComponent; ZentravoButton {} }
    Component { id: spinComponent; ZentravoSpinBox { from: 1; to: 10 } }
    Component { id: fieldComponent; ZentravoTextField {} }
    Component { id: qrComponent; QRCode { width: 200; height: 200 } }
    Component { id: switchComponent; ZentravoSwitch { text: "Sound" } }
    Component { id: imageSwitchComponent; ZentravoImageSwitch { onImage: "qrc:/res/images/maximize.png"; offImage: "qrc:/res/images/minimize.png" } }
    Component { id: comboComponent; ZentravoComboBox {} }
    Component { id: sliderComponent; ZentravoSlider { from: 0; to: 10 } }
    Component { id: calendarComponent; ZentravoCalendar {} }
    Component { id: circleComponent; ZentravoCircleButton { text: "Add device" } }
    Component { id: leftAlignComponent; ZentravoButtonLeftAlign { imageSource: "qrc:/res/images/logo.png" } }
    Component {
        id: menuComponent
        ZentravoMenu {
            ZentravoMenuItem { text: "Open" }
            ZentravoMenuItem { text: "A much longer entry" }
            ZentravoMenuItem { text: "Close" }
        }
    }
    Component {
        id: contextMenuComponent
        ZentravoContextMenu {
            ZentravoContextMenuItem { text: "Rename" }
            ZentravoContextMenuItemWithImage { text: "Delete"; image: "qrc:/res/images/close.png"; attention: true }
        }
    }
    Component {
        id: tableComponent
        ZentravoTableView {
            width: 300; height: 200
            model: ListModel {
                ListElement { name: "Front door"; ratio: 1.5 }
                ListElement { name: "Yard"; ratio: 2 }
            }
            C1.TableViewColumn { role: "name"; title: "Name"; width: 150 }
            C1.TableViewColumn { role: "ratio"; title: "Ratio"; width: 100 }
        }
    }
    Component {
        id: scrollComponent
        ZentravoScrollView {
            width: 200; height: 100
            Rectangle { width: 180; height: 500; color: "transparent" }
        }
    }

    SignalSpy { id: spy }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var children = item.children || []
        for (var i = 0; i < children.length; ++i) {
            var found = findNamed(children[i], name)
            if (found)
                return found
        }
        return null
    }
    function init() {
        spy.clear()
        spy.target = null
        spy.signalName = ""
    }

    function test_button_width() {
        var shortButton = createTemporaryObject(buttonComponent, stage, { text: "Ok" })
        compare(shortButton.width, 105)
        var longButton = createTemporaryObject(buttonComponent, stage, { text: "A much longer button text here" })
        verify(longButton.width > 105)
        compare(longButton.width, longButton.contentWidth + 30)
    }

    function test_spin_box_range_rule_data() {
        return [{ tag: "above", text: "15", expected: 10 }, { tag: "inside", text: "5", expected: 6 },
                { tag: "below", text: "0", expected: 1 }]
    }
    function test_spin_box_range_rule(data) {
        var spin = createTemporaryObject(spinComponent, stage)
        spin.setValue(3)
        var input = null
        for (var i = 0; i < spin.children.length; ++i) {
            if (spin.children[i].objectName === "spinBoxText")
                input = spin.children[i]
        }
        input.text = data.text
        spin.clampText()
        spin.step(true)
        compare(spin.value, data.expected)
    }

    function test_short_time_24_data() {
        return [{ tag: "23:59", text: "23:59", ok: true }, { tag: "24:00", text: "24:00", ok: true },
                { tag: "24:01", text: "24:01", ok: false }]
    }
    function test_short_time_24(data) {
        var field = createTemporaryObject(fieldComponent, stage, { validatorType: EnumValidatorTypes.shortTime24 })
        field.text = data.text
        compare(field.acceptableInput, data.ok)
    }

    function test_mac_mask() {
        var field = createTemporaryObject(fieldComponent, stage, { validatorType: EnumValidatorTypes.macAddress })
        compare(field.inputMask, "HH:HH:HH:HH:HH:HH;_")
        field.text = "0011223344GG"
        verify(!field.acceptableInput)
        field.text = "00112233445A"
        verify(field.acceptableInput)
    }

    function test_qr_empty_is_version_one() {
        var qr = createTemporaryObject(qrComponent, stage)
        compare(qr.side, 21)
        // 200 pixels hold 21 modules of 9 pixels: the finder's dark outer module ends at pixel 8, its
        // light ring runs from 9 to 17, its dark core starts at 18; the separator starts at 63.
        tryVerify(function() { return grabImage(qr).red(8, 8) === 0 }, 5000, "the symbol is drawn")
        var image = grabImage(qr)
        compare(image.red(9, 9), 255)
        compare(image.red(17, 17), 255)
        compare(image.red(18, 18), 0)
        compare(image.red(62, 4), 0)
        compare(image.red(63, 4), 255)
        qr.value = "Zentravo"
        compare(qr.side, 21)
    }

    function test_style_values() {
        compare(StyleInternal.windowMinimumSize.width, 870)
        compare(StyleInternal.windowMinimumSize.height, 576)
        compare(StyleInternal.popupSize.width, 696)
        compare(StyleInternal.popupSize2.height, 652)
        compare(StyleInternal.textCopy, "Copy")
    }

    function test_switch_toggles_and_emits() {
        var control = createTemporaryObject(switchComponent, stage, { x: 10, y: 10 })
        verify(control.checked, "checked by default")
        compare(control.implicitHeight, 30)
        var knob = findNamed(control.indicator, "knob")
        compare(knob.x, control.knobInset)
        spy.target = control
        spy.signalName = "toggled"
        mouseClick(control.indicator)
        compare(spy.count, 1)
        verify(!control.checked)
        tryCompare(knob, "x", control.indicator.width - knob.width - control.knobInset)
        compare(knob.color, Style.switchDimColor)
        mouseClick(control.indicator)
        verify(control.checked)
        compare(knob.color, Style.switchHoveredColor)
        mouseMove(stage, 399, 699)
        tryCompare(knob, "color", Style.switchColor)
        compare(spy.count, 2)
    }

    function test_switch_knob_fits_the_wider_text() {
        var control = createTemporaryObject(switchComponent, stage, { onText: "On", offText: "Switched off" })
        var wide = control.knobWidth
        control.offText = "Off"
        verify(control.knobWidth < wide)
        compare(control.indicator.width, 2 * control.knobWidth + 2 * control.knobInset)
    }

    function test_image_switch_shows_the_state_image() {
        var control = createTemporaryObject(imageSwitchComponent, stage, { x: 10, y: 10 })
        compare(control.implicitHeight, 26)
        var knob = findNamed(control.indicator, "knob")
        compare(knob.x, 0)
        compare(String(knob.children[0].source), "qrc:/res/images/maximize.png")
        mouseClick(control.indicator)
        verify(!control.checked)
        tryCompare(knob, "x", control.indicator.width - knob.width)
        compare(String(knob.children[0].source), "qrc:/res/images/minimize.png")
    }

    function test_combo_box_texts_data() {
        return [{ tag: "plain entries", model: ["Main", "Sub", "Third"], role: "", index: 1, text: "Sub" },
                { tag: "entries with a role", model: [{ name: "Berlin", id: 3 }, { name: "Paris", id: 7 }],
                  role: "name", index: 1, text: "Paris" }]
    }
    function test_combo_box_texts(data) {
        var box = createTemporaryObject(comboComponent, stage, { textRole: data.role, model: data.model })
        compare(box.count, data.model.length)
        compare(box.currentIndex, 0)
        box.currentIndex = data.index
        compare(box.displayText, data.text)
        compare(box.width, 216)
        compare(box.height, 27)
    }

    function test_combo_box_choice_by_mouse() {
        var box = createTemporaryObject(comboComponent, stage, { x: 10, y: 10, model: ["One", "Two", "Three"] })
        spy.target = box
        spy.signalName = "activated"
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        compare(box.popup.y, box.height + 3)
        compare(box.popup.width, box.width - 11)
        var list = box.popup.contentItem
        var third = list.itemAtIndex(2)
        verify(third !== null)
        compare(third.height, 30)
        mouseClick(third)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 2)
        compare(box.currentIndex, 2)
        compare(box.displayText, "Three")
        tryCompare(box.popup, "visible", false)
    }

    function test_combo_box_popup_height_data() {
        return [{ tag: "3 entries", count: 3 }, { tag: "30 entries", count: 30 }]
    }
    function test_combo_box_popup_height(data) {
        var entries = []
        for (var i = 0; i < data.count; ++i)
            entries.push("Entry " + i)
        var box = createTemporaryObject(comboComponent, stage, { model: entries })
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        var expected = Math.min(611, 30 * data.count + box.popup.topPadding + box.popup.bottomPadding)
        compare(box.popup.height, expected)
        var bar = box.popup.contentItem.ScrollBar.vertical
        compare(bar.policy === ScrollBar.AlwaysOn, data.count === 30)
        box.popup.close()
    }

    function test_slider_range_and_steps() {
        var slider = createTemporaryObject(sliderComponent, stage, { x: 10, y: 10 })
        compare(slider.width, 225)
        compare(slider.height, 22.5)
        compare(slider.stepSize, 1)
        compare(slider.handle.height, slider.height)
        slider.value = 15
        compare(slider.value, 10)
        slider.value = -3
        compare(slider.value, 0)
        slider.value = 4
        slider.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(slider.value, 5)
        spy.target = slider
        spy.signalName = "moved"
        mouseClick(slider, slider.width - 2, slider.height / 2)
        compare(spy.count, 1)
        compare(slider.value, 10)
        var fill = findNamed(slider.background, "fill")
        compare(fill.width, slider.background.width)
    }

    function test_calendar_selects_a_date_and_keeps_it() {
        var popup = createTemporaryObject(calendarComponent, stage, { x: 10, y: 10, selectedDate: new Date(2021, 2, 3) })
        compare(popup.calendar, null)
        popup.open()
        tryCompare(popup, "opened", true)
        verify(popup.calendar !== null, "the calendar exists while open")
        compare(popup.calendar.visibleMonth, 2)
        spy.target = popup
        spy.signalName = "clicked"
        // The fourth row of days lies well inside March 2021.
        mouseClick(popup.calendar, popup.calendar.width / 2, popup.calendar.height - 2.5 * Style.calendarRowHeight - 30)
        compare(spy.count, 1)
        var chosen = spy.signalArguments[0][0]
        compare(chosen.getMonth(), 2)
        verify(chosen.getDate() > 3)
        compare(popup.selectedDate.getDate(), chosen.getDate())
        popup.close()
        tryCompare(popup, "visible", false)
        compare(popup.calendar, null)
        compare(popup.selectedDate.getDate(), chosen.getDate())
    }

    function test_menu_sizes_follow_entries() {
        var menu = createTemporaryObject(menuComponent, stage)
        menu.open()
        tryCompare(menu, "opened", true)
        compare(menu.height, 3 * 30 + menu.topPadding + menu.bottomPadding)
        compare(menu.width, menu.itemAt(1).implicitWidth + menu.leftPadding + menu.rightPadding)
        verify(menu.itemAt(1).implicitWidth > menu.itemAt(0).implicitWidth)
        menu.close()
    }

    function test_context_menu_entries() {
        var menu = createTemporaryObject(contextMenuComponent, stage)
        menu.open()
        tryCompare(menu, "opened", true)
        var plain = menu.itemAt(0)
        var withImage = menu.itemAt(1)
        compare(plain.height, 40)
        compare(withImage.implicitWidth, 20 + withImage.contentItem.children[1].implicitWidth + 40)
        compare(withImage.contentItem.children[1].color, Style.colors.red)
        compare(menu.height, 80)
        menu.close()
    }

    function test_circle_button_clicks_by_mouse_and_key() {
        var button = createTemporaryObject(circleComponent, stage, { x: 10, y: 10 })
        compare(findNamed(button, "circle").width, 100)
        spy.target = button
        spy.signalName = "clicked"
        mouseClick(button, button.width / 2, 50)
        compare(spy.count, 1)
        button.forceActiveFocus()
        keyPress(Qt.Key_Space)
        verify(button.pressed)
        keyRelease(Qt.Key_Space)
        compare(spy.count, 2)
        keyClick(Qt.Key_A)
        compare(spy.count, 2)
    }

    function test_left_aligned_button_text_placement_data() {
        return [{ tag: "centred", centre: true, alignment: Text.AlignHCenter },
                { tag: "left", centre: false, alignment: Text.AlignLeft }]
    }
    function test_left_aligned_button_text_placement(data) {
        var button = createTemporaryObject(leftAlignComponent, stage, { width: 300, text: "Settings", textHorizontalCenter: data.centre })
        var label = button.contentItem.children[1]
        compare(label.horizontalAlignment, data.alignment)
        compare(label.x, 20 + Style.buttonSpacing)
        compare(label.width, button.contentItem.width - 20 - Style.buttonSpacing)
    }

    function test_table_cells_show_two_decimals() {
        var table = createTemporaryObject(tableComponent, stage)
        compare(table.cellText(1.5), "1.50")
        compare(table.cellText(2), "2")
        compare(table.cellText("Yard"), "Yard")
        compare(table.effectiveRowHeight, 40)
        table.rowHeight = 25
        compare(table.effectiveRowHeight, 25)
    }

    function test_table_header_press_is_reported() {
        var table = createTemporaryObject(tableComponent, stage, { x: 10, y: 10 })
        spy.target = table
        spy.signalName = "headerPressed"
        waitForRendering(table)
        mousePress(table, 200, 20)
        mouseRelease(table, 200, 20)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 1)
    }

    function test_scroll_view_reports_its_bar() {
        var view = createTemporaryObject(scrollComponent, stage)
        tryCompare(view, "verticalScrollBarVisible", true)
        view.contentItem.height = 50
        tryCompare(view, "verticalScrollBarVisible", false)
    }
}
}
