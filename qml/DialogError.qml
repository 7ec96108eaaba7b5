import QtQuick 2.15
import Dialog 1.0
import "./style"

DialogBase {
    id: dialog
    function init() { popup.title = qsTrId("common.messages.titles.error") }
    function cancel() { popup.answer(ChoiceId.Ok) }
    function accept() { popup.answer(ChoiceId.Ok) }
    ZentravoButton { objectName: "choice_" + ChoiceId.Ok; text: qsTrId("common.buttons.ok"); onClicked: popup.answer(ChoiceId.Ok) }
}
