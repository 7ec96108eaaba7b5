import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../style"

// The wizard's first page: a recorder with its cameras, or cameras only.
FocusScope {
    id: page
    signal next()

    function choose(recorderWithCameras) {
        smartWizardController.setIsShowDVR(recorderWithCameras)
        page.next()
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Style.bigMargins * 2
        ZentravoText {
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("wizards.smartwizard")
            font.pixelSize: Style.bigFontPixelSize
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 160
            ZentravoCircleButton {
                id: recorderMode
                objectName: "wizardModeRecorderWithCameras"
                focus: true
                KeyNavigation.right: camerasMode
                KeyNavigation.tab: camerasMode
                text: qsTrId("wizards.smartwizard.mode.nvr_with_cameras")
                imageSource: "qrc:/res/images/DeviceTree/Wizard/nvrWithIpCameras.png"
                onClicked: page.choose(true)
            }
            ZentravoCircleButton {
                id: camerasMode
                objectName: "wizardModeOnlyCameras"
                text: qsTrId("wizards.smartwizard.mode.only_cameras")
                imageSource: "qrc:/res/images/DeviceTree/Wizard/icon_camera_white.png"
                onClicked: page.choose(false)
                KeyNavigation.left: recorderMode
                KeyNavigation.tab: recorderMode
            }
        }
    }
}
