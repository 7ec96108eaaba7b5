import QtQuick 2.15
import QtQuick.Window 2.15
import "./style"
import "./SmartWizardPage"

// The setup wizard: a frameless window of its own, modal to the main window, that shows one page at
// a time: the start page, then the search page.
Window {
    id: wizard
    objectName: "smartWizardWindow"

    property var parentWindow: null
    readonly property bool searchPageShown: pageLoader.source.toString().indexOf("SearchDevicesPage_2") >= 0
    readonly property bool finalPageShown: pageLoader.source.toString().indexOf("AddDevice") >= 0
    property bool closing: false

    flags: Qt.Window | Qt.FramelessWindowHint
    modality: Qt.WindowModal
    transientParent: parentWindow
    width: 1230
    height: 690
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    title: qsTrId("wizards.smartwizard")
    color: Style.windowBackgroundColor

    function showPage(source) {
        pageLoader.source = source
    }
    // The last step, after the devices went into the tree: the final page shows their QR codes and
    // how each stage ended.
    function showFinalPage(states, recorderMode) {
        pageLoader.setSource("SmartWizardPage/AddDevice.qml", { states: states, recorderMode: recorderMode })
    }
    // Closing from the search page first stops the wizard's work; the main window keeps a wait
    // popup up until it has ended.
    function finish() {
        if (closing)
            return
        closing = true
        closeDialog.visible = false
        if (searchPageShown || finalPageShown)
            smartWizardController.closeSmartWizard()
        pageLoader.source = ""
        close()
    }

    Component.onCompleted: mainController.initSmartWizard()
    onVisibleChanged: {
        if (!parentWindow)
            return
        if (visible)
            parentWindow.smartWizardActive()
        else
            parentWindow.smartWizardUnactive()
    }
    onClosing: {
        if (!closing) {
            // The window manager's close asks first, as the title bar's button does.
            close.accepted = false
            closeDialog.open()
            return
        }
        Qt.callLater(wizard.destroy)
    }

    Connections {
        target: smartWizardController
        function onCloseSmartWizardWindowSignal() { wizard.finish() }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Style.windowBackgroundColor
        border.width: Style.windowBorderMargins
        border.color: Style.windowBorderColor

        Rectangle {
            id: titleBar
            x: frame.border.width
            y: frame.border.width
            width: parent.width - 2 * frame.border.width
            height: Style.titleBarHeight
            color: Style.titleBarColor
            MouseArea {
                anchors.fill: parent
                property point start
                onPressed: start = Qt.point(mouse.x, mouse.y)
                onPositionChanged: {
                    wizard.x += mouse.x - start.x
                    wizard.y += mouse.y - start.y
                }
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: Style.margins
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: wizard.title
                color: Style.titleBarTextColor
                font.pixelSize: Style.titleBarFontSize
            }
            ZentravoTitleButton {
                objectName: "smartWizardClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: qsTrId("common.buttons.close")
                imageSource: "qrc:/res/images/close.png"
                hoveredImageSource: "qrc:/res/images/close_hovered.png"
                onClicked: closeDialog.open()
            }
        }
        Loader {
            id: pageLoader
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: frame.border.width
            source: "SmartWizardPage/StartingPage_1.qml"
            focus: true
        }
        Connections {
            target: pageLoader.item
            ignoreUnknownSignals: true
            function onNext() {
                if (pageLoader.source.toString().indexOf("StartingPage_1") >= 0)
                    wizard.showPage("SmartWizardPage/SearchDevicesPage_2.qml")
            }
            function onAddDevice(states) { wizard.showFinalPage(states, pageLoader.item.recorderMode) }
            function onFinish() { wizard.finish() }
        }
    }
    DialogCloseSmartWizard {
        id: closeDialog
        onAccepted: smartWizardController.closeSmartWizardWindow()
    }
}
