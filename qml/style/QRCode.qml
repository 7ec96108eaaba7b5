import QtQuick 2.15
import ZentravoQr 1.0
import "."

Canvas {
    id: canvas
    property color background: "white"
    property color foreground: "black"
    property string level: "L"
    property string value: ""

    // The matrix is encoded once per text and level, not on every repaint.
    readonly property var modules: encoder.modules(value, level)
    readonly property int side: Math.round(Math.sqrt(modules.length))

    QrCodeMatrix { id: encoder }

    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onBackgroundChanged: requestPaint()
    onForegroundChanged: requestPaint()
    onModulesChanged: requestPaint()

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        if (side === 0)
            return
        var module = Math.floor(Math.min(width, height) / side)
        ctx.fillStyle = background
        ctx.fillRect(0, 0, module * (side + 8), module * (side + 8))
        ctx.fillStyle = foreground
        for (var y = 0; y < side; ++y) {
            for (var x = 0; x < side; ++x) {
                if (modules[y * side + x])
                    ctx.fillRect(x * module, y * module, module, module)
            }
        }
    }
}
