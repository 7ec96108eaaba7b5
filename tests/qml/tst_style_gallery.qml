import QtQuick 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Window 2.15
import QtTest 1.15
import "qrc:/qml/style"

// Every control of the kit in one window, saved as a picture to look at.
Item {
    id: gallery
    width: 1000
    height: 720

    Rectangle {
        anchors.fill: parent
        color: Style.backgroundColor
    }
    Flow {
        id: flow
        x: 15; y: 15
        width: parent.width - 30
        spacing: 20
        ZentravoButton { text: "Button" }
        ZentravoButtonLeftAlign { width: 200; text: "Left aligned"; textHorizontalCenter: false; imageSource: "qrc:/res/images/updateApp.png"; tailImageSource: "qrc:/res/images/context_menu_arrow.png" }
        ZentravoGreenButton { text: "Green" }
        ZentravoRedButton { text: "Red" }
        ZentravoWhiteButton { text: "White" }
        ZentravoCircleButton { text: "Add device"; imageSource: "qrc:/res/images/logo.png" }
        Column {
            spacing: 10
            ZentravoSwitch { text: "Live view" }
            ZentravoSwitch { text: "Preview"; checked: false }
            ZentravoImageSwitch { onImage: "qrc:/res/images/maximize.png"; offImage: "qrc:/res/images/minimize.png" }
            ZentravoSlider { value: 4; from: 0; to: 10 }
        }
        Column {
            spacing: 10
            ZentravoComboBox { id: combo; model: ["Main stream", "Sub stream", "Third stream"] }
            ZentravoTextField { text: "192.168.1.10" }
            ZentravoSpinBox { from: 1; to: 10 }
            ZentravoCheckBox { text: "Remember"; checked: true }
        }
        ZentravoScrollView {
            width: 150; height: 120
            Column {
                Repeater { model: 12; ZentravoText { text: "Line " + index } }
            }
        }
        ZentravoTreeView {
            width: 200; height: 120
            model: treeModel
            indentation: 20
            C1.TableViewColumn { role: "display" }
        }
        ZentravoTableView {
            width: 300; height: 150
            sortIndicatorVisible: true
            model: ListModel {
                ListElement { name: "Front door"; ratio: 1.5 }
                ListElement { name: "Yard"; ratio: 2 }
                ListElement { name: "Garage"; ratio: 0.25 }
            }
            C1.TableViewColumn { role: "name"; title: "Name"; width: 150 }
            C1.TableViewColumn { role: "ratio"; title: "Ratio"; width: 130 }
        }
        Item {
            id: calendarHost
            width: 270; height: 240
            ZentravoCalendar { id: calendar; selectedDate: new Date(2021, 2, 21) }
        }
        Item {
            width: 200; height: 120
            ZentravoMenu {
                id: menu
                ZentravoMenuItem { text: "Open" }
                ZentravoMenuItem { text: "Rename" }
                ZentravoMenuItem { text: "Close" }
            }
        }
        Item {
            width: 200; height: 120
            ZentravoContextMenu {
                id: contextMenu
                ZentravoContextMenuItem { text: "Connect" }
                ZentravoContextMenuItemWithImage { text: "Delete"; image: "qrc:/res/images/close.png"; attention: true }
            }
        }
        ZentravoLoadingAnimation {}
        QRCode { width: 100; height: 100; value: "Zentravo" }
    }

    TestCase {
    name: "StyleGallery"
    when: windowShown

    function test_gallery_picture() {
        calendar.open()
        menu.open()
        contextMenu.open()
        combo.popup.open()
        tryCompare(calendar, "opened", true)
        tryCompare(menu, "opened", true)
        tryCompare(contextMenu, "opened", true)
        tryCompare(combo.popup, "opened", true)
        waitForRendering(gallery)
        verify(popupEmitter.saveWindow(gallery.Window.window, artifactsDir + "/style-gallery.png"))
    }
}
}
