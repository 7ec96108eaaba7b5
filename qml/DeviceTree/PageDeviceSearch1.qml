import QtQuick 2.15
import "../style"

// Searches the LAN while shown, with the factory account (with and without its password) and the
// search panel's login.
WizardPage {
    id: page
    objectName: "pageDeviceSearch1"
    title: qsTrId("devices.add_device.search_in_lan")
    readonly property var model: deviceTreeWizardSearchModel

    function init(args) {
        prevButton.enabled = true
        animation.start()
        model.startSearch([[mainController.factoryUser, mainController.factoryPassword],
                           [mainController.factoryUser, ""],
                           [approot.editDefaultLogin.text, approot.editDefaultPassword.text]])
    }
    function leave() {
        animation.stop()
        model.stopSearch()
    }

    Connections {
        target: page.model
        function onSearchFinished(complete, deviceCount) {
            prevButton.enabled = complete
            if (complete && page.visible)
                wizard.showPage("PageDeviceSearch2")
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: Style.margins
        ZentravoText {
            objectName: "searchingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("devices.search.searching")
            font.pixelSize: Style.bigFontPixelSize
        }
        ZentravoLoadingAnimation {
            id: animation
            anchors.horizontalCenter: parent.horizontalCenter
            targetOpacityView: animationHolder
        }
        Item { id: animationHolder; width: 1; height: 1 }
    }
    leftButtons: ZentravoButton {
        id: prevButton
        objectName: "prevButton"
        text: qsTrId("common.buttons.wizard_prev")
        onClicked: wizard.showPage("PageAddDevice")
    }
}
