import QtQuick 2.15
import OpenGLVideoStreamView 1.0
import VideoStreamView 1.0
import "../style"

// The live picture of one row of the channel dialog: each preview replaces the video item of the
// one before. The picture can be dragged about inside its black area.
Rectangle {
    id: area
    objectName: "channelPreviewArea"
    color: "black"
    clip: true

    readonly property int videoType: mainConfig.acceleration ? 0 : 1
    property var view: null
    property var channels: smartWizardDigitCannelsController
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTrId("common.buttons.play_video")

    function play(row) {
        if (view)
            view.destroy()
        view = (videoType === 0 ? glItem : paintedItem).createObject(holder, {
            objectName: "channelPreviewView",
            width: Qt.binding(function() { return area.width }),
            height: Qt.binding(function() { return area.height })
        })
        view.mouseEnabled = false
        view.clean()
        channels.play(row, [view], videoType)
    }

    Component {
        id: glItem
        OpenGLVideoStreamView {}
    }
    Component {
        id: paintedItem
        VideoStreamView {}
    }
    Item {
        id: holder
        width: area.width
        height: area.height
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        drag.target: holder
    }
}
