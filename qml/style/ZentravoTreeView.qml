import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4 as S1
import "."

// The device trees' view: transparent, no padding, the kit's scroll bar and a turning branch arrow.
C1.TreeView {
    id: view
    property real indentation: 0
    property real branchArrowVertOffset: 0
    readonly property bool verticalScrollBarVisible: flickableItem !== null && flickableItem.contentHeight > viewport.height
    property bool verticalScrollBarHandleVisible: true

    frameVisible: false
    headerVisible: false
    backgroundVisible: false
    alternatingRowColors: false
    horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff

    readonly property QtObject scrollBarParts: ScrollBarParts {
        viewHeight: view.height
        handleVisible: view.verticalScrollBarHandleVisible
    }
    style: S1.TreeViewStyle {
        transientScrollBars: false
        frame: Item {}
        corner: Item {}
        handleOverlap: 0
        padding { left: 0; right: 0; top: 0; bottom: 0 }
        backgroundColor: Style.colors.transparent
        alternateBackgroundColor: Style.colors.transparent
        minimumHandleLength: Style.scrollBarSize
        indentation: view.indentation
        handle: scrollBarParts.handle
        scrollBarBackground: scrollBarParts.scrollBarBackground
        incrementControl: scrollBarParts.incrementControl
        decrementControl: scrollBarParts.decrementControl
        rowDelegate: Item { height: Style.comboBoxItemHeight }
        branchDelegate: Item {
            width: Style.treeBranchArrowSize.width + Style.tinyMargins
            height: Style.treeBranchArrowSize.width
            Triangle {
                objectName: "branchArrow"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: view.branchArrowVertOffset
                width: Style.treeBranchArrowSize.width
                height: Style.treeBranchArrowSize.height
                color: Style.treeBranchArrowColor
                rotation: styleData.isExpanded ? 0 : -90
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
        }
    }
}
