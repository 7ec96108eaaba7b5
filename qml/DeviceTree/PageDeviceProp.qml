import QtQuick 2.15
import Dialog 1.0
import DeviceTree 1.0
import "../style"
import "DeviceValues.js" as Values

// A device of the tree: name, folder, connection text and login; applies, moves or deletes it.
WizardPage {
    id: page
    objectName: "pageDeviceProp"
    title: qsTrId("devices.device_settings")
    property string originalPath: "/"
    readonly property bool valid: mainController.validateAddress(connection.text) && credentials.valid

    function init(args) {
        var model = wizard.deviceTree.model
        wizard.item = model.itemAsDevice(wizard.index)
        var device = wizard.item
        nameField.text = device.name
        originalPath = Values.parentPath(model, wizard.index)
        pathField.text = originalPath
        connection.text = Values.connectionText(device)
        credentials.login = device.login
        credentials.password = device.password
        credentials.markValid(device.loginValid)
        if (args && args.path !== undefined) {
            // Back from the folder chooser: keep what was typed.
            nameField.text = args.name
            pathField.text = args.path
            connection.text = args.connection
            credentials.login = args.login
            credentials.password = args.password
        }
        nameField.setFocus(true)
    }
    function apply() {
        if (!valid)
            return
        if (!wizard.index.valid) {
            wizard.showNotice(qsTrId("devices.errors.item_gone"), wizard.cancel)
            return
        }
        var model = wizard.deviceTree.model
        if (model.item(wizard.index).highlighted)
            approot.disconnectItem(0)
        var value = Values.deviceFromText(deviceTreeManager, mainController, connection.text.trim(),
                                          credentials.login, credentials.password)
        value.name = nameField.text
        value.udid = wizard.item.udid
        value.deviceType = wizard.item.deviceType
        value.zentravoID = wizard.item.zentravoID
        model.setDevice(value, wizard.index)
        var path = deviceTreeManager.normalizePath(pathField.text)
        if (path !== deviceTreeManager.normalizePath(originalPath)) {
            // The kept index follows the device through the changes; a name may be a sibling's too.
            model.insertFolder(path)
            if (wizard.index.valid)
                wizard.deviceTree.moveItem(wizard.index, model.indexByPath(path))
        }
        wizard.ok()
    }
    function askDelete() {
        wizard.popup.showChoice(qsTrId("devices.confirmation.delete_device") + "<br>" + wizard.deviceTree.getItemText(wizard.index),
                                { id: ContextId.DeviceTree_DeleteItem, data: { model: wizard.deviceTree.model, index: wizard.deviceTree.model.keepIndex(wizard.index) } },
                                [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
    }
    Keys.onReturnPressed: apply()
    Keys.onEnterPressed: apply()

    Column {
        width: Math.min(parent.width, 400)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Style.smallMargins
        ZentravoText { text: qsTrId("devices.settings.device_name_w_colon") }
        ZentravoTextField {
            id: nameField; objectName: "nameField"; width: parent.width; maximumLength: 24
            accessibleName: qsTrId("devices.settings.device_name_w_colon")
        }
        ZentravoText { text: qsTrId("devices.folder_w_colon") }
        ZentravoTextField {
            id: pathField
            objectName: "pathField"
            accessibleName: qsTrId("devices.folder_w_colon")
            rightImageName: qsTrId("devices.folder")
            width: parent.width
            rightImageSource: "qrc:/res/images/ChooseFolderIcon.png"
            rightImageWidth: 21
            onClicked: wizard.showPage("PageFolders", { returnTo: "PageDeviceProp", path: pathField.text, title: page.title,
                                                        name: nameField.text, connection: connection.text,
                                                        login: credentials.login, password: credentials.password })
        }
        ZentravoText { text: qsTrId("connection.method.connection_string") }
        ZentravoTextField {
            id: connection
            objectName: "connectionField"
            width: parent.width
            placeholderText: qsTrId("devices.settings.device_address_hint")
            valid: mainController.validateAddress(text)
        }
        CredentialFields { id: credentials; width: parent.width }
    }
    leftButtons: ZentravoRedButton {
        objectName: "deleteButton"
        text: qsTrId("common.buttons.delete")
        onClicked: page.askDelete()
    }
    buttons: [
        ZentravoButton {
            objectName: "cancelButton"
            text: qsTrId("common.buttons.cancel")
            onClicked: wizard.cancel()
        },
        ZentravoButton {
            objectName: "okButton"
            text: qsTrId("common.buttons.ok")
            enabled: page.valid
            onClicked: page.apply()
        }
    ]
}
