import QtQuick 2.15
import "."

Row {
    id: root
    property Item targetOpacityView: root
    property real maxOpacity: 1
    property int current: -1
    signal start()
    signal stop()
    signal reset()

    onStart: {
        targetOpacityView.opacity = 0
        fade.restart()
        timer.start()
    }
    onStop: {
        fade.stop()
        timer.stop()
        targetOpacityView.opacity = 0
    }
    onReset: current = -1

    SequentialAnimation {
        id: fade
        PauseAnimation { duration: 1000 }
        NumberAnimation { target: root.targetOpacityView; property: "opacity"; to: root.maxOpacity; duration: 5000 }
    }
    // Runs only while the animation is shown.
    Timer {
        id: timer
        interval: 350
        repeat: true
        onTriggered: root.current = (root.current + 1) % 5
    }
    Repeater {
        model: 5
        Item {
            width: 34; height: 22
            Image {
                anchors.centerIn: parent
                source: index === root.current ? "qrc:/res/images/circle-big.svg" : "qrc:/res/images/circle-small.svg"
            }
        }
    }
}
