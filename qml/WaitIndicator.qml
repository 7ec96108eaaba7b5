import QtQuick 2.15
import "./style"

Column {
    id: indicator
    property string message: ""
    property bool cancelEnabled: false
    property Item fadeTarget: indicator
    signal cancelPressed()
    property alias animation: loading
    spacing: Style.margins

    Text {
        objectName: "waitMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: text !== ""
        text: indicator.message
        color: Style.colors.white
        font.bold: true
        font.pixelSize: Style.bigFontPixelSize + 6
        // Read out as what the layer is waiting for.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ZentravoLoadingAnimation {
        id: loading
        anchors.horizontalCenter: parent.horizontalCenter
        targetOpacityView: indicator.fadeTarget
        maxOpacity: 0.5
    }
    ZentravoButton {
        objectName: "waitCancelButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: indicator.cancelEnabled
        text: qsTrId("common.buttons.cancel")
        onClicked: indicator.cancelPressed()
    }
}
