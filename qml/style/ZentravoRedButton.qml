import QtQuick 2.15
import "."

ZentravoButton {
    color: Style.redButtonColor
    hoveredColor: Style.redButtonHoveredColor
    pressedColor: Style.redButtonPressedColor
}
