import QtQuick 2.15
import "../style"

// One labelled row of a settings page: the label on the left, its control on the right.
Row {
    id: row
    property string label: ""
    property real labelWidth: 260
    default property alias control: holder.data
    spacing: Style.smallMargins

    ZentravoText {
        width: row.labelWidth
        height: Math.max(implicitHeight, holder.childrenRect.height)
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        text: row.label
    }
    Item {
        id: holder
        width: childrenRect.width
        height: childrenRect.height
    }
}
