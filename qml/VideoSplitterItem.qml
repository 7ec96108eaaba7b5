import QtQuick 2.15
import OpenGLVideoStreamView 1.0
import VideoStreamView 1.0
import CameraErrors 1.0

// One cell of the video grid: the video item of one manager position, its error picture and its frame.
Rectangle {
    id: cell

    property var manager: null
    property int itemIndex: -1
    readonly property bool videoDisabled: !manager || itemIndex < 0 || itemIndex >= manager.getChannelsCount()
    property bool selected: false
    property int errorCode: 0
    readonly property bool credentialsRefused: errorCode === CameraErrors.BAD_CREDENTIALS && !videoDisabled
    property int videoType: 0
    readonly property var videoStreamView: videoLoader.item
    property int borderWidth: 2
    property color borderColor: "white"
    property color borderColorSelected: "green"
    property bool showSelection: true

    signal clicked()
    signal doubleClicked()

    color: "black"
    // A tile is chosen by a click; assistive tools see it as a button numbered like its position.
    Accessible.role: Accessible.Button
    Accessible.name: String(itemIndex + 1)
    Accessible.selected: selected
    Accessible.description: credentialsRefused ? qsTrId("connection.errors.bad_credentials") : ""

    Accessible.onPressAction: if (!videoDisabled) clicked()
    border.width: borderWidth
    border.color: selected && showSelection ? borderColorSelected : borderColor
    z: selected ? 1 : 0

    function bind() {
        if (!manager || videoDisabled || !videoLoader.item)
            return
        if (videoType === 0)
            manager.setVideoOutput(itemIndex, videoLoader.item)
        else
            manager.setVideoOutput2(itemIndex, videoLoader.item)
    }
    function cleanPicture() {
        if (videoLoader.item)
            videoLoader.item.clean()
    }

    onErrorCodeChanged: {
        if (errorCode === CameraErrors.NO_PLAYBACK) {
            errorImage.source = "qrc:/res/images/No-Archive.png"
            errorImage.visible = true
            cleanPicture()
        } else if (errorCode === CameraErrors.CONNECTING) {
            cleanPicture()
        } else if (errorCode === CameraErrors.NO_CONNECTION || errorCode === CameraErrors.BAD_CREDENTIALS) {
            errorImage.source = "qrc:/res/images/No-Connection.png"
            errorImage.visible = true
            cleanPicture()
        } else if (errorCode > 0) {
            errorImage.visible = false
        }
    }

    Loader {
        id: videoLoader
        anchors.fill: parent
        anchors.margins: cell.borderWidth
        sourceComponent: cell.videoType === 0 ? glItem : paintedItem
        onLoaded: {
            item.index = Qt.binding(function() { return cell.itemIndex })
            item.clean()
            cell.bind()
        }
    }
    Component {
        id: glItem
        OpenGLVideoStreamView {
            objectName: "videoItem"
            mouseEnabled: false
        }
    }
    Component {
        id: paintedItem
        VideoStreamView {
            objectName: "videoItem"
            mouseEnabled: false
        }
    }

    Image {
        id: errorImage
        objectName: "errorImage"
        anchors.centerIn: parent
        visible: false
        width: sourceSize.width / 4
        height: sourceSize.height / 4
        fillMode: Image.PreserveAspectFit
    }
    // The device refused the window's login: the operator has to mend the device's password. On a
    // dark band, so that it reads over the last picture too.
    Rectangle {
        anchors.top: errorImage.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(credentialsText.implicitWidth + 16, parent.width - 8)
        height: credentialsText.height + 8
        radius: 3
        color: "#c0000000"
        visible: cell.credentialsRefused
        Text {
            id: credentialsText
            objectName: "credentialsText"
            anchors.centerIn: parent
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTrId("connection.errors.bad_credentials")
            color: "white"
            font.pixelSize: 14
        }
    }
    Text {
        anchors.centerIn: parent
        visible: cell.errorCode === CameraErrors.CONNECTING && !cell.videoDisabled
        text: qsTrId("connection.connecting")
        color: "white"
        font.pixelSize: 14
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: !(cell.videoStreamView && cell.videoStreamView.zoomMode)
        drag.target: dragProxy
        onClicked: if (!cell.videoDisabled) cell.clicked()
        onDoubleClicked: if (!cell.videoDisabled) cell.doubleClicked()
        onReleased: if (dragProxy.Drag.active) dragProxy.Drag.drop()
    }
    // What a drag carries to another video window: the window id and the position.
    Item {
        id: dragProxy
        width: 1; height: 1
        Drag.active: mouse.drag.active && !cell.videoDisabled
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction
        Drag.mimeData: {
            "text/plain": JSON.stringify({
                windowID: (cell.manager && typeof ffmpegCameraManagerWindowsList !== "undefined")
                          ? ffmpegCameraManagerWindowsList.getWindowsIDByManager(cell.manager) : 0,
                position: cell.itemIndex
            })
        }
    }
}
