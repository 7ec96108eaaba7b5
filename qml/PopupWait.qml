import QtQuick 2.15
import "./style"

// The wait layer over the body: a text, the loading animation and, when allowed, a cancel button.
// Every wait has an owner (a connection, an export, the device settings, ...): the layer shows the
// wait asked last while any is open, and a close ends only its owner's wait, so one operation never
// frees the page that another still waits on.
Rectangle {
    id: layer
    property string message: ""
    property var context: null
    property bool cancelEnabled: false
    property string owner: ""
    // The open waits, oldest first: { owner, message, context, cancelEnabled, keepsFocus }.
    property var waits: []
    signal cancel(var context)
    signal close(string owner)

    color: Style.colors.darkGrayDarkTheme
    visible: false
    opacity: 0
    z: 0

    // A wait of an owner that has one open already replaces it and comes to the front.
    function show(message, context, textColor, isCanselEnable, owner) {
        openWait(message, context, isCanselEnable === true, owner, true)
    }
    // The same without a cancel, for a wait that leaves the keyboard to the page below.
    function showWithoutFocus(message, textColor, owner) {
        openWait(message, null, false, owner, false)
    }
    function openWait(message, context, cancelEnabled, owner, keepsFocus) {
        var key = ownerKey(owner)
        var others = waits.filter(function (wait) { return wait.owner !== key })
        others.push({ owner: key, message: message, context: context === undefined ? null : context,
                      cancelEnabled: cancelEnabled, keepsFocus: keepsFocus })
        waits = others
        present()
    }
    function ownerKey(owner) { return owner === undefined || owner === null ? "" : String(owner) }
    function setMessage(message, owner) {
        var key = ownerKey(owner)
        for (var i = 0; i < waits.length; ++i) {
            if (waits[i].owner === key)
                waits[i].message = message
        }
        if (layer.visible && layer.owner === key)
            layer.message = message
    }
    function isOpen(owner) {
        var key = ownerKey(owner)
        return waits.some(function (wait) { return wait.owner === key })
    }
    function drop(owner) {
        var key = ownerKey(owner)
        var left = waits.filter(function (wait) { return wait.owner !== key })
        if (left.length === waits.length)
            return
        waits = left
        if (waits.length === 0)
            hide()
        else if (layer.owner === key)
            present()
    }
    // Shows the wait at the front; the layer fades in only when it was hidden.
    function present() {
        var front = waits[waits.length - 1]
        layer.message = front.message
        layer.context = front.context
        layer.cancelEnabled = front.cancelEnabled
        layer.owner = front.owner
        if (!layer.visible) {
            layer.z = 100
            layer.opacity = 0
            layer.visible = true
            indicator.animation.reset()
            indicator.animation.start()
        }
        if (front.keepsFocus)
            layer.forceActiveFocus()
        else
            layer.focus = false
    }
    function hide() {
        waits = []
        indicator.animation.stop()
        layer.z = 0
        layer.opacity = 0
        layer.visible = false
        layer.owner = ""
    }
    onCancel: {
        console.log("PopupWait" + (context && context.id !== undefined ? " context.id: " + context.id : ""))
        drop(layer.owner)
    }
    onClose: drop(owner)

    Keys.onEscapePressed: if (visible && cancelEnabled) layer.cancel(layer.context)
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: {} }

    WaitIndicator {
        id: indicator
        anchors.centerIn: parent
        message: layer.message
        cancelEnabled: layer.cancelEnabled
        fadeTarget: layer
        onCancelPressed: {
            // The archive download of the main window stops with the layer.
            if (typeof ffmpegCameraManagerWindowsList !== "undefined")
                ffmpegCameraManagerWindowsList.getMainManager().cancelDownload()
            indicator.animation.reset()
            indicator.animation.stop()
            layer.cancel(layer.context)
        }
    }
}
