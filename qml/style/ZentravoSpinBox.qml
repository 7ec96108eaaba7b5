import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Rectangle {
    id: root
    readonly property alias value: box.value
    property alias from: box.from
    property alias to: box.to
    property alias stepSize: box.stepSize
    property var textFromValue: function(value) { return "" + value }
    property var valueFromText: function(text) { return parseInt(text) }
    property alias validator: input.validator
    property bool dotted: false
    property bool valid: true
    property string accessibleName: ""
    signal clicked()
    signal editingFinished()

    function setValue(newValue) {
        box.value = newValue
        input.text = textFromValue(box.value)
    }
    // A value read from the text outside the range becomes its nearest end; inside it is taken as read.
    function readText() {
        var read = valueFromText(input.text)
        if (isNaN(read))
            return { value: box.value, inside: false }
        if (read < box.from)
            return { value: box.from, inside: false }
        if (read > box.to)
            return { value: box.to, inside: false }
        return { value: read, inside: true }
    }
    function clampText() {
        box.value = readText().value
    }
    // The keys and triangles step only from a text inside the range, then rewrite the text.
    function step(up) {
        var read = readText()
        box.value = read.value
        if (read.inside)
            box.value = up ? Math.min(box.to, box.value + box.stepSize) : Math.max(box.from, box.value - box.stepSize)
        input.text = textFromValue(box.value)
    }

    implicitWidth: Style.spinBoxSize.width
    implicitHeight: Style.spinBoxSize.height
    color: Style.colors.transparent
    opacity: enabled ? 1.0 : 0.5

    SpinBox { id: box; visible: false; editable: false; from: 0; to: 99 }

    Canvas {
        id: down
        width: 11; height: 7
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        scale: downArea.pressed ? 0.85 : 1.0
        onPaint: {
            var ctx = getContext("2d"); ctx.reset(); ctx.fillStyle = Style.scrollBarColor
            ctx.beginPath(); ctx.moveTo(0, 0); ctx.lineTo(width, 0); ctx.lineTo(width / 2, height); ctx.fill()
        }
        MouseArea {
            id: downArea; anchors.fill: parent; anchors.margins: -4; onClicked: { root.step(false); root.clicked() }
            Accessible.role: Accessible.Button; Accessible.name: "-"; Accessible.onPressAction: root.step(false)
        }
    }
    TextInput {
        id: input
        Accessible.role: Accessible.SpinBox
        Accessible.name: root.accessibleName
        objectName: "spinBoxText"
        anchors.left: down.right
        anchors.right: up.left
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: TextInput.AlignHCenter
        font.pixelSize: Style.fontPixelSize
        color: Style.textColor
        text: root.textFromValue(box.value)
        selectByMouse: true
        onTextEdited: root.clampText()
        onEditingFinished: root.editingFinished()
        Keys.onUpPressed: root.step(true)
        Keys.onDownPressed: root.step(false)
    }
    Canvas {
        id: up
        width: 11; height: 7
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        scale: upArea.pressed ? 0.85 : 1.0
        onPaint: {
            var ctx = getContext("2d"); ctx.reset(); ctx.fillStyle = Style.scrollBarColor
            ctx.beginPath(); ctx.moveTo(0, height); ctx.lineTo(width, height); ctx.lineTo(width / 2, 0); ctx.fill()
        }
        MouseArea {
            id: upArea; anchors.fill: parent; anchors.margins: -4; onClicked: { root.step(true); root.clicked() }
            Accessible.role: Accessible.Button; Accessible.name: "+"; Accessible.onPressAction: root.step(true)
        }
    }
    ZentravoHorzLine {
        anchors.bottom: parent.bottom
        width: parent.width
        dotted: root.dotted
        size: input.activeFocus ? 2 : 1
        color: root.valid ? Style.textFieldLineColor : Style.redLineColor
    }
}
