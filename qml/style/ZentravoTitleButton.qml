import QtQuick 2.15
import "."

ZentravoToolButton {
    color: Style.colors.transparent
    hoveredColor: Style.titleButtonHoveredColor
    pressedColor: Style.titleButtonPressedColor
    padding: Style.titleButtonPadding
    implicitWidth: 26
    implicitHeight: 26
}
