.pragma library

// Checks of the addresses typed into the static-address dialog and the row edit, before anything
// reaches a device: every address four decimal numbers from 0 to 255 (the second DNS server may be
// left empty), a mask of contiguous ones, a range inside the gateway's network whose first address
// is not above its last, a device's gateway inside its own network. The controller refuses what
// these refuse; here each fault is tied to its field.

// The address as an unsigned 32-bit number, or -1 when the text is not four numbers 0-255.
function parseAddress(text) {
    var parts = String(text).trim().split(".")
    if (parts.length !== 4)
        return -1
    var value = 0
    for (var i = 0; i < 4; ++i) {
        if (!/^[0-9]{1,3}$/.test(parts[i]))
            return -1
        var part = parseInt(parts[i], 10)
        if (part > 255)
            return -1
        value = value * 256 + part
    }
    return value
}

// Ones from the top, then zeros only; the empty mask is no network.
function isMask(value) {
    if (value <= 0)
        return false
    var hosts = (~value) >>> 0
    return ((hosts & (hosts + 1)) >>> 0) === 0
}

function network(address, mask) {
    return (address & mask) >>> 0
}

// The addresses of the fields as numbers; a fault for every one that is not an address (the
// second DNS server may stay empty) and for a mask that is none.
function parseFields(fields, names, numbers, errors) {
    for (var i = 0; i < names.length; ++i) {
        var text = String(fields[names[i]] === undefined ? "" : fields[names[i]]).trim()
        numbers[names[i]] = parseAddress(text)
        if (numbers[names[i]] < 0 && !(names[i] === "dns2" && text === ""))
            errors.push({ field: names[i], error: "devices.settings.networking.errors.bad_address" })
    }
    if (numbers.mask >= 0 && !isMask(numbers.mask))
        errors.push({ field: "mask", error: "devices.settings.networking.errors.bad_mask" })
}

// fields: { first, last, gateway, mask, dns1, dns2 } as typed. Returns the faults found, each
// { field, error } with the field's name and the text id that explains it; empty when all is well.
function staticIpErrors(fields) {
    var numbers = {}
    var errors = []
    parseFields(fields, ["first", "last", "gateway", "mask", "dns1", "dns2"], numbers, errors)
    if (errors.length > 0)
        return errors
    var net = network(numbers.gateway, numbers.mask)
    var outside = false
    if (network(numbers.first, numbers.mask) !== net) {
        errors.push({ field: "first", error: "devices.settings.networking.errors.range_outside_network" })
        outside = true
    }
    if (network(numbers.last, numbers.mask) !== net) {
        errors.push({ field: "last", error: "devices.settings.networking.errors.range_outside_network" })
        outside = true
    }
    if (!outside && numbers.first > numbers.last)
        errors.push({ field: "first", error: "devices.settings.networking.errors.range_order" })
    return errors
}

// fields: { address, mask, gateway, dns1, dns2 } of one device, as typed: the faults as above, and
// a gateway outside the address's network.
function networkErrors(fields) {
    var numbers = {}
    var errors = []
    parseFields(fields, ["address", "mask", "gateway", "dns1", "dns2"], numbers, errors)
    if (errors.length === 0 && network(numbers.gateway, numbers.mask) !== network(numbers.address, numbers.mask))
        errors.push({ field: "gateway", error: "devices.settings.networking.errors.gateway_outside_network" })
    return errors
}
