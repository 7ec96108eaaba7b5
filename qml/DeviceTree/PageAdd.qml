import QtQuick 2.15
import Dialog 1.0
import "../style"

// First page of the add assistant: a device, a folder or a view.
WizardPage {
    id: page
    objectName: "pageAdd"
    title: qsTrId("common.buttons.add")

    Column {
        anchors.centerIn: parent
        spacing: Style.margins
        width: 320
        ZentravoButton {
            objectName: "addDeviceChoice"
            width: parent.width
            text: qsTrId("devices.add_device")
            imageSource: "qrc:/res/images/add_device.png"
            onClicked: wizard.showPage("PageAddDevice")
        }
        ZentravoButton {
            objectName: "createFolderChoice"
            width: parent.width
            text: qsTrId("devices.create_folder")
            onClicked: {
                wizard.item = deviceTreeManager.createFolder()
                wizard.showPage("PageItemProp", { kind: "folder" })
            }
        }
        ZentravoButton {
            objectName: "createViewChoice"
            width: parent.width
            text: qsTrId("devices.create_view")
            onClicked: wizard.showPage("PageViewProp")
        }
        ZentravoCheckBox {
            objectName: "showWizardCheck"
            text: qsTrId("app.settings.auto_run_wizard")
            checked: mainConfig.showWizard
            onToggled: mainConfig.showWizard = checked
        }
    }
    buttons: ZentravoButton {
        objectName: "closeWizardButton"
        text: qsTrId("common.buttons.close")
        onClicked: wizard.cancel()
    }
}
