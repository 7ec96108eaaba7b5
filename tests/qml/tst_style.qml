import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/style"

TestCase {
    id: test
    name: "StyleKit"
    when: windowShown
    width: 400
    height: 400

    Component { id: buttonComponent; ZentravoButton {} }
    Component { id: spinComponent; ZentravoSpinBox { from: 1; to: 10 } }
    Component { id: fieldComponent; ZentravoTextField {} }
    Component { id: qrComponent; QRCode { width: 200; height: 200 } }

    function test_button_width() {
        var shortButton = createTemporaryObject(buttonComponent, test, { text: "Ok" })
        compare(shortButton.width, 105)
        var longButton = createTemporaryObject(buttonComponent, test, { text: "A much longer button text here" })
        verify(longButton.width > 105)
        compare(longButton.width, longButton.contentWidth + 30)
    }

    function test_spin_box_range_rule_data() {
        return [{ tag: "above", text: "15", expected: 10 }, { tag: "inside", text: "5", expected: 6 },
                { tag: "below", text: "0", expected: 1 }]
    }
    function test_spin_box_range_rule(data) {
        var spin = createTemporaryObject(spinComponent, test)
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
        var field = createTemporaryObject(fieldComponent, test, { validatorType: EnumValidatorTypes.shortTime24 })
        field.text = data.text
        compare(field.acceptableInput, data.ok)
    }

    function test_mac_mask() {
        var field = createTemporaryObject(fieldComponent, test, { validatorType: EnumValidatorTypes.macAddress })
        compare(field.inputMask, "HH:HH:HH:HH:HH:HH;_")
        field.text = "0011223344GG"
        verify(!field.acceptableInput)
        field.text = "00112233445A"
        verify(field.acceptableInput)
    }

    function test_qr_empty_is_version_one() {
        var qr = createTemporaryObject(qrComponent, test)
        compare(qr.side, 21)
        compare(Math.floor(200 / qr.side), 9)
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
}
