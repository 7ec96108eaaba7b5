pragma Singleton
import QtQuick 2.15

QtObject {
    readonly property int empty: 0
    readonly property int ascii: 1
    readonly property int date: 2
    readonly property int dateIso8601: 3
    readonly property int time: 4
    readonly property int shortTime: 5
    readonly property int shortTime24: 6
    readonly property int macAddress: 7
    // Printable ASCII without ";": a login or password that a device's QR text can carry.
    readonly property int credential: 8
}
