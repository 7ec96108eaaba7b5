import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4 as S1
import "."

// A date chooser in a popup. The calendar exists only while the popup is open.
Popup {
    id: popup
    property date selectedDate: new Date()
    property date today: new Date()
    readonly property Item calendar: loader.item
    signal clicked(date date)

    padding: 0
    implicitWidth: Style.calendarSize.width
    implicitHeight: Style.calendarSize.height

    onAboutToShow: {
        today = new Date()
        loader.active = true
    }
    onClosed: {
        if (loader.item)
            selectedDate = loader.item.selectedDate
        loader.active = false
    }

    function sameDay(a, b) {
        return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
    }

    contentItem: Loader {
        id: loader
        active: false
        sourceComponent: C1.Calendar {
            width: Style.calendarSize.width
            height: Style.calendarSize.height
            frameVisible: false
            selectedDate: popup.selectedDate
            onClicked: {
                popup.selectedDate = date
                popup.clicked(date)
            }
            style: S1.CalendarStyle {
                gridVisible: false
                background: Rectangle { color: Style.calendarCellColor }
                navigationBar: Rectangle {
                    height: Style.calendarHeaderHeight
                    color: Style.calendarHeaderColor
                    Triangle {
                        objectName: "previousMonth"
                        anchors.left: parent.left
                        anchors.leftMargin: Style.smallMargins
                        anchors.verticalCenter: parent.verticalCenter
                        width: Style.scrollBarIncDecSize.side1
                        height: Style.scrollBarIncDecSize.side2
                        rotation: 90
                        color: previousArea.containsMouse ? Style.scrollBarHoveredColor : Style.calendarHeaderTextColor
                        MouseArea {
                            id: previousArea
                            anchors.fill: parent
                            anchors.margins: -Style.tinyMargins
                            hoverEnabled: true
                            onClicked: control.showPreviousMonth()
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTrId("common.buttons.back")
                            Accessible.onPressAction: control.showPreviousMonth()
                        }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: styleData.title
                        color: Style.calendarHeaderTextColor
                        font.pixelSize: Style.fontPixelSize
                    }
                    Triangle {
                        objectName: "nextMonth"
                        anchors.right: parent.right
                        anchors.rightMargin: Style.smallMargins
                        anchors.verticalCenter: parent.verticalCenter
                        width: Style.scrollBarIncDecSize.side1
                        height: Style.scrollBarIncDecSize.side2
                        rotation: -90
                        color: nextArea.containsMouse ? Style.scrollBarHoveredColor : Style.calendarHeaderTextColor
                        MouseArea {
                            id: nextArea
                            anchors.fill: parent
                            anchors.margins: -Style.tinyMargins
                            hoverEnabled: true
                            onClicked: control.showNextMonth()
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTrId("common.buttons.wizard_next")
                            Accessible.onPressAction: control.showNextMonth()
                        }
                    }
                }
                dayOfWeekDelegate: Rectangle {
                    implicitHeight: Style.calendarRowHeight
                    color: Style.calendarCellColor
                    Text {
                        anchors.centerIn: parent
                        text: control.locale.dayName(styleData.dayOfWeek, control.dayOfWeekFormat)
                        color: Style.textColor
                        font.pixelSize: Style.smallFontPixelSize
                    }
                }
                dayDelegate: Rectangle {
                    objectName: "calendarDay_" + Qt.formatDate(styleData.date, "yyyy-MM-dd")
                    readonly property bool isToday: popup.sameDay(styleData.date, popup.today)
                    color: styleData.selected ? (styleData.hovered ? Style.greenButtonHoveredColor : Style.greenButtonColor)
                                              : (styleData.hovered ? Style.colors.white
                                                                   : (styleData.visibleMonth ? Style.calendarCellAltColor : Style.calendarCellColor))
                    border.width: isToday ? 2 : 0
                    border.color: Style.calendarHeaderColor
                    Text {
                        anchors.centerIn: parent
                        text: styleData.date.getDate()
                        color: styleData.selected ? Style.colors.white : Style.textColor
                        opacity: styleData.visibleMonth ? 1.0 : 0.5
                        font.pixelSize: Style.smallFontPixelSize
                    }
                }
            }
        }
    }
}
