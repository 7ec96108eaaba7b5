import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls 2.15 as C2
import QtQuick.Controls.Styles 1.4 as S1
import "."

// Tables: dark header cells with an optional sort triangle, alternating rows, read-only cells whose
// text can be selected and copied.
C1.TableView {
    id: view
    property real rowHeight: 0
    // Answers true when the column sorts ascending.
    property var sortingOrder: function(column) { return false }
    signal headerPressed(int column)

    readonly property real effectiveRowHeight: rowHeight > 0 ? rowHeight : Style.tableRowHeight
    frameVisible: false

    // A number with a fraction is shown with two decimals.
    function cellText(value) {
        if (typeof value === "number" && Math.floor(value) !== value)
            return value.toFixed(2)
        return value === undefined || value === null ? "" : String(value)
    }

    readonly property QtObject scrollBarParts: ScrollBarParts {
        viewHeight: view.height
    }
    style: S1.TableViewStyle {
        transientScrollBars: false
        frame: Item {}
        corner: Item {}
        handleOverlap: 0
        minimumHandleLength: Style.scrollBarSize
        handle: scrollBarParts.handle
        scrollBarBackground: scrollBarParts.scrollBarBackground
        incrementControl: scrollBarParts.incrementControl
        decrementControl: scrollBarParts.decrementControl

        headerDelegate: Rectangle {
            id: header
            height: Style.tableHeaderHeight
            color: view.sortIndicatorVisible && styleData.containsMouse ? Style.tableHeaderHoveredColor : Style.tableHeaderColor
            border.width: Style.tableLineSize
            border.color: Style.tableLineColor
            readonly property bool pressed: styleData.pressed
            // While pressed the header is drawn once more as the drag image; only the cell itself
            // (whose data tells whether it is resizable) reports.
            onPressedChanged: if (pressed && styleData.resizable !== undefined) view.headerPressed(styleData.column)
            Row {
                anchors.fill: parent
                anchors.leftMargin: Style.smallMargins
                anchors.rightMargin: Style.smallMargins
                spacing: Style.tinyMargins
                Triangle {
                    objectName: "sortIndicator"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.sortIndicatorVisible
                    width: Style.scrollBarIncDecSize.side1
                    height: Style.scrollBarIncDecSize.side2
                    color: Style.tableHeaderTextColor
                    rotation: view.sortingOrder(styleData.column) ? 180 : 0
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (view.sortIndicatorVisible ? Style.scrollBarIncDecSize.side1 + parent.spacing : 0)
                    text: styleData.value
                    elide: Text.ElideRight
                    color: Style.tableHeaderTextColor
                    font.pixelSize: Style.fontPixelSize
                }
            }
        }
        rowDelegate: Rectangle {
            height: view.effectiveRowHeight
            color: styleData.alternate ? Style.tableRowAltColor : Style.tableRowColor
            border.width: Style.tableLineSize
            border.color: Style.tableLineColor
        }
        itemDelegate: Item {
            TextInput {
                id: cell
                anchors.fill: parent
                anchors.leftMargin: Style.smallMargins
                anchors.rightMargin: Style.smallMargins
                verticalAlignment: TextInput.AlignVCenter
                readOnly: true
                selectByMouse: true
                clip: true
                text: view.cellText(styleData.value)
                color: Style.textColor
                selectedTextColor: Style.textFieldSelectedTextColor
                selectionColor: Style.textFieldSelectionColor
                font.pixelSize: Style.fontPixelSize
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: cellMenu.popup()
                }
                C2.Menu {
                    id: cellMenu
                    C2.MenuItem {
                        text: StyleInternal.textCopy
                        enabled: cell.text !== ""
                        onTriggered: {
                            var start = cell.selectionStart, end = cell.selectionEnd
                            cell.selectAll(); cell.copy(); cell.select(start, end)
                        }
                    }
                    // A read-only cell takes nothing from the clipboard.
                    C2.MenuItem {
                        text: StyleInternal.textPaste
                        enabled: cell.canPaste
                        onTriggered: { cell.clear(); cell.paste() }
                    }
                }
            }
        }
    }
}
