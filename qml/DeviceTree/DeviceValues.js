.pragma library
// Builds tree values from what a page shows.

// A device from a connection text: a MAC address makes a MAC device without port, anything else
// an IP device with the address and port the text gives.
function deviceFromText(manager, controller, text, login, password) {
    var device = manager.createDevice()
    if (!controller.validateMac(text)) {
        var split = controller.splitAddress(text)
        device.connectionType = 1 // IP
        device.address = split.address
        device.mediaPort = split.port
    } else {
        device.connectionType = 2 // MAC
        device.address = controller.normalizeMac(text)
        device.mediaPort = 0
    }
    device.login = login
    device.password = password
    device.modified = true
    return device
}

// The text a device is reached by: its address, with ":" and the port for an IP device.
function connectionText(device) {
    if (device.connectionType === 1 && device.mediaPort > 0)
        return device.address + ":" + device.mediaPort
    return device.address
}

// The path of the folder holding an index of a tree proxy: "/" for a top-level item.
function parentPath(model, index) {
    var parts = []
    for (var walk = model.parent(index); walk.valid; walk = model.parent(walk))
        parts.unshift(model.item(walk).name)
    return "/" + parts.join("/")
}

// The path of an item itself.
function itemPath(model, index) {
    var parts = []
    for (var walk = index; walk.valid; walk = model.parent(walk))
        parts.unshift(model.item(walk).name)
    return "/" + parts.join("/")
}

// True when the tree behind a proxy that shows every row already holds the device.
function treeHolds(model, device) {
    var found = false
    model.qmlForEach(function(index) {
        if (index.valid) {
            var other = model.itemAsDevice(index)
            if (other.isValid() && other.isSame(device))
                found = true
        }
        return !found
    })
    return found
}
