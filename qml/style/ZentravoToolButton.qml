import QtQuick 2.15
import "."

ZentravoButton {
    id: control
    readonly property bool strongContent: hoveredImageSource !== "" || hoveredColor !== Style.colors.transparent
    color: (highlighted || checked) ? Style.greenButtonColor : Style.toolButtonColor
    hoveredColor: (highlighted || checked) ? Style.greenButtonHoveredColor : Style.toolButtonHoveredColor
    pressedColor: (highlighted || checked) ? Style.greenButtonPressedColor : Style.toolButtonPressedColor
    implicitWidth: Style.toolButtonSize.width
    implicitHeight: Style.toolButtonSize.height
    width: height
    radius: height / 2
    padding: Style.toolButtonPadding
    leftPadding: 0
    rightPadding: 0
    useImageSizeFromStyle: false
    focusPolicy: Qt.ClickFocus
    scale: down ? 0.85 : 1.0
    contentItem: Image {
        source: control.hovered && control.hoveredImageSource !== "" ? control.hoveredImageSource : control.imageSource
        fillMode: Image.PreserveAspectFit
        opacity: control.strongContent ? (control.enabled ? 1.0 : 0.75)
                                       : (!control.enabled ? 0.5 : (control.hovered ? 0.75 : 1.0))
    }
}
