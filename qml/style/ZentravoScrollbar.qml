import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A scroll bar shown only while the view holds more than it shows, with an arrow button at each
// end that moves the view one step.
ScrollBar {
    id: bar
    readonly property real arrowSize: 14
    policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    visible: size < 1.0
    minimumSize: 0.1
    implicitWidth: horizontal ? 100 : arrowSize
    implicitHeight: horizontal ? arrowSize : 100
    topPadding: vertical ? arrowSize + 2 : 2
    bottomPadding: vertical ? arrowSize + 2 : 2
    leftPadding: horizontal ? arrowSize + 2 : 2
    rightPadding: horizontal ? arrowSize + 2 : 2

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: bar.pressed ? Style.colors.hoveredDarkTheme : (bar.hovered ? Style.colors.gray : Style.colors.gray3DarkTheme)
    }
    background: Rectangle {
        color: Style.colors.lightGray
        radius: 3
    }

    component Arrow: ZentravoButton {
        property bool forward: false
        width: bar.arrowSize
        height: bar.arrowSize
        padding: 0
        radius: 2
        color: Style.colors.lightGray2
        hoveredColor: Style.colors.lightGray3
        textColor: Style.colors.darkGray
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        focusPolicy: Qt.NoFocus
        text: bar.vertical ? (forward ? "\u25BC" : "\u25B2") : (forward ? "\u25B6" : "\u25C0")
        font.pixelSize: 8
        Accessible.name: qsTrId(bar.vertical ? (forward ? "gui.elements.scroll_down" : "gui.elements.scroll_up")
                                              : (forward ? "gui.elements.scroll_right" : "gui.elements.scroll_left"))
        onClicked: forward ? bar.increase() : bar.decrease()
    }
    Arrow {
        objectName: "scrollBack"
        x: 0
        y: 0
    }
    Arrow {
        objectName: "scrollForward"
        forward: true
        x: bar.vertical ? 0 : bar.width - width
        y: bar.vertical ? bar.height - height : 0
    }
}
