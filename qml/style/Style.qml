pragma Singleton
import QtQuick 2.15

QtObject {
    readonly property QtObject colors: QtObject {
        readonly property color transparent: "transparent"
        readonly property color white: "#ffffff"
        readonly property color green: "#a1ad30"
        readonly property color darkGreen: "#869028"
        readonly property color lightGray: "#f5f5f5"
        readonly property color lightGray2: "#e6e6e6"
        readonly property color lightGray3: "#dcddde"
        readonly property color gray: "#73787d"
        readonly property color gray2: "#62666a"
        readonly property color darkGray: "#50555a"
        readonly property color red: "#dc2727"
        readonly property color darkRed: "#bb2626"
        readonly property color lightBlue: "#4f7fff"
        readonly property color blueDarkTheme: "#10a9e3"
        readonly property color darkBlueDarkTheme: "#0A6A9B"
        readonly property color grayDarkTheme: "#4e5f68"
        readonly property color gray2DarkTheme: "#e6e6e6"
        readonly property color gray3DarkTheme: "#aaaaaa"
        readonly property color darkGrayDarkTheme: "#2a3e49"
        readonly property color hoveredDarkTheme: "#0E91C3"
        readonly property color successColor: "#2dd077"
        readonly property color failureColor: "#ff4967"
    }

    readonly property int tinyFontPixelSize: 13
    readonly property int smallFontPixelSize: 14
    readonly property int fontPixelSize: 16
    readonly property int bigFontPixelSize: 18

    readonly property color textColor: colors.grayDarkTheme
    readonly property color highlightedTextColor: colors.darkBlueDarkTheme
    readonly property color focusColor: colors.lightBlue
    readonly property color dimColor: colors.lightGray3
    readonly property color backgroundColor: colors.white
    readonly property color lineColor: colors.gray2DarkTheme
    readonly property color greenLineColor: colors.blueDarkTheme
    readonly property color redLineColor: colors.blueDarkTheme
    readonly property color devicetreeColor: colors.grayDarkTheme

    readonly property real lineSize: 2
    readonly property real lineDotSize: 3
    readonly property real lineDotSpacing: 2
    readonly property real linesizeMargins: 2
    readonly property real tinyMargins: 5
    readonly property real smallMargins: 10
    readonly property real margins: 15
    readonly property real mediumMargins: 20
    readonly property real bigMargins: 25
    readonly property real mouseMargins: 5
    readonly property real titleBarMargins: 5

    readonly property real windowShadowMargins: 15
    readonly property real windowBorderMargins: 2
    readonly property real windowRadius: 5
    readonly property real windowInnerRadius: 5
    readonly property color windowBorderColor: titleBarColor
    readonly property color windowBackgroundColor: colors.white
    readonly property int shadowSamples: 35
    readonly property real shadowOpacity: 0.75
    readonly property color titleBarColor: colors.darkGrayDarkTheme
    readonly property color titleBarTextColor: colors.white
    readonly property int titleBarFontSize: 18
    readonly property real titleBarHeight: 36

    readonly property color buttonColor: colors.grayDarkTheme
    readonly property color buttonHoveredColor: colors.hoveredDarkTheme
    readonly property color buttonPressedColor: colors.hoveredDarkTheme
    readonly property color buttonTextColor: colors.white
    readonly property size buttonSize: Qt.size(105, 30)
    readonly property size buttonImageSize: Qt.size(20, 20)
    readonly property real buttonRadius: 15
    readonly property real buttonHorizontalPadding: 15
    readonly property real buttonSpacing: 7.5
    readonly property color buttonImageColor: colors.gray3DarkTheme
    readonly property color buttonImageHoveredColor: colors.blueDarkTheme
    readonly property color greenButtonColor: colors.blueDarkTheme
    readonly property color greenButtonHoveredColor: colors.hoveredDarkTheme
    readonly property color greenButtonPressedColor: colors.hoveredDarkTheme
    readonly property color redButtonColor: colors.blueDarkTheme
    readonly property color redButtonHoveredColor: colors.hoveredDarkTheme
    readonly property color redButtonPressedColor: colors.hoveredDarkTheme
    readonly property color toolButtonColor: buttonColor
    readonly property color toolButtonHoveredColor: buttonHoveredColor
    readonly property color toolButtonPressedColor: buttonPressedColor
    readonly property size toolButtonSize: Qt.size(30, 30)
    readonly property real toolButtonPadding: 2
    readonly property size imageButtonSize: Qt.size(20, 20)
    readonly property real imageButtonPadding: 0
    readonly property color titleButtonHoveredColor: colors.gray2DarkTheme
    readonly property color titleButtonPressedColor: colors.gray2DarkTheme
    readonly property color titleButtonImageColor: colors.gray3DarkTheme
    readonly property color titleButtonImageHoveredColor: colors.blueDarkTheme
    readonly property size titleButtonSize: Qt.size(21.6, 26)
    readonly property real titleButtonPadding: 5
    readonly property real circleButtonRadius: 50
    readonly property real circleButtonImageScale: 0.6

    readonly property color progressBarColor: colors.green
    readonly property color progressBarBackgroundColor: colors.lightGray3
    readonly property size progressBarSize: Qt.size(225, 22.5)
    readonly property color sliderColor: colors.blueDarkTheme
    readonly property color sliderHoveredColor: colors.darkBlueDarkTheme
    readonly property color sliderPressedColor: colors.darkBlueDarkTheme
    readonly property color sliderBackgroundColor: textFieldLineColor
    readonly property size sliderSize: progressBarSize
    readonly property real sliderBackgroundHeight: 3

    readonly property color textFieldColor: colors.transparent
    readonly property color textFieldTextColor: textColor
    readonly property color textFieldSelectedTextColor: colors.white
    readonly property color textFieldSelectionColor: colors.grayDarkTheme
    readonly property color textFieldLineColor: colors.grayDarkTheme
    readonly property color textFieldActiveLineColor: colors.grayDarkTheme
    readonly property size textFieldSize: Qt.size(216, 27)
    readonly property size textFieldImageSize: Qt.size(16, 16)
    readonly property size spinBoxSize: Qt.size(108, 27)

    readonly property color checkBoxColor: colors.blueDarkTheme
    readonly property color checkBoxHoveredColor: colors.darkBlueDarkTheme
    readonly property color checkBoxPressedColor: colors.darkBlueDarkTheme
    readonly property color checkBoxBorderColor: colors.grayDarkTheme
    readonly property color checkBoxBorderHoveredColor: colors.grayDarkTheme
    readonly property color checkBoxBorderPressedColor: colors.grayDarkTheme
    readonly property color checkBoxTextColor: textColor
    readonly property size checkBoxSize: Qt.size(105, 18)
    readonly property size checkBoxIndicatorSize: Qt.size(18, 18)
    readonly property real checkBoxIndicatorRadius: 3
    readonly property real checkBoxSpacing: 7.5

    readonly property color scrollBarColor: "#b8bfc2"
    readonly property color scrollBarHoveredColor: colors.grayDarkTheme
    readonly property color scrollBarPressedColor: colors.grayDarkTheme
    readonly property color scrollBarBackgroundColor: colors.gray2DarkTheme
    readonly property real scrollBarSize: 12

    readonly property color tableHeaderColor: buttonColor
    readonly property color tableRowColor: "#F0F0F0"
    readonly property color tableRowAltColor: "#DCDDDE"
}
