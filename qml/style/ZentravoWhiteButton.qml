import QtQuick 2.15
import "."

ZentravoButton {
    color: Style.colors.white
    hoveredColor: Style.colors.lightGray3
    pressedColor: Style.colors.gray
    textColor: Style.textColor
}
