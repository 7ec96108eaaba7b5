import QtQuick 2.15
import QtQuick.Controls 2.15
import HVRModeModel 1.0
import "../style"

// The operating modes of a hybrid recorder as a table: a check column, then one column per IP
// resolution and one per analog resolution, each cell the channels that mode grants at that
// resolution. The columns are built once, when the table is made, so it is made after its model
// was filled. Checking a row makes it the chosen mode of the model.
Item {
    id: table
    objectName: "hvrTable"

    property var modeModel: hvrModel
    property int checkedRole: HVRModeRoles.CheckedRole
    property int headerNameRole: HVRModeRoles.HeaderNameRole
    // The chosen row; the owner sets it to the model's current mode once the table is made.
    property int currentRow: 0
    // { title, roleName, width } per column; the first is the check column.
    property var columns: []
    readonly property real margins: Style.margins
    readonly property real rowHeight: Style.tableHeaderHeight

    implicitWidth: {
        var sum = 0
        for (var i = 0; i < columns.length; ++i)
            sum += columns[i].width
        return sum
    }
    implicitHeight: header.height + rows.contentHeight

    function columnWidth(title) {
        return title.length * Style.fontPixelSize + 2 * margins
    }
    function buildColumns() {
        var selectTitle = qsTrId("devices.settings.operating_mode.select")
        var list = [{ title: selectTitle, roleName: "", width: columnWidth(selectTitle) }]
        var count = modeModel.getColumnCount()
        for (var i = 0; i < count; ++i) {
            var title = String(modeModel.headerData(0, Qt.Horizontal, i + headerNameRole))
            list.push({ title: title, roleName: "role_" + (i + headerNameRole), width: columnWidth(title) })
        }
        columns = list
    }
    // The cell of a value column: the role number is carried in its role name.
    function cellText(row, column) {
        var role = parseInt(columns[column].roleName.replace(/[^0-9]/g, ""), 10)
        var value = modeModel.data(modeModel.index(row, column), role)
        return value === undefined || value === null ? "" : String(value)
    }
    function choose(row) {
        currentRow = row
        modeModel.setData(modeModel.index(row, 0), true, checkedRole)
    }

    Component.onCompleted: buildColumns()

    Row {
        id: header
        height: table.rowHeight
        Repeater {
            model: table.columns
            Rectangle {
                width: modelData.width
                height: header.height
                color: Style.tableHeaderColor
                border.width: 1
                border.color: Style.lineColor
                ZentravoText {
                    anchors.centerIn: parent
                    text: modelData.title
                    color: Style.tableHeaderTextColor
                    font.bold: true
                }
            }
        }
    }
    ListView {
        id: rows
        objectName: "hvrTableRows"
        anchors.top: header.bottom
        width: table.implicitWidth
        height: contentHeight
        interactive: false
        model: table.modeModel
        currentIndex: table.currentRow
        keyNavigationEnabled: false
        Accessible.role: Accessible.Table
        Accessible.name: qsTrId("devices.settings.operating_mode")
        delegate: Row {
            id: modeRow
            readonly property int row: index
            height: table.rowHeight
            Accessible.role: Accessible.Row
            Accessible.name: check.Accessible.name
            Rectangle {
                width: table.columns.length > 0 ? table.columns[0].width : 0
                height: modeRow.height
                color: modeRow.row % 2 ? Style.tableRowAltColor : Style.tableRowColor
                border.width: 1
                border.color: Style.lineColor
                ZentravoCheckBox {
                    id: check
                    objectName: "modeCheck_" + modeRow.row
                    anchors.centerIn: parent
                    checked: modeRow.row === table.currentRow
                    Accessible.name: qsTrId("wizards.smartwizard.operating_mode.mode").arg(modeRow.row + 1)
                    Accessible.description: {
                        var parts = []
                        for (var c = 1; c < table.columns.length; ++c) {
                            var value = table.cellText(modeRow.row, c)
                            if (value !== "" && value !== "0")
                                parts.push(table.columns[c].title + ": " + value)
                        }
                        return parts.join(", ")
                    }
                    // Like a radio button: the chosen row stays checked, another row takes over.
                    onToggled: {
                        table.choose(modeRow.row)
                        checked = Qt.binding(function() { return modeRow.row === table.currentRow })
                    }
                    Keys.onUpPressed: if (modeRow.row > 0) table.focusRow(modeRow.row - 1)
                    Keys.onDownPressed: if (modeRow.row + 1 < rows.count) table.focusRow(modeRow.row + 1)
                }
            }
            Repeater {
                model: Math.max(0, table.columns.length - 1)
                Rectangle {
                    width: table.columns[index + 1].width
                    height: modeRow.height
                    color: modeRow.row % 2 ? Style.tableRowAltColor : Style.tableRowColor
                    border.width: 1
                    border.color: Style.lineColor
                    ZentravoText {
                        anchors.centerIn: parent
                        text: table.cellText(modeRow.row, index + 1)
                    }
                }
            }
        }
    }
    function focusRow(row) {
        var item = rows.itemAtIndex(row)
        if (!item)
            return
        for (var i = 0; i < item.children.length; ++i) {
            var cell = item.children[i]
            if (cell.children.length > 0 && cell.children[0].objectName === "modeCheck_" + row) {
                cell.children[0].forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
}
