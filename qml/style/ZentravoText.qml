import QtQuick 2.15
import "."

Text {
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: Style.fontPixelSize
    color: Style.textColor
}
