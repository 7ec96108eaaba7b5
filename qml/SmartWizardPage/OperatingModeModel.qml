import QtQuick 2.15
import OperatingModeModel 1.0
import "../Pages"

// The wizard's operating-mode table: the settings page's table over the modes the wizard read
// from the checked recorder.
HVRTable {
    objectName: "wizardModeTable"
    modeModel: hvrModeModel
    checkedRole: OperatingModeRoles.CheckedRole
    headerNameRole: OperatingModeRoles.HeaderNameRole
}
