import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4 as S1
import "."

// A scroll view with the kit's vertical bar only, no frame, bars always shown.
C1.ScrollView {
    id: view
    readonly property bool verticalScrollBarVisible: flickableItem !== null && flickableItem.contentHeight > viewport.height
    property bool verticalScrollBarHandleVisible: true

    frameVisible: false
    horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff

    readonly property QtObject scrollBarParts: ScrollBarParts {
        viewHeight: view.height
        handleVisible: view.verticalScrollBarHandleVisible
    }
    style: S1.ScrollViewStyle {
        transientScrollBars: false
        frame: Item {}
        corner: Item {}
        handleOverlap: 0
        minimumHandleLength: Style.scrollBarSize
        handle: scrollBarParts.handle
        scrollBarBackground: scrollBarParts.scrollBarBackground
        incrementControl: scrollBarParts.incrementControl
        decrementControl: scrollBarParts.decrementControl
    }
}
