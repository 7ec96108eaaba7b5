import QtQuick 2.15
import "../style"

// The header cell of one table column: a click sorts by the column ("up" first, then "down"), an
// arrow shows the state; the splitter at its right edge resizes it (never below minimumWidth) and
// reports its position while dragging so the page can draw a guide line.
Rectangle {
    id: heading
    property int column: 0
    property string title: ""
    property string sortState: ""
    property real minimumWidth: 20
    signal sortRequested(int column, string sortState)
    // x of the dragged edge in the heading's coordinates; -1 when the drag has ended.
    signal guideMoved(real edgeX)
    signal resized(int column, real newWidth)

    height: 44
    color: activeFocus ? Style.colors.lightGray3 : Style.colors.lightGray2
    border.color: Style.colors.lightGray3
    activeFocusOnTab: true
    Accessible.role: Accessible.ColumnHeader
    Accessible.name: title !== "" ? title : qsTrId("devices.settings.std.selected")
    Accessible.description: qsTrId("devices.settings.std.sort_by").arg(Accessible.name)
    Accessible.onPressAction: toggleSort()
    Keys.onSpacePressed: toggleSort()
    Keys.onReturnPressed: toggleSort()

    function toggleSort() {
        sortState = sortState === "up" ? "down" : "up"
        sortRequested(column, sortState)
    }

    ZentravoText {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 14
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        maximumLineCount: 2
        font.bold: true
        font.pixelSize: Style.smallFontPixelSize
        text: heading.title
    }
    ZentravoText {
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 9
        visible: heading.sortState !== ""
        text: heading.sortState === "up" ? "\u25B2" : "\u25BC"
    }
    MouseArea {
        anchors.fill: parent
        anchors.rightMargin: splitter.width
        onClicked: heading.toggleSort()
    }
    MouseArea {
        id: splitter
        objectName: "columnSplitter_" + heading.column
        width: 6
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        property real edge: heading.width
        onPressed: edge = heading.width
        onPositionChanged: {
            if (!pressed)
                return
            edge = Math.max(heading.minimumWidth, mapToItem(heading, mouse.x, 0).x)
            heading.guideMoved(edge)
        }
        onReleased: {
            heading.guideMoved(-1)
            heading.resized(heading.column, edge)
        }
    }
}
