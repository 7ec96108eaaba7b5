import QtQuick 2.15
import "."

ZentravoToolButton {
    color: Style.colors.transparent
    hoveredColor: Style.colors.transparent
    pressedColor: Style.colors.transparent
    padding: Style.imageButtonPadding
    implicitWidth: Style.imageButtonSize.width
    implicitHeight: Style.imageButtonSize.height
}
