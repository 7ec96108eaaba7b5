import QtQuick 2.15
import DeviceTree 1.0
import "../style"
import "DeviceValues.js" as Values

// Chooses a folder of the tree, or makes a new one under the chosen folder.
WizardPage {
    id: page
    objectName: "pageFolders"
    property var returnArgs: ({})
    property string path: "/"
    title: (returnArgs.title || "") + " - " + qsTrId("devices.folder")
    readonly property var model: typeof deviceTreeFolderModel !== "undefined" ? deviceTreeFolderModel : null

    function init(args) {
        returnArgs = args || {}
        model.clearAltHighlighted()
        select(deviceTreeManager.normalizePath(returnArgs.path || "/"))
    }
    function select(text) {
        path = text
        var index = model.indexByPath(path)
        if (index.valid && model.item(index).type === ItemType.Folder) {
            model.setAltHighlighted(index)
            folderTree.showItem(index)
            selectButton.enabled = true
        } else {
            path = "/"
            model.clearAltHighlighted()
            selectButton.enabled = false
        }
    }
    function finish(chosen) {
        var args = returnArgs
        args.path = chosen
        wizard.showPage(args.returnTo, args)
    }
    function createFolder(name) {
        var newPath = (path === "/" ? "" : path) + "/" + name
        model.insertFolder(newPath)
        select(newPath)
    }

    Column {
        anchors.fill: parent
        spacing: Style.smallMargins
        ZentravoText {
            objectName: "folderPath"
            width: parent.width
            elide: Text.ElideMiddle
            text: qsTrId("devices.folder_w_colon") + " " + page.path
        }
        DeviceTreeView {
            id: folderTree
            objectName: "folderTree"
            width: parent.width
            height: parent.height - y
            model: page.model
            altHighlight: true
            onItemClicked: {
                page.model.setAltHighlighted(index)
                page.path = Values.itemPath(page.model, index)
                selectButton.enabled = true
            }
        }
    }
    leftButtons: [
        ZentravoButton {
            objectName: "prevButton"
            text: qsTrId("common.buttons.wizard_prev")
            onClicked: page.finish(page.returnArgs.path)
        },
        ZentravoButton {
            objectName: "createFolderButton"
            text: qsTrId("devices.create_folder")
            onClicked: newFolder.open(page.path)
        }
    ]
    buttons: ZentravoButton {
        id: selectButton
        objectName: "selectButton"
        text: qsTrId("common.buttons.select")
        enabled: false
        onClicked: page.finish(page.path)
    }

    DialogNewFolder {
        id: newFolder
        anchors.fill: parent
        onAccepted: page.createFolder(name)
    }
}
