import QtQuick 2.15
import "../style"

// The time settings of the connected device: zone, NTP and its server, daylight saving, and the
// date and time (while NTP is off). Detect takes the PC's zone, and with NTP off its date and time.
// With NTP off, Save needs a date and a time that exist.
SettingsPageFrame {
    id: page
    objectName: "pageTimeSettings"
    title: qsTrId("devices.settings.timezone.time_settings")

    readonly property bool dateValid: timeSettings.isDateText(date.text)
    readonly property bool timeValid: timeSettings.isTimeText(time.text)

    function init(data) { timeSettings.getTimeSettings() }
    function cleanup() {}
    function save() {
        timeSettings.isNTPenable = ntp.checked
        timeSettings.ntpServerName = server.currentIndex
        if (!ntp.checked) { // with NTP on the fields are not the operator's
            timeSettings.systemDate = date.text
            timeSettings.systemTime = time.text
        }
        timeSettings.isDSTenable = dst.checked
        timeSettings.timeZone = zone.currentIndex
        timeSettings.setTimeSettings()
    }

    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.timezone")
        ZentravoComboBox {
            id: zone
            objectName: "timeZoneBox"
            width: page.fieldWidth
            model: timeSettings.timeZoneNames.map(function(id) { return qsTrId(id) })
            currentIndex: timeSettings.timeZone
            Accessible.name: qsTrId("devices.settings.timezone")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.timezone.use_ntp")
        ZentravoSwitch {
            id: ntp
            objectName: "ntpSwitch"
            checked: timeSettings.isNTPenable
            Accessible.name: qsTrId("devices.settings.timezone.use_ntp")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.timezone.ntp_server")
        ZentravoComboBox {
            id: server
            objectName: "ntpServerBox"
            width: page.fieldWidth
            enabled: ntp.checked
            model: timeSettings.ntpServers
            currentIndex: timeSettings.ntpServerName
            Accessible.name: qsTrId("devices.settings.timezone.ntp_server")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.timezone.use_dst")
        ZentravoSwitch {
            id: dst
            objectName: "dstSwitch"
            checked: timeSettings.isDSTenable
            Accessible.name: qsTrId("devices.settings.timezone.use_dst")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.timezone.date")
        ZentravoTextField {
            id: date
            objectName: "dateField"
            width: page.fieldWidth
            enabled: !ntp.checked
            validatorType: EnumValidatorTypes.date
            valid: page.dateValid || !enabled
            text: timeSettings.systemDate
            accessibleName: qsTrId("devices.settings.timezone.date")
        }
    }
    SettingsRow {
        labelWidth: page.labelWidth
        label: qsTrId("devices.settings.timezone.time")
        ZentravoTextField {
            id: time
            objectName: "timeField"
            width: page.fieldWidth
            enabled: !ntp.checked
            validatorType: EnumValidatorTypes.shortTime
            valid: page.timeValid || !enabled
            text: timeSettings.systemTime
            accessibleName: qsTrId("devices.settings.timezone.time")
        }
    }
    Row {
        spacing: Style.smallMargins
        ZentravoGreenButton {
            objectName: "saveTime"
            text: qsTrId("common.buttons.save")
            enabled: timeSettings.loaded && (ntp.checked || (page.dateValid && page.timeValid))
            onClicked: page.save()
        }
        ZentravoButton {
            objectName: "detectTimeZone"
            text: qsTrId("devices.settings.timezone.detect_timezone")
            onClicked: {
                timeSettings.isNTPenable = ntp.checked
                timeSettings.getLocalSystemTime()
            }
        }
    }
}
