import QtQuick 2.15
import Dialog 1.0
import "./style"

DialogBase {
    id: dialog
    function init() { popup.title = dialog.title !== "" ? dialog.title : qsTrId("common.messages.titles.info") }
    function cancel() { popup.answer(ChoiceId.Ok) }
    function accept() { popup.answer(ChoiceId.Ok) }
    ZentravoButton { objectName: "choice_" + ChoiceId.Ok; text: qsTrId("common.buttons.ok"); onClicked: popup.answer(ChoiceId.Ok) }
}
