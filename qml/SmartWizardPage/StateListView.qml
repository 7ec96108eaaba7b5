import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../style"

// The wizard's stages, one row each with its state, and the hint of the current stage below them.
// The page sets and reads a stage's state by its name; a stage the list does not show is ignored.
Item {
    id: root
    objectName: "wizardStateList"

    // The recorder stages are left out in cameras-only mode (their work still runs).
    property bool showRecorderStages: true
    readonly property var stages: [
        { name: "SEARCH", label: "wizards.smartwizard.stages.select_devices", hint: "wizards.smartwizard.hints.select_devices", recorder: false },
        { name: "FIRMWARE UPGRADE", label: "wizards.smartwizard.stages.firmware_upgrade", hint: "wizards.smartwizard.hints.firmware_upgrade", recorder: false },
        { name: "RESET SETTINGS", label: "wizards.smartwizard.stages.reset_settings", hint: "wizards.smartwizard.hints.reset_settings", recorder: false },
        { name: "OPERATING MODE", label: "wizards.smartwizard.stages.operating_mode", hint: "wizards.smartwizard.hints.operating_mode", recorder: true },
        { name: "STATIC IP", label: "wizards.smartwizard.stages.set_static_ip", hint: "wizards.smartwizard.hints.set_static_ip", recorder: false },
        { name: "CHANGE PASSWORD", label: "wizards.smartwizard.stages.change_device_password", hint: "wizards.smartwizard.hints.change_device_password", recorder: false },
        { name: "SET TIME", label: "wizards.smartwizard.stages.date_and_time", hint: "wizards.smartwizard.hints.date_and_time", recorder: false },
        { name: "FORMAT STORAGE", label: "wizards.smartwizard.stages.storage_management", hint: "wizards.smartwizard.hints.storage_management", recorder: false },
        { name: "GET DIGITAL SETTINGS", label: "wizards.smartwizard.stages.digital_channels", hint: "wizards.smartwizard.hints.digital_channels", recorder: true },
        { name: "WRITE MODE", label: "wizards.smartwizard.stages.recording_settings", hint: "wizards.smartwizard.hints.recording_settings", recorder: false },
        { name: "MOTION SET", label: "wizards.smartwizard.stages.motion_detection", hint: "wizards.smartwizard.hints.motion_detection", recorder: false },
        { name: "ADD DEVICE", label: "wizards.smartwizard.stages.ready", hint: "wizards.smartwizard.stages.ready", recorder: false }
    ]
    // The stage index of the controller: 0 while devices are found and chosen, n while stage n-1 runs.
    property int stageIndex: 0
    property string searchState: "NONE"
    readonly property string hintId: {
        if (stageIndex >= 1)
            return stages[Math.min(stageIndex, stages.length - 1)].hint
        return (searchState === "DONE" || searchState === "DEVICE SELECTION") ? "wizards.smartwizard.hints.select_devices"
                                                                              : "wizards.smartwizard.hints.device_search"
    }

    // The rows are made on first use: the page may set a state before this list has completed.
    function ensureBuilt() {
        if (stageModel.count > 0)
            return
        for (var i = 0; i < stages.length; ++i) {
            if (stages[i].recorder && !showRecorderStages)
                continue
            stageModel.append({ name: stages[i].name, label: stages[i].label, state: "NONE" })
        }
    }
    function indexOf(name) {
        ensureBuilt()
        for (var i = 0; i < stageModel.count; ++i)
            if (stageModel.get(i).name === name)
                return i
        return -1
    }
    function setState(name, state) {
        var i = indexOf(name)
        if (i < 0)
            return
        stageModel.setProperty(i, "state", state)
        if (name === "SEARCH")
            searchState = state
    }
    function stateOf(name) {
        var i = indexOf(name)
        return i >= 0 ? stageModel.get(i).state : ""
    }
    // While devices are found and chosen, the "SEARCH" row tells what the search is doing.
    function searchLabel(state) {
        if (stageIndex !== 0)
            return "wizards.smartwizard.stages.select_devices"
        if (state === "WAITING")
            return "wizards.smartwizard.stages.awaiting_device_to_be_ready"
        if (state === "DONE" || state === "DEVICE SELECTION")
            return "wizards.smartwizard.stages.select_devices"
        return "wizards.smartwizard.stages.device_search"
    }
    function textColor(state) {
        if (state === "NONE")
            return Style.colors.gray3DarkTheme
        if (state === "DONE" || state === "FAILED" || state === "NOT SUPPORTED")
            return Style.colors.grayDarkTheme
        return Style.colors.blueDarkTheme
    }
    function icon(state) {
        switch (state) {
        case "IN PROGRESS":
        case "WAITING":
            return "qrc:/res/images/loading_animation.png"
        case "DEVICE SELECTION":
        case "USER WAIT":
            return "qrc:/res/images/user_wait.png"
        case "DONE":
            return "qrc:/res/images/success.png"
        case "FAILED":
            return "qrc:/res/images/warning.png"
        case "NOT SUPPORTED":
            return "qrc:/res/images/warning_triangle.png"
        }
        return ""
    }

    ListModel { id: stageModel }
    Component.onCompleted: ensureBuilt()

    ColumnLayout {
        anchors.fill: parent
        spacing: Style.smallMargins

        ListView {
            id: list
            objectName: "wizardStages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: stageModel
            interactive: false
            spacing: 2
            Accessible.role: Accessible.List
            Accessible.name: qsTrId("wizards.smartwizard")
            delegate: Item {
                objectName: "wizardStage_" + model.name
                width: list.width
                height: 34
                Accessible.role: Accessible.ListItem
                Accessible.name: label.text
                Accessible.description: model.state
                readonly property string stateText: model.state
                Image {
                    id: stateIcon
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    source: root.icon(model.state)
                    visible: source !== ""
                    RotationAnimation on rotation {
                        running: model.state === "IN PROGRESS" || model.state === "WAITING"
                        loops: Animation.Infinite
                        from: 0
                        to: 360
                        duration: 500
                    }
                    onSourceChanged: rotation = 0
                }
                Text {
                    id: label
                    anchors.left: parent.left
                    anchors.leftMargin: 30
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId(model.name === "SEARCH" ? root.searchLabel(model.state) : model.label)
                    color: root.textColor(model.state)
                    font.pixelSize: Style.fontPixelSize
                    font.bold: model.state !== "NONE" && model.state !== "DONE" && model.state !== "FAILED"
                               && model.state !== "NOT SUPPORTED"
                    elide: Text.ElideRight
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Style.smallMargins
            Image {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                source: "qrc:/res/images/warning_triangle.png"
                Accessible.ignored: true
            }
            Text {
                objectName: "wizardHint"
                Layout.fillWidth: true
                text: qsTrId(root.hintId)
                wrapMode: Text.WordWrap
                color: Style.textColor
                font.pixelSize: Style.smallFontPixelSize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
