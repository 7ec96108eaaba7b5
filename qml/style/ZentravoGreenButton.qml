import QtQuick 2.15
import "."

ZentravoButton {
    color: Style.greenButtonColor
    hoveredColor: Style.greenButtonHoveredColor
    pressedColor: Style.greenButtonPressedColor
}
