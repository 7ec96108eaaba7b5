import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

// A box with an underline and a triangle; its list opens below as a rounded white popup.
ComboBox {
    id: control
    property color textColor: Style.comboBoxTextColor
    readonly property bool lineActive: hovered || (editable && activeFocus)

    implicitWidth: Style.comboBoxSize.width
    implicitHeight: Style.comboBoxSize.height
    leftPadding: 0
    rightPadding: 0
    font.pixelSize: Style.fontPixelSize
    opacity: enabled ? 1.0 : 0.5

    // The text of an entry: the entry itself, or its field named by textRole.
    function entryText(modelData, model) {
        if (!textRole)
            return modelData
        return Array.isArray(control.model) ? modelData[textRole] : model[textRole]
    }

    contentItem: TextField {
        leftPadding: Style.tinyMargins
        rightPadding: control.indicator.width + Style.tinyMargins
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        selectByMouse: control.selectTextByMouse
        font: control.font
        color: control.textColor
        selectedTextColor: Style.textFieldSelectedTextColor
        selectionColor: Style.textFieldSelectionColor
        verticalAlignment: Text.AlignVCenter
        background: Item {}
    }
    indicator: Triangle {
        x: control.width - width
        y: (control.height - height) / 2
        width: Style.scrollBarIncDecSize.side1
        height: Style.scrollBarIncDecSize.side2
        color: control.pressed ? Style.scrollBarPressedColor : (control.hovered ? Style.scrollBarHoveredColor : Style.scrollBarColor)
    }
    background: Item {
        ZentravoHorzLine {
            anchors.bottom: parent.bottom
            width: parent.width
            dotted: !control.editable
            size: (control.visualFocus || control.lineActive) ? 2 : 1
            color: control.visualFocus ? Style.focusColor : (control.lineActive ? Style.comboBoxActiveLineColor : Style.comboBoxLineColor)
        }
    }
    delegate: ItemDelegate {
        id: entry
        width: ListView.view ? ListView.view.width : implicitWidth
        height: Style.comboBoxItemHeight
        padding: 0
        leftPadding: Style.smallMargins
        rightPadding: Style.smallMargins
        highlighted: control.highlightedIndex === index
        text: control.entryText(modelData, model)
        font: control.font
        contentItem: Text {
            text: entry.text
            font: entry.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: entry.highlighted ? Style.colors.white : control.textColor
        }
        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                visible: entry.highlighted
                color: entry.hovered ? Style.greenButtonHoveredColor : Style.greenButtonColor
            }
            ZentravoHorzLine {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: Style.smallMargins
                size: 1
                dotted: true
                color: Style.comboBoxLineColor
                opacity: entry.hovered && !entry.highlighted ? 1.0 : 0.0
                Behavior on opacity { NumberAnimation { duration: 250 } }
            }
        }
    }
    popup: Popup {
        y: control.height + 2 + 1
        width: control.width - control.indicator.width
        implicitHeight: Math.min(Style.comboBoxPopupHeightMax, Style.comboBoxItemHeight * control.count + topPadding + bottomPadding)
        padding: Style.tinyMargins
        contentItem: ListView {
            id: list
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
            ScrollBar.vertical: ScrollBar {
                width: 3
                padding: 0
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                contentItem: Rectangle { radius: 1.5; color: Style.scrollBarColor }
            }
        }
        background: Rectangle {
            color: Style.comboBoxPopupColor
            border.width: 1
            border.color: Style.comboBoxPopupBorderColor
            radius: 17
        }
    }
}
