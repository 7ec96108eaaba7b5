import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/SmartWizardPage/NetworkInput.js" as NetworkInput

// The checks of the static-address dialog's six addresses and of the row edit's five.
TestCase {
    name: "StaticIpInput"

    function test_address_data() {
        return [
            { tag: "lowest", text: "0.0.0.0", value: 0 },
            { tag: "highest", text: "255.255.255.255", value: 4294967295 },
            { tag: "ordinary", text: "192.168.1.20", value: 3232235796 },
            { tag: "spaces around", text: " 10.0.0.1 ", value: 167772161 },
            { tag: "part above 255", text: "192.168.1.256", value: -1 },
            { tag: "three parts", text: "192.168.1", value: -1 },
            { tag: "five parts", text: "1.2.3.4.5", value: -1 },
            { tag: "empty part", text: "1..3.4", value: -1 },
            { tag: "sign", text: "1.2.3.-4", value: -1 },
            { tag: "letters", text: "1.2.3.x", value: -1 },
            { tag: "four digits", text: "1.2.3.0004", value: -1 },
            { tag: "empty", text: "", value: -1 }
        ]
    }
    function test_address(data) {
        compare(NetworkInput.parseAddress(data.text), data.value)
    }

    function test_mask_data() {
        return [
            { tag: "/24", text: "255.255.255.0", mask: true },
            { tag: "/16", text: "255.255.0.0", mask: true },
            { tag: "/1", text: "128.0.0.0", mask: true },
            { tag: "/32", text: "255.255.255.255", mask: true },
            { tag: "/26", text: "255.255.255.192", mask: true },
            { tag: "empty mask", text: "0.0.0.0", mask: false },
            { tag: "hole", text: "255.0.255.0", mask: false },
            { tag: "reversed", text: "0.255.255.255", mask: false },
            { tag: "low bit", text: "255.255.255.1", mask: false }
        ]
    }
    function test_mask(data) {
        compare(NetworkInput.isMask(NetworkInput.parseAddress(data.text)), data.mask)
    }

    function fields(changes) {
        var typed = { first: "192.168.1.2", last: "192.168.1.254", gateway: "192.168.1.1",
                      mask: "255.255.255.0", dns1: "192.168.1.1", dns2: "8.8.8.8" }
        for (var key in changes)
            typed[key] = changes[key]
        return typed
    }
    function test_dialog_input_data() {
        var bad = "devices.settings.networking.errors.bad_address"
        var outside = "devices.settings.networking.errors.range_outside_network"
        return [
            { tag: "suggested values", changes: {}, errors: [] },
            { tag: "one-address range", changes: { first: "192.168.1.9", last: "192.168.1.9" }, errors: [] },
            { tag: "wide network", changes: { gateway: "10.1.2.254", mask: "255.255.0.0", first: "10.1.0.2",
                                              last: "10.1.255.254", dns1: "10.1.2.254" }, errors: [] },
            { tag: "dns part too big", changes: { dns2: "8.8.8.800" }, errors: [["dns2", bad]] },
            { tag: "no second dns", changes: { dns2: "" }, errors: [] },
            { tag: "no first dns", changes: { dns1: "" }, errors: [["dns1", bad]] },
            { tag: "gateway and last bad", changes: { gateway: "192.168.1", last: "a" },
              errors: [["last", bad], ["gateway", bad]] },
            { tag: "mask with a hole", changes: { mask: "255.0.255.0" },
              errors: [["mask", "devices.settings.networking.errors.bad_mask"]] },
            { tag: "range in another network", changes: { first: "10.0.0.5", last: "10.0.0.9" },
              errors: [["first", outside], ["last", outside]] },
            { tag: "last outside a /25", changes: { mask: "255.255.255.128" }, errors: [["last", outside]] },
            { tag: "first above last", changes: { first: "192.168.1.100", last: "192.168.1.99" },
              errors: [["first", "devices.settings.networking.errors.range_order"]] },
            { tag: "network above 128.0.0.0", changes: { gateway: "200.1.1.1", first: "200.1.1.2",
                                                         last: "200.1.1.130", mask: "255.255.255.0" },
              errors: [] }
        ]
    }
    function test_dialog_input(data) {
        var found = NetworkInput.staticIpErrors(fields(data.changes)).map(function(e) { return [e.field, e.error] })
        compare(found, data.errors)
    }

    function test_device_input_data() {
        var bad = "devices.settings.networking.errors.bad_address"
        var device = { address: "127.140.121.3", mask: "255.0.0.0", gateway: "127.0.0.1", dns1: "127.0.0.1", dns2: "" }
        function changed(changes) {
            var typed = {}
            for (var key in device)
                typed[key] = device[key]
            for (key in changes)
                typed[key] = changes[key]
            return typed
        }
        return [
            { tag: "as read, second dns empty", fields: changed({}), errors: [] },
            { tag: "address with spaces", fields: changed({ address: " 127.1.2.3 " }), errors: [] },
            { tag: "address part too big", fields: changed({ address: "127.0.0.300" }), errors: [["address", bad]] },
            { tag: "no gateway", fields: changed({ gateway: "" }), errors: [["gateway", bad]] },
            { tag: "mask with a hole", fields: changed({ mask: "255.0.255.0" }),
              errors: [["mask", "devices.settings.networking.errors.bad_mask"]] },
            { tag: "gateway in another network", fields: changed({ mask: "255.255.255.0" }),
              errors: [["gateway", "devices.settings.networking.errors.gateway_outside_network"]] }
        ]
    }
    function test_device_input(data) {
        var found = NetworkInput.networkErrors(data.fields).map(function(e) { return [e.field, e.error] })
        compare(found, data.errors)
    }
}
