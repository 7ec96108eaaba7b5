import QtQml 2.15

// The order of the wizard's stages: which stage Next starts, which state each stage shows in the
// stage list, and when the wizard moves on by itself. It talks only to its controller (the
// wizard's, or a stand-in in tests) and to the stage list; the page opens the dialogs and the
// final page on its signals.
//
// k is the index of the stage that Next would start, so while a stage runs k is its index plus
// one; every change of k is copied into the controller's stageIndex. A stage in which every
// checked device ended without error (or could not do the stage) starts the next one by itself;
// after any other outcome the wizard waits for Next, and the next stage runs on all checked devices
// again.
QtObject {
    id: sequencer

    property var controller: null
    property var stateList: null
    property int k: 0
    property bool isNextStage: false
    // Set by the close: from then on no stage starts and no state changes.
    property bool closed: false

    // A dialog stage waits for the operator: the page opens that stage's dialog.
    signal dialogRequested(string stage)
    // The open preview window is to close (Next, every automatic advance).
    signal closePreviewRequested()
    // The page gives way to the final page, with the states the ten stages ended in.
    signal finished(var states)

    // The stages in order. status: what every checked row shows first (-1: left to the stage's
    // own work); start: the controller's call; dialog: the stage waits for the operator first;
    // read: the call reads and the controller asks for the dialog when it has.
    readonly property var stages: [
        { name: "FIRMWARE UPGRADE", status: -1, start: "upgradeFirmware" },
        { name: "RESET SETTINGS", status: 6, start: "resetDevice" },
        { name: "OPERATING MODE", status: 15, start: "getOperatingMode", read: true },
        { name: "STATIC IP", status: 5, dialog: true },
        { name: "CHANGE PASSWORD", status: 8, dialog: true },
        { name: "SET TIME", status: 9, dialog: true },
        { name: "FORMAT STORAGE", status: 10, start: "formatStorage" },
        { name: "GET DIGITAL SETTINGS", status: 11, start: "getDigitalChannels", read: true },
        { name: "WRITE MODE", status: 12, dialog: true },
        { name: "MOTION SET", status: 16, start: "setMotionSettings" },
        { name: "ADD DEVICE", status: -1, start: "addDeviceToTree" }
    ]
    readonly property int addDeviceIndex: stages.length - 1

    function setState(name, state) {
        if (stateList)
            stateList.setState(name, state)
    }
    function stateOf(name) {
        return stateList ? stateList.stateOf(name) : ""
    }

    // Moves k on by one and tells the controller.
    function advance() {
        k = k + 1
        controller.stageIndex = k
    }

    // The Next button. k is moved on before the stage starts, so that whatever the start reports
    // at once (a pending change while the rows take the stage's status) is read against the
    // stage that is now running.
    function next() {
        if (closed)
            return
        closePreviewRequested()
        isNextStage = false
        var stage = k
        if (stage === 0)
            controller.showOnlyChecked(true)
        advance()
        startStage(stage)
    }

    function startStage(stage) {
        if (closed)
            return
        if (stage === addDeviceIndex) {
            finish()
            return
        }
        var entry = stages[stage]
        if (stage === 0) {
            setState("SEARCH", "DONE")
            setState(entry.name, "IN PROGRESS")
            controller[entry.start]()
            return
        }
        controller.setItemStatus(entry.status)
        if (entry.dialog) {
            setState(entry.name, "USER WAIT")
            dialogRequested(entry.name)
            return
        }
        setState(entry.name, "IN PROGRESS")
        controller[entry.start]()
    }

    // ADD DEVICE: the devices go into the tree and the final page takes over.
    function finish() {
        setState("ADD DEVICE", "DONE")
        controller.addDeviceToTree()
        var states = []
        for (var i = 0; i < addDeviceIndex; ++i)
            states.push(stateOf(stages[i].name))
        finished(states)
    }

    // How the stage that just ended shows in the list: a device that could not do it passes it,
    // and the stage says so.
    function stageOutcome() {
        if (controller.isItemErrors())
            return "FAILED"
        return controller.isItemNotSupported() ? "NOT SUPPORTED" : "DONE"
    }

    // The controller's pending flag changed.
    function onPending() {
        if (closed)
            return
        var pending = controller.pending
        console.log("PENDING CHANGED " + pending)
        console.log("stageIndex = " + k)
        if (k === 0) {
            if (!controller.searching)
                setState("SEARCH", pending ? "WAITING" : "DEVICE SELECTION")
            return
        }
        var running = k - 1
        if (running === addDeviceIndex) {
            setState("ADD DEVICE", "DONE")
            return
        }
        var name = stages[running].name
        if (pending) {
            if (controller.isAllItemStatusOk())
                setState(name, "IN PROGRESS")
            return
        }
        setState(name, stageOutcome())
        if (k === 1)
            setState("SEARCH", "DONE")
        if (controller.isAllItemStatusOk()) {
            closePreviewRequested()
            isNextStage = true
            advance()
        } else {
            isNextStage = false
        }
    }

    // The controller's stage index changed: an automatic advance starts its stage here.
    function onStageIndex() {
        if (closed || !isNextStage)
            return
        isNextStage = false
        startStage(k - 1)
    }

    function onSearching() {
        if (!closed && k === 0 && controller.pending && !controller.searching)
            setState("SEARCH", "WAITING")
    }

    // A dialog was confirmed (or a read stage went on to its work): the stage runs again.
    function onStageInProgress(stage) {
        if (!closed)
            setState(stage, "IN PROGRESS")
    }

    // The controller has read what the stage's dialog shows.
    function onDialogReady(stage) {
        if (closed || k < 1 || stages[k - 1].name !== stage)
            return
        setState(stage, "USER WAIT")
        dialogRequested(stage)
    }

    property Connections connections: Connections {
        target: sequencer.controller
        ignoreUnknownSignals: true
        function onPendingChanged() { sequencer.onPending() }
        function onStageIndexChanged() { sequencer.onStageIndex() }
        function onSearchingChanged() { sequencer.onSearching() }
        function onSetCurrentStateInprogress(stage) { sequencer.onStageInProgress(stage) }
        function onShowDialogOperationMode() { sequencer.onDialogReady("OPERATING MODE") }
        function onShowDialogDigitalChannels() { sequencer.onDialogReady("GET DIGITAL SETTINGS") }
        function onCloseSmartWizardWindowSignal() { sequencer.closed = true }
    }
}
