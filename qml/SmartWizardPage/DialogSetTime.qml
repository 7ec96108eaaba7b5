import QtQuick 2.15
import "../style"

// The time every checked device gets: zone (its list position is the device's zone index, the list
// the device settings' time page shows), daylight saving, NTP and its server, and the date and
// time, opened with the PC's own. With NTP off, Apply needs a date and a time that exist.
WizardDialogWindow {
    id: dialog
    objectName: "dialogSetTime"
    title: qsTrId("devices.settings.timezone.time_settings")
    hint: qsTrId("wizards.smartwizard.hints.date_and_time_request")
    width: 770
    height: 450

    // [zone index, "DD.MM.YYYY", "HH:MM"] of the PC when the dialog was made.
    property var local: controller ? controller.getLocalSystemTime() : [14, "", ""]
    readonly property bool dateValid: isRealDate(date.text)
    readonly property bool timeValid: /^([01][0-9]|2[0-3]):[0-5][0-9]$/.test(time.text)
    applyEnabled: ntp.checked || (dateValid && timeValid)

    function isRealDate(text) {
        var m = /^(\d\d)\.(\d\d)\.(\d\d\d\d)$/.exec(text)
        if (!m)
            return false
        var day = +m[1], month = +m[2], year = +m[3]
        var d = new Date(year, month - 1, day)
        return year >= 1970 && d.getFullYear() === year && d.getMonth() === month - 1 && d.getDate() === day
    }
    // With NTP on the date and time fields are not the operator's: what is not a real date is
    // replaced by the PC's, never sent as it is.
    onApplied: dialog.controller.setTimeSettings([ntp.checked, server.currentIndex,
                                                      dateValid ? date.text : local[1],
                                                      timeValid ? time.text : local[2],
                                                      dst.checked, zone.currentIndex])

    Column {
        width: parent.width
        spacing: Style.smallMargins
        Row {
            spacing: Style.margins
            ZentravoText { width: 170; anchors.verticalCenter: parent.verticalCenter; text: qsTrId("devices.settings.timezone") }
            ZentravoComboBox {
                id: zone
                objectName: "timeZoneBox"
                width: 240
                model: (dialog.controller ? dialog.controller.timeZoneNames() : []).map(function(id) { return qsTrId(id) })
                currentIndex: dialog.local[0]
                Accessible.name: qsTrId("devices.settings.timezone")
            }
        }
        Row {
            spacing: Style.margins
            ZentravoText { width: 170; anchors.verticalCenter: parent.verticalCenter; text: qsTrId("devices.settings.timezone.use_dst") }
            ZentravoSwitch {
                id: dst
                objectName: "dstSwitch"
                checked: true
                Accessible.name: qsTrId("devices.settings.timezone.use_dst")
            }
        }
        Row {
            spacing: Style.margins
            ZentravoText { width: 170; anchors.verticalCenter: parent.verticalCenter; text: qsTrId("devices.settings.timezone.use_ntp") }
            ZentravoSwitch {
                id: ntp
                objectName: "ntpSwitch"
                checked: true
                Accessible.name: qsTrId("devices.settings.timezone.use_ntp")
            }
        }
        Row {
            spacing: Style.margins
            ZentravoText { width: 170; anchors.verticalCenter: parent.verticalCenter; text: qsTrId("devices.settings.timezone.ntp_server") }
            ZentravoComboBox {
                id: server
                objectName: "ntpServerBox"
                width: 240
                enabled: ntp.checked
                model: dialog.controller ? dialog.controller.ntpServers() : []
                currentIndex: 0
                Accessible.name: qsTrId("devices.settings.timezone.ntp_server")
            }
        }
        Row {
            spacing: Style.margins
            ZentravoText { width: 170; anchors.verticalCenter: parent.verticalCenter; text: qsTrId("devices.settings.timezone.date") }
            ZentravoTextField {
                id: date
                objectName: "dateField"
                width: 240
                enabled: !ntp.checked
                validatorType: EnumValidatorTypes.date
                valid: dialog.dateValid
                text: dialog.local[1]
                accessibleName: qsTrId("devices.settings.timezone.date")
            }
        }
        Row {
            spacing: Style.margins
            ZentravoText { width: 170; anchors.verticalCenter: parent.verticalCenter; text: qsTrId("devices.settings.timezone.time") }
            ZentravoTextField {
                id: time
                objectName: "timeField"
                width: 240
                enabled: !ntp.checked
                validatorType: EnumValidatorTypes.shortTime
                valid: dialog.timeValid
                text: dialog.local[2]
                accessibleName: qsTrId("devices.settings.timezone.time")
            }
        }
    }
}
