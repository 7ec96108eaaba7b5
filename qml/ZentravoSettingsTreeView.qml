import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQml.Models 2.15
import ZSDKDeviceSettings 1.0 as SettingsType
import "./style"

// The settings menu of the connected device: sections that open and close, and items that open
// their page on the main window's page stack.
ZentravoTreeView {
    id: view

    property bool altHighlight: false
    property real animationY: 0
    // The page stack that items open their pages on.
    property var pageStack: null
    // Bumped on every change of the model, so that rows re-read their node.
    property int revision: 0
    readonly property real rowHeight: Style.buttonSize.height + Style.lineSize + 2

    signal itemClicked(var index)
    signal deviceConnected()
    signal deviceDisconnected()

    objectName: "settingsTree"
    selection: ItemSelectionModel { model: view.model }
    indentation: 0
    Accessible.role: Accessible.Tree
    Accessible.name: qsTrId("devices.settings.general_settings")

    function plainIndex(index) {
        if (!index || !index.valid || !model || index.model !== model)
            return null
        return model.index(index.row, index.column, index.parent)
    }
    function rowIndex(row) {
        return plainIndex(__model.mapRowToModelIndex(row))
    }
    function updateIndentation() {
        var indent = 0
        if (model) {
            for (var r = 0; r < model.getSettingsSectionCount() && indent === 0; ++r) {
                if (model.item(model.numberAsIndex(r)).getChildCount() > 0)
                    indent = 40
            }
        }
        indentation = indent
        revision++
    }
    function syncExpanded() {
        if (!model)
            return
        for (var r = 0; r < model.getSettingsSectionCount(); ++r) {
            var index = model.numberAsIndex(r)
            if (model.item(index).expanded)
                expand(index)
            else
                collapse(index)
        }
    }
    function sectionClicked(index) {
        if (isExpanded(index))
            collapse(index)
        else
            expand(index)
        model.switchExpanded(index)
        var y = Style.buttonSize.height
        for (var r = 0; r < index.row; ++r) {
            var above = model.numberAsIndex(r)
            y += Style.buttonSize.height
            if (model.item(above).expanded)
                y += Style.buttonSize.height * model.item(above).getChildCount()
        }
        animationY = y
    }
    function menuItemClicked(index) {
        model.setHighlighted(index)
        var node = model.item(index)
        if (node.type === SettingsType.SettingsType.SettingsItem) {
            console.log("menuItemClicked " + node.settingsPageId)
            if (pageStack)
                pageStack.showPage(node.settingsPageId, undefined)
        }
        itemClicked(index)
    }

    onDeviceConnected: syncExpanded()
    onModelChanged: updateIndentation()
    Component.onCompleted: updateIndentation()
    onActiveFocusChanged: if (!activeFocus) __currentRow = -1
    Connections {
        target: view.model
        ignoreUnknownSignals: true
        function onDataChanged() { Qt.callLater(view.updateIndentation) }
        function onResetSettings() {
            console.log("------------------------ onResetSettings ----------------------")
            Qt.callLater(view.updateIndentation)
            Qt.callLater(view.syncExpanded)
        }
    }

    C1.TableViewColumn { role: "display" }
    rowDelegate: Item { height: view.rowHeight }

    itemDelegate: Item {
        id: cell
        function plain() {
            return styleData.row >= 0 && styleData.row < view.__listView.count ? view.rowIndex(styleData.row) : null
        }
        readonly property int revision: view.revision
        readonly property var node: revision >= 0 && view.model && styleData.row >= 0 && plain() ? view.model.item(plain()) : null
        readonly property bool isSection: node !== null && node.type === SettingsType.SettingsType.SettingsSection
        readonly property bool isItem: node !== null && node.type === SettingsType.SettingsType.SettingsItem
        readonly property bool rowHighlighted: node !== null && (view.altHighlight ? node.altHighlighted : node.highlighted)
        readonly property string text: node ? qsTrId(node.name) : ""
        height: view.rowHeight

        // A section: its name over a dotted line, and an arrow that turns as it opens.
        Item {
            id: sectionRow
            objectName: "settingsSection_" + cell.text
            visible: cell.isSection
            anchors.fill: parent
            activeFocusOnTab: cell.isSection
            Accessible.role: Accessible.Button
            Accessible.name: cell.text
            Accessible.onPressAction: view.sectionClicked(cell.plain())
            Keys.onSpacePressed: view.sectionClicked(cell.plain())
            Keys.onReturnPressed: view.sectionClicked(cell.plain())
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: cell.text
                elide: Text.ElideRight
                font.pixelSize: Style.fontPixelSize
                font.bold: true
                color: sectionRow.activeFocus ? Style.focusColor : Style.textColor
            }
            Canvas {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Style.lineSize
                onPaint: {
                    var ctx = getContext("2d")
                    ctx.reset()
                    ctx.fillStyle = Style.colors.gray
                    for (var x = 0; x < width; x += 4)
                        ctx.fillRect(x, 0, 2, height)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: view.sectionClicked(cell.plain())
            }
        }
        // An item: a button that opens its page.
        ZentravoButton {
            objectName: "settingsItem_" + (cell.node ? cell.node.settingsPageId : "")
            visible: cell.isItem
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.rightMargin: Style.tinyMargins
            anchors.verticalCenter: parent.verticalCenter
            text: cell.text
            highlighted: cell.rowHighlighted
            onClicked: view.menuItemClicked(cell.plain())
        }
    }
}
