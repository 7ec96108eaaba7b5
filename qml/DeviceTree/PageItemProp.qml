import QtQuick 2.15
import Dialog 1.0
import DeviceTree 1.0
import "../style"
import "DeviceValues.js" as Values

// Name and folder of a new device, folder or view; or of an existing folder or view, which it
// renames, moves or deletes.
WizardPage {
    id: page
    objectName: "pageItemProp"
    property string kind: "device"   // "device", "folder" or "view"
    property bool edit: false
    property string originalPath: "/"
    readonly property bool valid: kind === "folder" ? (nameField.text !== "" && nameField.text.indexOf("/") < 0)
                                : kind === "view" ? nameField.text !== "" : true
    title: edit ? (kind === "folder" ? qsTrId("devices.folder_settings") : qsTrId("devices.view_settings"))
                : (kind === "folder" ? qsTrId("devices.create_folder")
                                     : kind === "view" ? qsTrId("devices.create_view") : qsTrId("devices.add_device"))

    function init(args) {
        args = args || {}
        kind = args.kind || kind
        edit = !!args.edit
        if (edit) {
            var model = wizard.deviceTree.model
            wizard.item = kind === "folder" ? model.itemAsFolder(wizard.index) : model.itemAsView(wizard.index)
            nameField.text = wizard.item.name
            originalPath = Values.parentPath(model, wizard.index)
            pathField.text = originalPath
        } else {
            nameField.text = wizard.item && wizard.item.name ? wizard.item.name : ""
            pathField.text = "/"
        }
        if (args.path !== undefined) {
            // Back from the folder chooser: keep what was typed.
            nameField.text = args.name
            pathField.text = args.path
        }
        nameField.setFocus(true)
    }
    function apply() {
        if (!valid)
            return
        if (edit && !wizard.index.valid) {
            wizard.showNotice(qsTrId("devices.errors.item_gone"), wizard.cancel)
            return
        }
        var model = wizard.deviceTree.model
        var path = deviceTreeManager.normalizePath(pathField.text)
        var value = wizard.item
        value.name = nameField.text
        var shown = null
        if (edit) {
            if (kind === "folder")
                model.setFolder(value, wizard.index)
            else
                model.setView(value, wizard.index)
            // The kept index follows the item through the changes; a name may be a sibling's too.
            shown = wizard.index
            if (path !== deviceTreeManager.normalizePath(originalPath)) {
                model.insertFolder(path)
                if (wizard.index.valid)
                    shown = wizard.deviceTree.moveItem(wizard.index, model.indexByPath(path))
            }
        } else if (kind === "device") {
            if (Values.treeHolds(deviceTreeViewModel, value)) {
                wizard.showDuplicate(value)
                return
            }
            shown = model.appendDevice(value, model.insertFolder(path))
        } else if (kind === "folder") {
            shown = model.insertFolder((path === "/" ? "" : path) + "/" + value.name)
        } else {
            shown = model.appendView(value, wizard.itemData, model.insertFolder(path))
        }
        if (shown && shown.valid)
            wizard.deviceTree.showItem(shown)
        wizard.ok()
    }
    function askDelete() {
        var model = wizard.deviceTree.model
        wizard.popup.showChoice((kind === "folder" ? qsTrId("devices.confirmation.delete_folder")
                                                   : qsTrId("devices.confirmation.delete_view")) + "<br>" + nameField.text,
                                { id: ContextId.DeviceTree_DeleteItem, data: { model: model, index: model.keepIndex(wizard.index) } },
                                [{ id: ChoiceId.Cancel, cancel: true }, { id: ChoiceId.Delete, color: "red" }])
    }

    Column {
        width: Math.min(parent.width, 400)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Style.smallMargins
        ZentravoText {
            text: page.kind === "folder" ? qsTrId("devices.create_folder.folder_name_w_colon")
                : page.kind === "view" ? qsTrId("devices.create_view.view_name_w_colon")
                                       : qsTrId("devices.settings.device_name_w_colon")
        }
        ZentravoTextField {
            id: nameField
            objectName: "nameField"
            accessibleName: page.kind === "folder" ? qsTrId("devices.create_folder.folder_name_w_colon")
                          : page.kind === "view" ? qsTrId("devices.create_view.view_name_w_colon")
                                                 : qsTrId("devices.settings.device_name_w_colon")
            width: parent.width
            maximumLength: 24
            valid: page.valid
            Keys.onReturnPressed: page.apply()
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
            onClicked: wizard.showPage("PageFolders", { returnTo: "PageItemProp", kind: page.kind, edit: page.edit,
                                                        name: nameField.text, path: pathField.text,
                                                        title: page.title })
        }
    }
    leftButtons: [
        ZentravoButton {
            objectName: "prevButton"
            visible: !page.edit
            text: qsTrId("common.buttons.wizard_prev")
            onClicked: {
                if (page.kind === "view")
                    wizard.showPage("PageViewProp", { restore: true })
                else if (page.kind === "folder")
                    wizard.showPage("PageAdd")
                else
                    wizard.showPage("PageDevicePropW")
            }
        },
        ZentravoRedButton {
            objectName: "deleteButton"
            visible: page.edit
            text: qsTrId("common.buttons.delete")
            onClicked: page.askDelete()
        }
    ]
    buttons: [
        ZentravoButton {
            objectName: "cancelButton"
            visible: page.edit
            text: qsTrId("common.buttons.cancel")
            onClicked: wizard.cancel()
        },
        ZentravoButton {
            objectName: "applyButton"
            text: page.edit ? qsTrId("common.buttons.apply") : qsTrId("common.buttons.add")
            enabled: page.valid
            onClicked: page.apply()
        }
    ]
}
