import QtQuick 2.15
import "../style"

// Says plainly that the connected device does not offer the page's setting.
ZentravoText {
    objectName: "notOffered"
    width: parent ? parent.width : 400
    wrapMode: Text.WordWrap
    font.pixelSize: Style.bigFontPixelSize
    text: qsTrId("devices.settings.not_offered")
}
