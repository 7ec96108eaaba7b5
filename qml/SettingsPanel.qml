import QtQuick 2.15
import QtQuick.Controls 2.15
import Dialog 1.0
import "./style"

// The application settings: check boxes, search time, snapshots folder and language.
Item {
    id: settings
    property string currentLanguage: ""
    readonly property bool isOpen: state === "Visible"
    signal languageChangeAsked()

    function open() {
        if (isOpen) {
            close()
            return
        }
        currentLanguage = mainConfig.language
        acceleration.checked = mainConfig.acceleration
        wizard.checked = mainConfig.showWizard
        liveView.checked = mainConfig.showLiveView
        highQuality.checked = mainConfig.highQuality
        searchTime.setValue(mainConfig.searchTime_s)
        snapshots.text = mainController.toNativeSeparators(mainConfig.snapshotsPath)
        state = "Visible"
        acceleration.forceActiveFocus()
    }
    function close() { state = "" }
    function cancel() { close() }
    function apply() {
        if (typeof approot !== "undefined" && approot.disconnectItem)
            approot.disconnectItem(0)
        var changed = currentLanguage !== mainConfig.language
        mainConfig.acceleration = acceleration.checked
        mainConfig.showWizard = wizard.checked
        mainConfig.showLiveView = liveView.checked
        mainConfig.highQuality = highQuality.checked
        mainConfig.searchTime_s = searchTime.value
        mainConfig.snapshotsPath = mainController.fromNativeSeparators(snapshots.text)
        mainConfig.language = currentLanguage
        close()
        if (changed)
            languageChangeAsked()
    }

    anchors.fill: parent
    visible: panel.width > 0
    Keys.onReturnPressed: apply()
    Keys.onEnterPressed: apply()
    Keys.onEscapePressed: cancel()

    Rectangle {
        anchors.fill: parent
        color: Style.dimColor
        opacity: settings.isOpen ? 0.5 : 0
        MouseArea { anchors.fill: parent; enabled: settings.isOpen; onClicked: settings.close() }
    }

    Rectangle {
        id: panel
        objectName: "settingsSheet"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 0
        clip: true
        color: Style.backgroundColor
        Behavior on width { NumberAnimation { duration: 150 } }

        Column {
            x: Style.bigMargins
            y: Style.bigMargins
            width: Math.min(550, settings.width) - 2 * Style.bigMargins
            spacing: Style.margins
            ZentravoCheckBox { id: acceleration; objectName: "settingsAcceleration"; text: qsTrId("app.settings.hardware_acceleration") }
            ZentravoCheckBox { id: wizard; text: qsTrId("app.settings.auto_run_wizard") }
            ZentravoCheckBox { id: liveView; text: qsTrId("app.settings.auto_run_video") }
            ZentravoCheckBox { id: highQuality; text: qsTrId("app.settings.prefer_high_quality") }
            Row {
                spacing: Style.smallMargins
                ZentravoText { height: searchTime.height; text: qsTrId("devices.search.search_timeout_w_colon") }
                ZentravoSpinBox { id: searchTime; from: 4; to: 60 }
                ZentravoText { height: searchTime.height; text: qsTrId("common.units.seconds.short_form") }
            }
            ZentravoText { text: qsTrId("app.settings.snapshots_dir_w_colon") }
            ZentravoTextField {
                id: snapshots
                width: parent.width
                readOnly: true
                rightImageSource: "qrc:/res/images/ChooseFolderIcon.png"
                rightImageWidth: 21
                onClicked: {
                    var chosen = mainController.chooseDir(snapshots.text)
                    if (chosen !== "")
                        snapshots.text = chosen
                }
            }
            ZentravoHorzLine { width: parent.width }
            ZentravoText { text: qsTrId("app.settings.language") }
            ListView {
                id: languages
                objectName: "languageList"
                width: parent.width
                height: Math.min(contentHeight, settings.height - 420)
                clip: true
                model: appLanguageModel
                delegate: Item {
                    width: languages.width
                    height: 30
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Style.smallMargins
                        Image { source: "qrc" + imageSource; width: 27; height: 18; anchors.verticalCenter: parent.verticalCenter }
                        ZentravoText {
                            text: longName
                            color: shortName === settings.currentLanguage ? Style.highlightedTextColor : Style.textColor
                            font.bold: shortName === settings.currentLanguage
                        }
                    }
                    ZentravoHorzLine {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        dotted: true
                        opacity: hover.containsMouse ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: 250 } }
                    }
                    MouseArea { id: hover; anchors.fill: parent; hoverEnabled: true; onClicked: settings.currentLanguage = shortName }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Style.bigMargins
            spacing: Style.smallMargins
            visible: settings.isOpen
            ZentravoButton { width: Math.max(implicitWidth, applyButton.implicitWidth); text: qsTrId("common.buttons.cancel"); onClicked: settings.cancel() }
            ZentravoGreenButton {
                id: applyButton
                objectName: "settingsApply"
                text: qsTrId("common.buttons.apply")
                onClicked: settings.apply()
                KeyNavigation.tab: acceleration
            }
        }
    }

    states: State {
        name: "Visible"
        PropertyChanges { target: panel; width: Math.min(550, settings.width) }
    }
}
