import QtQuick 2.15
import "../style"

// A device by hand or from the LAN search.
WizardPage {
    id: page
    objectName: "pageAddDevice"
    title: qsTrId("devices.add_device")

    Column {
        anchors.centerIn: parent
        spacing: Style.margins
        width: 320
        ZentravoButton {
            objectName: "addManuallyChoice"
            width: parent.width
            text: qsTrId("devices.add_device.add_manually")
            onClicked: wizard.showPage("PageDevicePropW")
        }
        ZentravoButton {
            objectName: "searchInLanChoice"
            width: parent.width
            text: qsTrId("devices.add_device.search_in_lan")
            imageSource: "qrc:/res/images/find_device.png"
            onClicked: wizard.showPage("PageDeviceSearch1")
        }
    }
    leftButtons: ZentravoButton {
        objectName: "prevButton"
        text: qsTrId("common.buttons.wizard_prev")
        onClicked: wizard.showPage("PageAdd")
    }
}
