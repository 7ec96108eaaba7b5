import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import "../style"

// The person database of the connected face-recognising device: one page of the white or VIP
// list in a sortable, resizable table, a side panel to add, edit and delete persons, and page
// buttons. Every change sent reloads page 1 of the list shown.
Rectangle {
    id: page
    objectName: "pageDatabaseUser"
    color: Style.backgroundColor

    property bool dataShown: false
    property int currentPage: 0
    property int pageCount: 0
    // "", "add" or "edit": the open side panel.
    property string sidePanel: ""
    property bool oneSelected: false
    property bool severalSelected: false
    property int selectedRow: -1
    property var widths: []
    property real guideX: -1
    // Bumped when rows get other persons (a new page, a sort): names read from rows follow it.
    property int revision: 0

    function init(data) {
        dataShown = false
        sidePanel = ""
        settingsController.getUserDatabase()
    }
    function cleanup() { userDatabase.clearUserDatabase() }

    function listKind() { return listSelector.currentIndex + 2 }
    function requestPage(number) {
        console.log("PageDatabaseUser request page " + number + " of list " + listKind())
        settingsController.getUserDatabase(number, listKind())
    }
    function reload() {
        dataShown = false
        sidePanel = ""
        currentPage = 0
        requestPage(1)
    }
    // Titles, widths and page buttons after every new page.
    function refresh() {
        pageCount = userDatabase.numberOfPagesUsers
        var count = userDatabase.columnCount()
        var w = []
        for (var c = 0; c < count; ++c)
            w.push(page.widths.length === count ? page.widths[c] : (c === 0 ? 50 : Math.max(60, userDatabase.columnWidth(c))))
        page.widths = w
        for (var i = 0; i < headings.count; ++i)
            headings.itemAt(i).title = userDatabase.headerData(i, Qt.Horizontal)
        oneSelected = false
        severalSelected = false
        selectedRow = -1
        editForm.clear()
        table.forceLayout()
    }
    function nameOfRow(row, revision) { return userDatabase.data(userDatabase.index(row, 4)) }
    function selectionStep(row) { userDatabase.selectItem(row, sidePanel === "edit") }
    function cellClicked(row) { selectionStep(row) }
    // The row ends alone selected, its details in the edit form, the edit panel open.
    function cellDoubleClicked(row) {
        sidePanel = "edit"
        userDatabase.selectItem(row, true)
    }
    function askDelete() {
        approot.popup.showChoice(qsTrId("devices.settings.std.records.delete_confirmation"),
                                 { id: ContextId.Undefined, data: { personDatabaseDelete: true } },
                                 [{ id: ChoiceId.No, cancel: true }, { id: ChoiceId.Yes, color: "green" }])
    }
    function save(form) {
        if (form.isEdit && !(oneSelected && form.accn !== ""))
            return
        // A new person starts from nothing: no field or photo of anyone shown before.
        if (!form.isEdit)
            userDatabase.clearEditedPerson()
        if (form.photoIsFile && !userDatabase.validateImage(form.photoText)) {
            form.refusal = userDatabase.photoRefusal
            return
        }
        form.applyToRecord()
        if (form.isEdit) {
            // A refused edit (a changed card number) was not sent: its form stays for correction.
            if (!settingsController.editPersonInUserDatabase())
                return
        } else {
            settingsController.addPersonToUserDatabase()
        }
        reload()
    }

    Connections {
        target: settingsController
        function onStdDataFilled() { page.dataShown = true }
    }
    Connections {
        target: userDatabase
        function onModelReset() {
            page.revision++
            page.refresh()
        }
        function onLayoutChanged() { page.revision++ }
        function onSingleSelected(rowIndex) {
            page.oneSelected = true
            page.severalSelected = false
            page.selectedRow = rowIndex
            userDatabase.detailedUserInformation(rowIndex)
            editForm.fillFromRecord()
        }
        function onMultipleSelected() {
            page.oneSelected = false
            page.severalSelected = true
            page.selectedRow = -1
            editForm.clear()
        }
        function onNotSelected() {
            page.oneSelected = false
            page.severalSelected = false
            page.selectedRow = -1
            editForm.clear()
        }
    }
    Connections {
        target: typeof approot !== "undefined" ? approot.popup : null
        function onChoice(id, context) {
            if (context && context.data && context.data.personDatabaseDelete && id === ChoiceId.Yes) {
                settingsController.deletePersonFromUserDatabase()
                page.reload()
            }
        }
    }

    // Title and list selector.
    Row {
        id: top
        x: Style.bigMargins
        y: Style.bigMargins
        spacing: Style.mediumMargins
        ZentravoText {
            objectName: "settingsPageTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("devices.settings.std.database")
            font.pixelSize: Style.bigFontPixelSize
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        ZentravoComboBox {
            id: listSelector
            objectName: "personListSelector"
            visible: page.dataShown
            width: 200
            model: [qsTrId("devices.settings.std.lists.white"), qsTrId("devices.settings.std.lists.vip")]
            Accessible.name: qsTrId("devices.settings.std.list_kind")
            onActivated: {
                page.currentPage = 0
                page.requestPage(1)
            }
        }
    }

    // The table with its header, and the page buttons.
    Item {
        id: dataArea
        objectName: "personDataArea"
        visible: page.dataShown
        anchors.top: top.bottom
        anchors.topMargin: Style.smallMargins
        anchors.left: parent.left
        anchors.leftMargin: Style.bigMargins
        anchors.right: side.left
        anchors.rightMargin: Style.smallMargins
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Style.smallMargins

        Item {
            id: header
            width: parent.width
            height: 44
            clip: true
            Row {
                x: -table.contentX
                Repeater {
                    id: headings
                    model: userDatabase.columnCount()
                    SortableColumnHeading {
                        objectName: "personHeading_" + index
                        column: index
                        width: page.widths[index] !== undefined ? page.widths[index] : 100
                        onSortRequested: {
                            for (var i = 0; i < headings.count; ++i)
                                if (i !== column)
                                    headings.itemAt(i).sortState = ""
                            userDatabase.sort(column, sortState === "up" ? Qt.AscendingOrder : Qt.DescendingOrder)
                        }
                        onGuideMoved: page.guideX = edgeX < 0 ? -1 : x - table.contentX + edgeX
                        onResized: {
                            var w = page.widths.slice()
                            w[column] = newWidth
                            page.widths = w
                            table.forceLayout()
                        }
                    }
                }
            }
        }
        TableView {
            id: table
            objectName: "personTable"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: pages.top
            anchors.bottomMargin: Style.smallMargins
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: userDatabase
            columnWidthProvider: function (column) { return page.widths[column] !== undefined ? page.widths[column] : 100 }
            rowHeightProvider: function (row) { return 64 }
            ScrollBar.vertical: ZentravoScrollbar {}
            ScrollBar.horizontal: ZentravoScrollbar {}
            Accessible.role: Accessible.Table
            Accessible.name: qsTrId("devices.settings.std.persons_table")

            delegate: Rectangle {
                id: cell
                objectName: "personCell_" + row + "_" + column
                implicitHeight: 64
                color: row % 2 ? Style.colors.lightGray : Style.colors.white
                border.color: Style.colors.lightGray2
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.cellClicked(row)
                    onDoubleClicked: page.cellDoubleClicked(row)
                }
                ZentravoCheckBox {
                    objectName: "personSelect_" + row
                    visible: type === "bool"
                    anchors.centerIn: parent
                    checked: display === true
                    Accessible.name: qsTrId("devices.settings.std.select_row").arg(page.nameOfRow(row, page.revision))
                    onToggled: {
                        page.cellClicked(row)
                        checked = Qt.binding(function () { return display === true })
                    }
                }
                ZentravoText {
                    visible: type === "string"
                    anchors.fill: parent
                    anchors.margins: 3
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    elide: Text.ElideRight
                    font.pixelSize: Style.smallFontPixelSize
                    text: type === "string" ? display : ""
                }
                Image {
                    visible: type === "image"
                    anchors.fill: parent
                    anchors.margins: 2
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: type === "image" && display !== "" ? "data:image/jpeg;base64," + display : ""
                }
            }
        }
        // The guide line of a column being resized, over header and table.
        Rectangle {
            visible: page.guideX >= 0
            x: page.guideX
            width: 1
            height: parent.height
            color: Style.colors.lightBlue
        }
        Flow {
            id: pages
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 4
            Repeater {
                model: page.pageCount
                ZentravoButton {
                    objectName: "personPage_" + (index + 1)
                    width: 40
                    implicitWidth: 40
                    leftPadding: 0
                    rightPadding: 0
                    text: index + 1
                    highlighted: index === page.currentPage
                    Accessible.name: qsTrId("devices.settings.std.page").arg(index + 1)
                    onClicked: {
                        page.currentPage = index
                        page.requestPage(index + 1)
                    }
                }
            }
        }
    }

    // The side panel: its buttons, and the add or edit form when open.
    Row {
        id: side
        anchors.top: top.bottom
        anchors.topMargin: Style.smallMargins
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: Style.smallMargins
        spacing: Style.tinyMargins

        Column {
            spacing: Style.tinyMargins
            component SideButton: ZentravoToolButton {
                width: 35
                height: 35
                padding: 3
                focusPolicy: Qt.StrongFocus
                color: Style.colors.lightGray
                hoveredColor: Style.colors.lightGray3
            }
            SideButton {
                objectName: "personAdd"
                imageSource: "qrc:/res/images/Settings/addUser.png"
                tooltipText: qsTrId("devices.settings.std.add_person")
                highlighted: page.sidePanel === "add"
                onClicked: page.sidePanel = "add"
            }
            SideButton {
                objectName: "personEdit"
                imageSource: "qrc:/res/images/Settings/editUser.png"
                tooltipText: qsTrId("devices.settings.std.edit_person")
                enabled: page.oneSelected
                highlighted: page.sidePanel === "edit"
                onClicked: page.sidePanel = "edit"
            }
            SideButton {
                objectName: "personDelete"
                imageSource: "qrc:/res/images/Settings/deleteUser.png"
                tooltipText: qsTrId("devices.settings.std.delete_persons")
                enabled: page.oneSelected || page.severalSelected
                onClicked: page.askDelete()
            }
            SideButton {
                objectName: "personPanelCollapse"
                visible: page.sidePanel !== ""
                imageSource: "qrc:/res/images/deviceArrow.png"
                rotation: 180
                tooltipText: qsTrId("devices.settings.std.collapse_panel")
                Accessible.name: tooltipText
                onClicked: page.sidePanel = ""
            }
        }
        Rectangle {
            width: page.sidePanel === "" ? 0 : Math.min(380, Math.max(260, page.width / 2))
            height: parent.height
            visible: page.sidePanel !== ""
            color: Style.colors.white
            border.color: Style.colors.lightGray2
            PanelItem {
                id: addForm
                objectName: "personAddForm"
                anchors.fill: parent
                anchors.margins: Style.smallMargins
                visible: page.sidePanel === "add"
                onSaveRequested: page.save(addForm)
            }
            PanelItem {
                id: editForm
                objectName: "personEditForm"
                isEdit: true
                anchors.fill: parent
                anchors.margins: Style.smallMargins
                visible: page.sidePanel === "edit"
                saveEnabled: page.oneSelected && editForm.accn !== ""
                onSaveRequested: page.save(editForm)
            }
        }
    }
}
