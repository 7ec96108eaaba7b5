import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../style"

// The wizard's last page: how each stage ended, and a QR code of every device it set up, shown on
// a phone for the mobile application to scan. OK closes the wizard.
Item {
    id: page
    objectName: "wizardFinalPage"

    // How each stage ended on the search page, in the stage order.
    property var states: []
    property bool recorderMode: true
    property var qrCodes: swShowDevicesQrcodeModel
    signal finish()

    // The labels of the stages that some device could not do: it kept what it had, its password
    // too, and its code carries that.
    readonly property var notSupportedStages: {
        var labels = []
        for (var i = 0; i < states.length && i < order.addDeviceIndex; ++i) {
            if (states[i] !== "NOT SUPPORTED")
                continue
            for (var j = 0; j < stateList.stages.length; ++j)
                if (stateList.stages[j].name === order.stages[i].name)
                    labels.push(qsTrId(stateList.stages[j].label))
        }
        return labels
    }

    StageSequencer { id: order }

    Component.onCompleted: {
        for (var i = 0; i < states.length && i < order.addDeviceIndex; ++i)
            stateList.setState(order.stages[i].name, states[i])
        stateList.setState("SEARCH", "DONE")
        stateList.setState("ADD DEVICE", "DONE")
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: Style.mediumMargins
        spacing: Style.mediumMargins

        StateListView {
            id: stateList
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            showRecorderStages: page.recorderMode
            stageIndex: stateList.stages.length - 1
        }
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Style.lineColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Style.margins
            ZentravoText {
                objectName: "wizardFinalText"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTrId("wizards.smartwizard.stages.ready.final_text")
            }
            ZentravoText {
                objectName: "wizardNotSupportedText"
                Layout.fillWidth: true
                visible: page.notSupportedStages.length > 0
                wrapMode: Text.WordWrap
                color: Style.colors.failureColor
                text: qsTrId("wizards.smartwizard.stages.ready.not_supported").arg(page.notSupportedStages.join(", "))
            }
            ListView {
                id: codes
                objectName: "wizardQrList"
                Layout.preferredWidth: 420
                Layout.fillHeight: true
                clip: true
                spacing: Style.margins
                model: page.qrCodes
                Accessible.role: Accessible.List
                Accessible.name: qsTrId("wizards.smartwizard.stages.ready.final_text")
                delegate: Item {
                    width: 420
                    height: 450
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTrId("devices.settings.cloud_information.show_qr_code") + " " + (index + 1)
                    // A phone, drawn: its body and its screen, the code on the screen.
                    Rectangle {
                        x: 110
                        y: 0
                        width: 280
                        height: 440
                        radius: 32
                        color: Style.colors.darkGrayDarkTheme
                        Rectangle {
                            x: 14
                            y: 30
                            width: parent.width - 28
                            height: parent.height - 76
                            radius: 6
                            color: "white"
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 12
                            width: 30
                            height: 30
                            radius: 15
                            color: Style.colors.grayDarkTheme
                        }
                    }
                    QRCode {
                        objectName: "wizardQrCode" + index
                        x: 150
                        y: 46
                        width: 200
                        height: 200
                        level: "L"
                        value: qrCode
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                ZentravoGreenButton {
                    objectName: "wizardFinish"
                    text: qsTrId("common.buttons.ok")
                    onClicked: page.finish()
                }
            }
        }
    }
}
