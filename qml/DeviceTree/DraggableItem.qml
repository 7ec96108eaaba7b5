import QtQuick 2.15
import QtQuick.Window 2.15
import "../style"

// The label that follows the cursor while a tree row is dragged. The views under the cursor
// read its position through `dragging` and leave their target in it; the one holding the target
// performs the drop. Once the cursor leaves the window, the drag goes on as a system drag that the
// other video windows of this program accept: its "treeViewDrag" data names this drag, whose row
// they read back through `dragFor` (the row itself stays in the program).
Rectangle {
    id: draggable
    property string text: ""
    property var sourceIndex: null
    property var targetIndex: null
    property var modelItem: null
    property bool inTopHalfOfTarget: false
    property Item source: null       // the view the drag started from
    property Item targetView: null   // the view whose row is the target
    property bool active: false
    // The expand timer fired over the present target: a drop on it goes before or after it.
    property bool expandedByTimer: false
    // The cursor left the window: the system drag carries on.
    property bool handedOver: false
    property int serial: 0
    readonly property string payload: JSON.stringify({ treeDrag: serial, text: text })
    readonly property string mimeKey: "treeViewDrag"
    property alias timer: expandTimer

    signal dragging(int globalX, int globalY)
    signal timerTriggered()
    signal dropped()
    signal canceled()

    function start(view, index, label, item) {
        source = view
        sourceIndex = index
        text = label
        modelItem = item
        targetIndex = null
        targetView = null
        inTopHalfOfTarget = false
        expandedByTimer = false
        handedOver = false
        serial = serial + 1
        active = true
    }
    // The row of the active drag that `payload` names, as {model, index}; null for anything else.
    function dragFor(payloadText) {
        if (!active || !source)
            return null
        var named = null
        try {
            named = JSON.parse(payloadText)
        } catch (error) {
            return null
        }
        if (!named || named.treeDrag !== serial)
            return null
        return { model: source.model, index: sourceIndex }
    }
    function outsideWindow(globalX, globalY) {
        var window = draggable.Window.window
        return window !== null && (globalX < window.x || globalY < window.y
                                   || globalX >= window.x + window.width || globalY >= window.y + window.height)
    }
    // Moves the label so that its lower left corner is at the cursor, and tells the views.
    function moveTo(globalX, globalY) {
        if (!active || handedOver)
            return
        if (outsideWindow(globalX, globalY)) {
            handedOver = true
            targetView = null
            targetIndex = null
            expandTimer.stop()
            Drag.active = true
            return
        }
        var local = parent ? parent.mapFromGlobal(globalX, globalY) : Qt.point(globalX, globalY)
        x = local.x
        y = local.y - height
        dragging(globalX, globalY)
    }
    function setTarget(view, index, inTopHalf) {
        var changed = targetView !== view || !targetIndex !== !index
                      || (index && targetIndex && (targetIndex.row !== index.row || targetIndex.internalId !== index.internalId))
        targetView = view
        targetIndex = index
        inTopHalfOfTarget = inTopHalf
        if (changed) {
            expandedByTimer = false
            expandTimer.restart()
        }
    }
    function clearTarget(view) {
        if (targetView !== view)
            return
        targetView = null
        targetIndex = null
        expandTimer.stop()
    }
    function drop() {
        if (!active)
            return
        expandTimer.stop()
        dropped()
        finish()
    }
    function cancel() {
        if (!active)
            return
        expandTimer.stop()
        canceled()
        finish()
    }
    function finish() {
        active = false
        handedOver = false
        targetView = null
        targetIndex = null
        source = null
    }

    visible: active && !handedOver
    opacity: 0.75
    z: 2000
    width: label.implicitWidth + 2 * Style.smallMargins
    height: Style.buttonSize.height
    radius: height / 2
    color: Style.devicetreeColor

    Text {
        id: label
        anchors.centerIn: parent
        text: draggable.text
        color: Style.colors.white
        font.pixelSize: Style.fontPixelSize
    }
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: ({ "treeViewDrag": draggable.payload })
    // The system drag ended, dropped or not: so has the row's drag.
    Drag.onDragFinished: if (handedOver) cancel()

    Timer {
        id: expandTimer
        interval: 1000
        repeat: false
        onTriggered: {
            draggable.expandedByTimer = true
            draggable.timerTriggered()
        }
    }
}
