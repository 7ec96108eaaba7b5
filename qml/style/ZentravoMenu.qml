import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A rounded white menu as wide as its widest entry; it never scrolls.
Menu {
    id: menu
    padding: Style.tinyMargins
    implicitWidth: widestEntry() + leftPadding + rightPadding
    implicitHeight: Style.menuItemHeight * count + topPadding + bottomPadding

    function widestEntry() {
        var widest = 0
        for (var i = 0; i < count; ++i) {
            var entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }

    delegate: ZentravoMenuItem {}
    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        clip: true
        currentIndex: menu.currentIndex
    }
    background: Rectangle {
        color: Style.menuColor
        border.width: 1
        border.color: Style.menuBorderColor
        radius: 17
    }
}
