import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/SmartWizardPage"

// The order of the wizard's stages against a stand-in controller whose checked rows the test
// drives: the automatic advance, a failure that stops it, Next after a failure, the dialogs'
// wait for the operator, the close, and the run through every stage to the final page.
TestCase {
    id: test
    name: "WizardSequencing"
    when: windowShown
    width: 400
    height: 500

    // What the wizard's controller offers the page, with checked rows reduced to their statuses:
    // pending while any of them is busy, as the controller computes it. Which statuses are settled,
    // errors, passing or "not supported" is the C++ model's answer (wizardStatusSets), never a copy.
    Component {
        id: controllerComponent
        QtObject {
            id: controller
            property bool pending: false
            property bool searching: false
            property int stageIndex: 0
            property var statuses: []
            property var calls: []
            signal setCurrentStateInprogress(string stage)
            signal showDialogOperationMode()
            signal showDialogDigitalChannels()
            signal closeSmartWizardWindowSignal()

            function record(call) { calls = calls.concat([call]) }
            function setStatuses(list) {
                statuses = list
                var busy = list.some(function(s) { return !wizardStatusSets.settled(s) })
                if (busy !== pending)
                    pending = busy
            }
            function setItemStatus(status) {
                record("setItemStatus " + status)
                setStatuses(statuses.map(function() { return status }))
            }
            function isAllItemStatusOk() {
                return statuses.every(function(s) { return wizardStatusSets.passing(s) })
            }
            function isItemErrors() { return statuses.some(function(s) { return wizardStatusSets.error(s) }) }
            function isItemNotSupported() {
                return statuses.some(function(s) { return wizardStatusSets.notSupported(s) })
            }
            function showOnlyChecked(only) { record("showOnlyChecked " + only) }
            function upgradeFirmware() { record("upgradeFirmware") }
            function resetDevice() { record("resetDevice") }
            function getOperatingMode() { record("getOperatingMode") }
            function formatStorage() { record("formatStorage") }
            function getDigitalChannels() { record("getDigitalChannels") }
            function setMotionSettings() { record("setMotionSettings") }
            function addDeviceToTree() { record("addDeviceToTree") }
        }
    }
    Component {
        id: listComponent
        StateListView { width: 300; height: 480 }
    }
    Component {
        id: sequencerComponent
        StageSequencer {}
    }
    SignalSpy { id: dialogs; signalName: "dialogRequested" }
    SignalSpy { id: previews; signalName: "closePreviewRequested" }

    property var controller: null
    property var list: null
    property var sequencer: null

    function make(recorderStages) {
        controller = createTemporaryObject(controllerComponent, test)
        list = createTemporaryObject(listComponent, test, { showRecorderStages: recorderStages })
        sequencer = createTemporaryObject(sequencerComponent, test,
                                          { controller: controller, stateList: list })
        dialogs.clear()
        dialogs.target = sequencer
        previews.clear()
        previews.target = sequencer
        list.setState("SEARCH", "IN PROGRESS")
        // Two devices found, logged in and checked.
        controller.setStatuses([0, 0])
    }
    SignalSpy { id: finishes; signalName: "finished" }
    function init() {
        make(true)
        finishes.clear()
        finishes.target = sequencer
    }

    function state(name) { return list.stateOf(name) }
    function called(call) { return controller.calls.indexOf(call) >= 0 }
    // Moves the rows through the stage's work to the given outcome.
    function settle(outcome) {
        if (!controller.pending)
            controller.setStatuses(controller.statuses.map(function() { return 4 }))
        controller.setStatuses(outcome)
    }
    function startFirmware() {
        sequencer.next()
        compare(controller.stageIndex, 1)
        compare(state("SEARCH"), "DONE")
        compare(state("FIRMWARE UPGRADE"), "IN PROGRESS")
        verify(called("showOnlyChecked true"))
        verify(called("upgradeFirmware"))
    }

    function test_search_states_follow_the_search() {
        controller.searching = true
        controller.setStatuses([4])
        compare(state("SEARCH"), "IN PROGRESS", "nothing changes while the search runs")
        controller.searching = false
        compare(state("SEARCH"), "WAITING")
        controller.setStatuses([0])
        compare(state("SEARCH"), "DEVICE SELECTION")
        compare(sequencer.k, 0)
        compare(controller.calls, [])
    }

    // Every stage that all devices pass starts the next one, each dialog stage waiting for its
    // dialog, until the devices go into the tree and the final page takes over.
    function test_all_ok_stages_advance_by_themselves_to_the_final_page() {
        startFirmware()
        settle([0, 0])
        compare(state("FIRMWARE UPGRADE"), "DONE")
        compare(sequencer.k, 2)
        compare(controller.stageIndex, 2)
        verify(called("setItemStatus 6"))
        verify(called("resetDevice"))
        compare(state("RESET SETTINGS"), "IN PROGRESS")
        compare(controller.statuses, [6, 6])

        settle([0, 0])
        compare(state("RESET SETTINGS"), "DONE")
        compare(controller.stageIndex, 3)
        verify(called("setItemStatus 15"))
        verify(called("getOperatingMode"))
        compare(state("OPERATING MODE"), "IN PROGRESS")
        compare(dialogs.count, 0, "the mode dialog waits for the controller's read")
        controller.showDialogOperationMode()
        compare(state("OPERATING MODE"), "USER WAIT")
        compare(dialogs.count, 1)
        compare(dialogs.signalArguments[0][0], "OPERATING MODE")
        controller.setCurrentStateInprogress("OPERATING MODE")
        compare(state("OPERATING MODE"), "IN PROGRESS")

        // The dialog stages wait for the operator; the others run at once.
        var later = [
            { name: "STATIC IP", status: 5, dialog: true },
            { name: "CHANGE PASSWORD", status: 8, dialog: true },
            { name: "SET TIME", status: 9, dialog: true },
            { name: "FORMAT STORAGE", status: 10, call: "formatStorage" },
            { name: "GET DIGITAL SETTINGS", status: 11, call: "getDigitalChannels", read: true },
            { name: "WRITE MODE", status: 12, dialog: true },
            { name: "MOTION SET", status: 16, call: "setMotionSettings" }
        ]
        var previous = "OPERATING MODE"
        for (var i = 0; i < later.length; ++i) {
            var stage = later[i]
            var dialogsBefore = dialogs.count
            settle([0, 0])
            compare(state(previous), "DONE", previous)
            compare(controller.stageIndex, 4 + i, stage.name)
            verify(called("setItemStatus " + stage.status), stage.name)
            if (stage.read) {
                verify(called(stage.call))
                controller.showDialogDigitalChannels()
            }
            if (stage.dialog || stage.read) {
                compare(state(stage.name), "USER WAIT", stage.name)
                compare(dialogs.count, dialogsBefore + 1, stage.name)
                compare(dialogs.signalArguments[dialogsBefore][0], stage.name)
                controller.setCurrentStateInprogress(stage.name)
            } else {
                verify(called(stage.call), stage.name)
            }
            compare(state(stage.name), "IN PROGRESS", stage.name)
            previous = stage.name
        }
        settle([0, 0])
        compare(state("MOTION SET"), "DONE")
        verify(called("addDeviceToTree"))
        compare(state("ADD DEVICE"), "DONE")
        compare(finishes.count, 1)
        var states = finishes.signalArguments[0][0]
        compare(states.length, 10)
        verify(states.every(function(s) { return s === "DONE" }), states)
        // Each automatic advance closes the preview window.
        compare(previews.count, 11)
    }

    // Any settled error stops the advance; Next then starts the next stage on every checked row.
    function test_failure_stops_the_advance_and_next_runs_all_rows() {
        var outcomes = [[0, 204], [2, 0], [101, 101], [900, 206]]
        for (var i = 0; i < outcomes.length; ++i) {
            make(true)
            startFirmware()
            settle(outcomes[i])
            compare(state("FIRMWARE UPGRADE"), "FAILED", "outcome " + outcomes[i])
            compare(sequencer.k, 1)
            compare(controller.stageIndex, 1)
            verify(!sequencer.isNextStage)
            verify(!called("resetDevice"), "no reset after " + outcomes[i])

            sequencer.next()
            compare(controller.stageIndex, 2)
            verify(called("resetDevice"))
            compare(controller.statuses, [6, 6], "the failed row runs again")
            compare(state("RESET SETTINGS"), "IN PROGRESS")
            compare(state("FIRMWARE UPGRADE"), "FAILED", "an earlier stage keeps its state")
        }
    }

    // A device that cannot do a stage passes it: the stage shows "NOT SUPPORTED", not "DONE", and
    // the wizard goes on by itself.
    function test_a_stage_a_device_cannot_do_is_not_supported_and_advances() {
        startFirmware()
        settle([0, 900])
        compare(state("FIRMWARE UPGRADE"), "NOT SUPPORTED")
        compare(controller.stageIndex, 2)
        verify(called("resetDevice"))
        settle([0, 0])
        compare(state("RESET SETTINGS"), "DONE")
        compare(state("FIRMWARE UPGRADE"), "NOT SUPPORTED")
        compare(list.textColor("NOT SUPPORTED"), list.textColor("DONE"))
        verify(list.icon("NOT SUPPORTED") !== list.icon("DONE"))
        verify(list.icon("NOT SUPPORTED") !== list.icon("FAILED"))
    }

    // A stage whose rows are all fine while still busy shows itself in progress; a stage that is
    // no longer busy but has devices in another settled state fails.
    function test_failed_dialog_stage_leaves_next_to_the_operator() {
        startFirmware()
        settle([0, 0])
        settle([0, 0])
        controller.showDialogOperationMode()
        settle([0, 206])
        compare(state("OPERATING MODE"), "FAILED")
        compare(dialogs.count, 1, "no static-address dialog after a failure")
        sequencer.next()
        compare(state("STATIC IP"), "USER WAIT")
        compare(dialogs.count, 2)
        compare(controller.statuses, [5, 5])
    }

    // Once the wizard is closing, the stage in hand finishes without starting anything else.
    function test_nothing_starts_after_close() {
        startFirmware()
        controller.setStatuses([202, 203])
        var calls = controller.calls.length
        controller.closeSmartWizardWindowSignal()
        settle([0, 0])
        compare(controller.calls.length, calls)
        compare(controller.stageIndex, 1)
        compare(state("FIRMWARE UPGRADE"), "IN PROGRESS")
        sequencer.next()
        controller.showDialogOperationMode()
        controller.setCurrentStateInprogress("RESET SETTINGS")
        compare(controller.calls.length, calls)
        compare(controller.stageIndex, 1)
        compare(dialogs.count, 0)
        compare(state("RESET SETTINGS"), "NONE")
    }

    // In cameras-only mode the operating-mode stage still runs although the list leaves it out.
    function test_cameras_only_runs_the_hidden_mode_stage() {
        make(false)
        compare(list.indexOf("OPERATING MODE"), -1)
        startFirmware()
        settle([0, 0])
        settle([0, 0])
        verify(called("getOperatingMode"))
        compare(controller.stageIndex, 3)
        // No recorder: the read leaves every camera without error and the advance goes on.
        settle([0, 0])
        compare(controller.stageIndex, 4)
        compare(state("STATIC IP"), "USER WAIT")
        compare(state("RESET SETTINGS"), "DONE")
    }

    // A dialog that the controller asks for belongs to the running stage only.
    function test_stray_dialog_request_is_ignored() {
        startFirmware()
        controller.showDialogOperationMode()
        compare(dialogs.count, 0)
        compare(state("OPERATING MODE"), "NONE")
    }
}
