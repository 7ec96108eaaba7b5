import QtQuick 2.15
import "../style"

// An hour of a recording period, shown with two digits. `edited` reports the operator's changes
// only: loading an hour from the model writes nothing back.
ZentravoSpinBox {
    id: box
    property int hour: 0
    property bool loading: false
    signal edited(int value)

    width: 80
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    textFromValue: function(v) { return (v < 10 ? "0" : "") + v }
    validator: IntValidator { bottom: 0; top: 24 }

    function load() {
        loading = true
        setValue(hour)
        loading = false
    }
    onHourChanged: load()
    Component.onCompleted: load()
    onValueChanged: if (!loading && value !== hour) edited(value)
}
