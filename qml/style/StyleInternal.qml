pragma Singleton
import QtQuick 2.15

QtObject {
    readonly property string textOn: qsTrId("common.buttons.on")
    readonly property string textOff: qsTrId("common.buttons.off")
    readonly property string textCopy: qsTrId("common.buttons.copy")
    readonly property string textPaste: qsTrId("common.buttons.paste")

    readonly property size windowSize: Qt.size(1024, 768)
    readonly property size windowMinimumSize: Qt.size(Math.floor(windowSize.width * 0.85), Math.floor(windowSize.height * 0.75))
    readonly property size wizardSize: Qt.size(Math.floor(windowSize.width * 0.85), Math.floor(windowSize.height * 0.7))
    readonly property size popupSize: Qt.size(Math.floor(wizardSize.width * 0.8), Math.floor(wizardSize.height * 0.85))
    readonly property size popupSize2: Qt.size(Math.floor(windowSize.width * 0.9), Math.floor(windowSize.height * 0.85))

    readonly property real deviceTreeWidth: 300
    readonly property real messageMinimumWidth: 250
    readonly property real leftColumnWidthFactor: 0.2
    readonly property real rightColumnWidth: 500
    readonly property real rightColumnWidth2: 242.5
    readonly property real rightColumnWidth3: 400
    readonly property real rightColumnWidth4: 300
}
