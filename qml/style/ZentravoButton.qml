import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import "."

Button {
    id: control

    property color color: (highlighted || checked) ? Style.greenButtonColor : Style.buttonColor
    property color hoveredColor: (highlighted || checked) ? Style.greenButtonHoveredColor : Style.buttonHoveredColor
    property color pressedColor: (highlighted || checked) ? Style.greenButtonPressedColor : Style.buttonPressedColor
    property color textColor: Style.buttonTextColor
    property real radius: Style.buttonRadius
    property string imageSource: ""
    property string hoveredImageSource: ""
    property string rightImageSource: ""
    property string rightHoveredImageSource: ""
    property alias image: leftImage
    property alias rightImage: rightImageItem
    property bool useImageSizeFromStyle: true
    property color colorOverlayColor: "#ffffff"
    property bool colorOverlayVisible: false
    property int capitalization: Font.MixedCase
    property string tooltipText: ""
    readonly property real contentWidth: contentItem ? contentItem.implicitWidth : 0
    readonly property real contentWidthPlusPadding: contentWidth + leftPadding + rightPadding
    readonly property real contentWidthNormalized: Math.max(Style.buttonSize.width, contentWidthPlusPadding)

    implicitWidth: contentWidthNormalized
    implicitHeight: Style.buttonSize.height
    leftPadding: Style.buttonHorizontalPadding
    rightPadding: Style.buttonHorizontalPadding
    font.pixelSize: Style.fontPixelSize
    font.capitalization: capitalization
    opacity: enabled ? 1.0 : 0.5
    clip: true
    scale: down ? 0.9 : 1.0
    Behavior on scale { NumberAnimation { duration: 50; easing.type: Easing.InOutQuad } }

    // Assistive technology reads the text; an icon-only button by what it does (its tooltip, or
    // the name its user gives).
    // A checkable button is a check box to assistive technology.
    Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
    Accessible.name: text !== "" ? text : tooltipText
    Accessible.checkable: checkable
    Accessible.checked: checked
    // A screen reader's press or toggle does what a click does (Qt's own toggle only changes the
    // mark): a checkable button changes its mark and says so through toggled, where its logic runs.
    Accessible.onPressAction: control.activateByAssistiveTechnology()
    Accessible.onToggleAction: control.activateByAssistiveTechnology()
    function activateByAssistiveTechnology() {
        if (!enabled)
            return
        if (checkable) {
            toggle()
            toggled()
        }
        clicked()
    }

    ToolTip.visible: tooltipText !== "" && hovered
    ToolTip.delay: 1000
    ToolTip.timeout: 3000
    ToolTip.text: tooltipText

    readonly property real imageSide: useImageSizeFromStyle ? Style.buttonImageSize.height : control.height

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        opacity: control.enabled ? 1.0 : 0.75
        Row {
            id: row
            anchors.centerIn: parent
            spacing: Style.buttonSpacing
            Image {
                id: leftImage
                visible: control.imageSource !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: control.imageSide; height: control.imageSide
                fillMode: Image.PreserveAspectFit
                source: control.hovered && control.hoveredImageSource !== "" ? control.hoveredImageSource : control.imageSource
                layer.enabled: control.colorOverlayVisible
                layer.effect: ColorOverlay { color: control.colorOverlayColor }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.text !== ""
                text: control.text
                font: control.font
                color: control.textColor
            }
            Image {
                id: rightImageItem
                visible: control.rightImageSource !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: control.imageSide; height: control.imageSide
                fillMode: Image.PreserveAspectFit
                source: control.hovered && control.rightHoveredImageSource !== "" ? control.rightHoveredImageSource : control.rightImageSource
                layer.enabled: control.colorOverlayVisible
                layer.effect: ColorOverlay { color: control.colorOverlayColor }
            }
        }
    }

    background: Rectangle {
        radius: control.radius
        color: control.down ? control.pressedColor : (control.hovered ? control.hoveredColor : control.color)
        border.width: control.visualFocus ? 2 : 0
        border.color: Style.focusColor
    }
}
