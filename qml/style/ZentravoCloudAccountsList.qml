import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// The list of the user's cloud accounts: one rounded row per account with its e-mail address; a
// row shows its edit button while hovered. The highlighted account is the one whose tree is shown.
ListView {
    id: list

    readonly property real cloudAccountHeight: calculateCloudAccountHeight(count)

    signal itemClicked(int index)
    signal itemProperties(int index, string email, string password)

    function calculateCloudAccountHeight(rows) { return rows * (Style.buttonSize.height + Style.tinyMargins) }
    function cleanHighlighted() { if (model && model.cleanAll) model.cleanAll() }

    clip: true
    spacing: Style.tinyMargins
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: qsTrId("Zentravo Cloud (nt)")

    delegate: Rectangle {
        id: row
        objectName: "cloudAccount_" + accountEmail
        readonly property bool highlightedRow: accountHighlighted
        readonly property bool hovered: rowMouse.containsMouse || editButton.hovered
        width: list.width - (scrollBar.visible ? scrollBar.width + 2 : 0)
        height: Style.buttonSize.height
        radius: height / 2
        color: Style.windowBackgroundColor
        border.width: hovered || highlightedRow ? 1 : 0
        border.color: highlightedRow ? Style.buttonHoveredColor : Style.lineColor
        Accessible.role: Accessible.ListItem
        Accessible.name: accountEmail
        Accessible.selected: highlightedRow
        Accessible.onPressAction: rowMouse.clicked(null)

        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                list.currentIndex = index
                list.itemClicked(index)
            }
        }
        Image {
            id: cloudIcon
            anchors.left: parent.left
            anchors.leftMargin: Style.smallMargins
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            source: "qrc:/res/images/zentravo_cloud.png"
        }
        ZentravoText {
            anchors.left: cloudIcon.right
            anchors.leftMargin: Style.smallMargins
            anchors.right: editButton.visible ? editButton.left : parent.right
            anchors.rightMargin: Style.smallMargins
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            text: accountEmail
            color: row.highlightedRow ? Style.buttonHoveredColor : Style.textColor
            font.bold: row.highlightedRow
        }
        ZentravoImageButton {
            id: editButton
            objectName: "cloudAccountEdit_" + accountEmail
            anchors.right: parent.right
            anchors.rightMargin: Style.tinyMargins
            anchors.verticalCenter: parent.verticalCenter
            visible: row.hovered
            imageSource: "qrc:/res/images/SettingsBlue.png"
            tooltipText: qsTrId("common.buttons.edit")
            Accessible.name: qsTrId("common.buttons.edit") + " " + accountEmail
            onClicked: list.itemProperties(index, accountEmail, accountPassword)
        }
    }

    // A narrow bar between two small arrows that step the list.
    ScrollBar.vertical: ScrollBar {
        id: scrollBar
        width: 6
        topPadding: 8
        bottomPadding: 8
        stepSize: list.count > 0 ? 1 / list.count : 0.1
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        contentItem: Rectangle { implicitWidth: 6; radius: 3; color: Style.scrollBarColor }
        background: Rectangle { radius: 3; color: Style.scrollBarBackgroundColor }
        Triangle {
            objectName: "cloudAccountsUp"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            width: 6; height: 5
            rotation: 180
            MouseArea { anchors.fill: parent; anchors.margins: -3; onPressed: scrollBar.decrease() }
        }
        Triangle {
            objectName: "cloudAccountsDown"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: 6; height: 5
            MouseArea { anchors.fill: parent; anchors.margins: -3; onPressed: scrollBar.increase() }
        }
    }
}
