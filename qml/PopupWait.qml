import QtQuick 2.15
import "./style"

// The wait layer over the body: a text, the loading animation and, when allowed, a cancel button.
Rectangle {
    id: layer
    property string message: ""
    property var context: null
    property bool cancelEnabled: false
    signal cancel(var context)
    signal close()

    color: Style.colors.darkGrayDarkTheme
    visible: false
    opacity: 0
    z: 0

    function show(message, context, textColor, isCanselEnable) {
        layer.message = message
        layer.context = context === undefined ? null : context
        layer.cancelEnabled = isCanselEnable === true
        layer.z = 100
        layer.opacity = 0
        layer.visible = true
        indicator.animation.reset()
        indicator.animation.start()
        layer.forceActiveFocus()
    }
    function hide() {
        indicator.animation.stop()
        layer.z = 0
        layer.opacity = 0
        layer.visible = false
    }
    onCancel: {
        console.log("PopupWait" + (context && context.id !== undefined ? " context.id: " + context.id : ""))
        hide()
    }
    onClose: hide()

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
