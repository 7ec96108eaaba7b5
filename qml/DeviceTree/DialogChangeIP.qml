import QtQuick 2.15
import Dialog 1.0
import "."

// Network settings of a device found by the main window's search panel.
WizardAdd {
    id: dialog
    objectName: "dialogChangeIP"
    startPage: "PageIP"
    function init() {
        deviceTree = typeof approot !== "undefined" ? approot.searchTree : null
        showPage("PageIP", { model: deviceTreeSearchModel, index: context.data.index })
        currentPage.finished.connect(function(success, message) {
            context.data.message = message
            popup.answer(ChoiceId.Ok)
        })
    }
}
