import QtQuick 2.15
import QtQuick.Controls 2.15
import "."

Rectangle {
    id: root
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias echoMode: field.echoMode
    property alias readOnly: field.readOnly
    property alias wrapMode: field.wrapMode
    property alias cursorPosition: field.cursorPosition
    property alias maximumLength: field.maximumLength
    property alias inputMask: field.inputMask
    property alias validator: field.validator
    readonly property alias acceptableInput: field.acceptableInput
    property int validatorType: EnumValidatorTypes.empty
    property bool valid: true
    property bool dotted: false
    property string leftImageSource: ""
    property string rightImageSource: ""
    property string rightHoveredImageSource: ""
    property real leftImageWidth: 16
    property real rightImageWidth: 16
    property real spacing: 5
    property color textColor: Style.textFieldTextColor
    property string accessibleName: placeholderText
    // What the image at the right end does when clicked.
    property string rightImageName: root.accessibleName
    readonly property bool visualFocus: field.activeFocus && (field.focusReason === Qt.TabFocusReason || field.focusReason === Qt.BacktabFocusReason)
    signal textEdited()
    signal clicked()

    function setFocus(value) { field.focus = value }

    implicitWidth: Style.textFieldSize.width
    implicitHeight: Style.textFieldSize.height
    color: Style.textFieldColor
    opacity: enabled ? 1.0 : 0.5

    onValidatorTypeChanged: applyValidatorType()
    Component.onCompleted: applyValidatorType()

    // Each input kind sets the mask and the validator together.
    function applyValidatorType() {
        var kinds = {}
        kinds[EnumValidatorTypes.ascii] = ["", /[\x20-\x7E.-]+/]
        kinds[EnumValidatorTypes.date] = ["99.99.9999;_", /^(([0_][1-9_])|([12][0-9_])|(3[01_]))[.]([0_][1-9_]|1[012_])[.][\d_]{4}$/]
        kinds[EnumValidatorTypes.dateIso8601] = ["9999-99-99;_", /^[\d_]{4}[-]([0_][1-9_]|1[012_])[-](([0_][1-9_])|([12][0-9_])|(3[01_]))$/]
        kinds[EnumValidatorTypes.time] = ["99:99:99;_", /^([0-1\s_]?[0-9\s_]|2[0-3\s_]):([0-5\s_][0-9\s_]):([0-5\s_][0-9\s_])$/]
        kinds[EnumValidatorTypes.shortTime] = ["99:99;_", /^([0-1\s_]?[0-9\s_]|2[0-3\s_]):([0-5\s_][0-9\s_])$/]
        kinds[EnumValidatorTypes.shortTime24] = ["99:99;_", /^(([0-1\s_]?[0-9\s_]|2[0-3\s_]):([0-5\s_][0-9\s_]))|24:00$/]
        kinds[EnumValidatorTypes.macAddress] = ["HH:HH:HH:HH:HH:HH;_", null]
        kinds[EnumValidatorTypes.credential] = ["", /[ -:<-~]*/]
        var kind = kinds[validatorType]
        field.inputMask = kind ? kind[0] : ""
        field.validator = kind && kind[1] ? regexValidator.createObject(field, { regularExpression: kind[1] }) : null
    }
    Component { id: regexValidator; RegularExpressionValidator {} }

    Image {
        id: leftImage
        visible: root.leftImageSource !== ""
        source: root.leftImageSource
        width: visible ? root.leftImageWidth : 0
        height: Style.textFieldImageSize.height
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        fillMode: Image.PreserveAspectFit
    }
    TextField {
        id: field
        anchors.left: leftImage.right
        anchors.leftMargin: leftImage.visible ? root.spacing : 0
        anchors.right: rightImage.left
        anchors.rightMargin: rightImage.visible ? root.spacing : 0
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 0
        rightPadding: 0
        font.pixelSize: Style.fontPixelSize
        color: root.textColor
        opacity: text === "" ? 0.5 : 1.0
        selectedTextColor: Style.textFieldSelectedTextColor
        selectionColor: Style.textFieldSelectionColor
        selectByMouse: true
        background: Item {}
        onTextEdited: root.textEdited()
        Accessible.role: Accessible.EditableText
        Accessible.name: root.accessibleName
        // Qt Quick hides the Accessible.name of a password field: the application's description
        // of the field names it by this.
        readonly property string accessibleName: root.accessibleName

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: contextMenu.popup()
        }
        Menu {
            id: contextMenu
            MenuItem {
                text: StyleInternal.textCopy
                enabled: field.text !== ""
                onTriggered: {
                    var start = field.selectionStart, end = field.selectionEnd, cursor = field.cursorPosition
                    field.selectAll(); field.copy(); field.select(start, end); field.cursorPosition = cursor
                }
            }
            MenuItem {
                text: StyleInternal.textPaste
                enabled: field.canPaste
                // The clipboard replaces the whole content.
                onTriggered: { field.clear(); field.paste() }
            }
        }
    }
    Image {
        id: rightImage
        visible: root.rightImageSource !== ""
        source: root.rightImageSource
        width: visible ? root.rightImageWidth : 0
        height: Style.textFieldImageSize.height
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        fillMode: Image.PreserveAspectFit
        scale: rightArea.pressed ? 0.85 : 1.0
        MouseArea {
            id: rightArea
            anchors.fill: parent
            onClicked: root.clicked()
            Accessible.role: Accessible.Button
            Accessible.name: root.rightImageName
            Accessible.onPressAction: root.clicked()
        }
    }
    ZentravoHorzLine {
        anchors.bottom: parent.bottom
        width: parent.width
        dotted: root.dotted
        readonly property bool active: field.hovered || field.activeFocus
        size: active ? 2 : 1
        color: !root.valid ? Style.redLineColor
                           : (root.visualFocus ? Style.focusColor : (active ? Style.textFieldActiveLineColor : Style.textFieldLineColor))
    }
}
