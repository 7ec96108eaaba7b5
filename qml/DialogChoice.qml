import QtQuick 2.15
import Dialog 1.0
import "./style"

DialogBase {
    id: dialog
    property var choices: []

    function cancelChoice() {
        for (var i = 0; i < choices.length; ++i) {
            if (choices[i].cancel)
                return choices[i].id
        }
        return undefined
    }
    function init() {
        popup.title = qsTrId("common.messages.titles.confirmation")
        popup.closeButtonVisible = cancelChoice() !== undefined
    }
    // Without a cancel choice, Escape and the close button do nothing.
    function cancel() {
        var id = cancelChoice()
        if (id !== undefined)
            popup.answer(id)
    }
    function textOf(id) {
        switch (id) {
        case ChoiceId.Ok: return qsTrId("common.buttons.ok")
        case ChoiceId.Cancel: return qsTrId("common.buttons.cancel")
        case ChoiceId.Yes: return qsTrId("common.buttons.yes")
        case ChoiceId.No: return qsTrId("common.buttons.no")
        case ChoiceId.Delete: return qsTrId("common.buttons.delete")
        }
        return ""
    }

    Repeater {
        model: dialog.choices.length
        ZentravoButton {
            readonly property var choice: dialog.choices[index]
            objectName: "choice_" + choice.id
            text: dialog.textOf(choice.id)
            color: choice.color === "green" ? Style.greenButtonColor : (choice.color === "red" ? Style.redButtonColor : Style.buttonColor)
            hoveredColor: choice.color === "green" ? Style.greenButtonHoveredColor : (choice.color === "red" ? Style.redButtonHoveredColor : Style.buttonHoveredColor)
            pressedColor: choice.color === "green" ? Style.greenButtonPressedColor : (choice.color === "red" ? Style.redButtonPressedColor : Style.buttonPressedColor)
            onClicked: dialog.popup.answer(choice.id)
        }
    }
}
