import QtQuick 2.15
import Dialog 1.0
import "./style"

// Asks for the time range of an archive export; the texts are remembered for the next opening.
DialogBase {
    id: dialog
    objectName: "dialogTimeRange"
    readonly property var timePattern: /^([01][0-9]|2[0-3]):[0-5][0-9]$/
    readonly property bool valid: timePattern.test(from.text) && timePattern.test(to.text) && to.text >= from.text

    function init() {
        popup.title = qsTrId("gui.elements.playback.archive_duration")
        var remembered = popup.defaultValues || {}
        from.text = remembered.timeRange_begin || "00:00"
        to.text = remembered.timeRange_end || "23:59"
    }
    function remember() {
        var values = popup.defaultValues || {}
        values.timeRange_begin = from.text
        values.timeRange_end = to.text
        popup.defaultValues = values
    }
    function cancel() {
        remember()
        popup.answer(ChoiceId.Cancel)
    }
    function accept() {
        // A range that ends before it begins is not sent.
        if (!valid)
            return
        remember()
        var begin = from.text, end = to.text
        popup.answer(ChoiceId.Ok)
        // The window whose page asked exports its own camera; without one, the main window.
        var windowId = context && context.data && typeof context.data.windowId === "number" ? context.data.windowId : 0
        var manager = windowId !== 0 ? ffmpegCameraManagerWindowsList.getManager(windowId)
                                     : ffmpegCameraManagerWindowsList.getMainManager()
        manager.stopAll()
        manager.exportArchive(begin, end)
    }

    content: Grid {
        columns: 2
        spacing: Style.smallMargins
        ZentravoText { text: qsTrId("gui.elements.playback.timeline.titles.from_w_colon"); height: from.height; verticalAlignment: Text.AlignVCenter }
        ZentravoTextField { id: from; objectName: "timeFrom"; width: 90; validatorType: EnumValidatorTypes.shortTime; accessibleName: qsTrId("gui.elements.playback.timeline.titles.from_w_colon") }
        ZentravoText { text: qsTrId("gui.elements.playback.timeline.titles.to_w_colon"); height: to.height; verticalAlignment: Text.AlignVCenter }
        ZentravoTextField { id: to; objectName: "timeTo"; width: 90; validatorType: EnumValidatorTypes.shortTime; accessibleName: qsTrId("gui.elements.playback.timeline.titles.to_w_colon") }
    }
    ZentravoButton { objectName: "cancelButton"; text: qsTrId("common.buttons.cancel"); onClicked: dialog.cancel() }
    ZentravoGreenButton { objectName: "saveButton"; text: qsTrId("common.buttons.save"); enabled: dialog.valid; onClicked: dialog.accept() }
}
