import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A big round button with a caption below it, for the choices of the start pages.
Control {
    id: control
    signal clicked()
    property string text: ""
    property string imageSource: ""
    property real imageScale: Style.circleButtonImageScale
    property color color: Style.greenButtonColor
    property color hoveredColor: Style.greenButtonHoveredColor
    property color pressedColor: Style.greenButtonPressedColor
    property color textColor: Style.textColor
    property real radius: Style.circleButtonRadius
    property real captionMargin: 10
    property real selectionMarkMargin: 2
    property bool autoRepeat: false
    readonly property bool pressed: mouse.pressed || keyDown
    property bool keyDown: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    // Qt Quick Controls sets a Control's role to none when assistive technology starts: the button
    // keeps the one it shows.
    Accessible.onRoleChanged: if (Accessible.role !== Accessible.Button) Accessible.role = Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()
    font.pixelSize: Style.fontPixelSize
    font.bold: true
    opacity: enabled ? 1.0 : 0.5
    implicitWidth: Math.max(2 * radius, caption.implicitWidth)
    implicitHeight: 2 * radius + captionMargin + caption.implicitHeight + selectionMarkMargin + Style.lineSize

    // The pointer takes the keyboard focus with it, so the keys act on the button under it.
    onHoveredChanged: if (hovered) forceActiveFocus(Qt.MouseFocusReason)

    function isPressKey(key) {
        return key === Qt.Key_Space || key === Qt.Key_Enter || key === Qt.Key_Return
    }
    Keys.onPressed: {
        if (!isPressKey(event.key))
            return
        event.accepted = true
        if (event.isAutoRepeat && !autoRepeat)
            return
        keyDown = true
    }
    Keys.onReleased: {
        if (!isPressKey(event.key))
            return
        event.accepted = true
        if ((event.isAutoRepeat && !autoRepeat) || !keyDown)
            return
        keyDown = false
        control.clicked()
    }

    contentItem: Item {
        Rectangle {
            id: circle
            objectName: "circle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 2 * control.radius
            height: width
            radius: control.radius
            color: control.hovered ? control.hoveredColor : control.color
            scale: control.pressed ? 0.85 : 1.0
            Behavior on scale { NumberAnimation { duration: 100 } }
            Image {
                anchors.centerIn: parent
                width: parent.width * control.imageScale
                height: parent.height * control.imageScale
                fillMode: Image.PreserveAspectFit
                source: control.imageSource
            }
        }
        Text {
            id: caption
            anchors.top: circle.bottom
            anchors.topMargin: control.captionMargin
            anchors.horizontalCenter: parent.horizontalCenter
            text: control.text
            font: control.font
            color: control.textColor
        }
        ZentravoHorzLine {
            objectName: "selectionMark"
            anchors.top: caption.bottom
            anchors.topMargin: control.selectionMarkMargin
            anchors.horizontalCenter: parent.horizontalCenter
            width: caption.width
            dotted: true
            color: Style.greenLineColor
            opacity: control.hovered || control.visualFocus ? 1.0 : 0.0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: false
        onClicked: control.clicked()
    }
}
