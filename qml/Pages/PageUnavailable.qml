import QtQuick 2.15
import "../style"

// Stands in for a page whose part of the program is not in this build yet, and says so.
Rectangle {
    objectName: "pageUnavailable"
    property string pageName: ""
    color: Style.backgroundColor
    function init(data) { console.log("PageUnavailable " + pageName) }
    function cleanup() { console.log("PageUnavailable " + pageName) }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Style.bigMargins, 420)
        spacing: Style.smallMargins
        ZentravoText {
            objectName: "pageUnavailableText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: Style.bigFontPixelSize
            text: qsTrId("common.messages.page_not_available")
        }
        ZentravoText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: Style.colors.gray
            text: parent.parent.pageName
        }
    }
}
