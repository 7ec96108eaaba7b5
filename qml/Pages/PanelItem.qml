import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import "../style"

// The person form of the person database page: the photo with its file choice, the person's
// fields and Save. The add panel and the edit panel each hold one; the page decides what Save does.
Item {
    id: form
    property bool isEdit: false
    property bool saveEnabled: true
    // The stored photo as Base64 text, or the path of a newly chosen and accepted file.
    property string photoText: ""
    property bool photoIsFile: false
    // Where the photo box reads a chosen file from.
    property url photoUrl: ""
    // Why the last chosen file was refused (a text id); empty when it was accepted.
    property string refusal: ""
    property alias ic: icField.text
    property alias listIndex: listKindField.currentIndex
    property alias accn: accnField.text
    property alias name: nameField.text
    property alias gender: genderField.currentIndex
    property alias certType: certTypeField.text
    property alias idNumber: idNumberField.text
    property alias birthday: birthdayField.text
    property alias phone: phoneField.text
    property alias nation: nationField.text
    property alias city: cityField.text
    property alias address: addressField.text
    property alias note: noteField.text
    readonly property string prefix: isEdit ? "edit" : "add"
    signal saveRequested()

    component Label: ZentravoText {
        width: column.width
        font.pixelSize: Style.smallFontPixelSize
        topPadding: 4
    }
    component Field: ZentravoTextField {
        width: column.width - 4
        height: 32
    }

    function clear() {
        for (const field of [icField, accnField, nameField, certTypeField, idNumberField, birthdayField, phoneField, nationField, cityField, addressField, noteField])
            field.text = ""
        listKindField.currentIndex = 0
        genderField.currentIndex = 0
        photoText = ""
        photoIsFile = false
        refusal = ""
    }
    // The edit record of "userDatabase" into the form.
    function fillFromRecord() {
        icField.text = userDatabase.personIC
        listKindField.currentIndex = Math.max(0, Math.min(1, userDatabase.personType - 2))
        accnField.text = userDatabase.personControlCard
        nameField.text = userDatabase.personName
        genderField.currentIndex = Math.max(0, Math.min(2, userDatabase.personGender))
        certTypeField.text = userDatabase.personCertType
        idNumberField.text = userDatabase.personIDNumber
        birthdayField.text = userDatabase.personBirthday
        phoneField.text = userDatabase.personPhoneNumber
        nationField.text = userDatabase.personNation
        cityField.text = userDatabase.personCity
        addressField.text = userDatabase.personAddress
        noteField.text = userDatabase.personNote
        photoText = userDatabase.personAvatar
        photoIsFile = false
        refusal = ""
    }
    // The form into the edit record, in the order the record expects.
    function applyToRecord() {
        userDatabase.personIC = icField.text
        userDatabase.personType = listKindField.currentIndex + 2
        userDatabase.personName = nameField.text
        userDatabase.personControlCard = accnField.text
        userDatabase.personGender = genderField.currentIndex
        userDatabase.personAvatar = photoText
        userDatabase.personBirthday = birthdayField.text
        userDatabase.personCertType = certTypeField.text
        userDatabase.personIDNumber = idNumberField.text
        userDatabase.personPhoneNumber = phoneField.text
        userDatabase.personNation = nationField.text
        userDatabase.personCity = cityField.text
        userDatabase.personAddress = addressField.text
        userDatabase.personNote = noteField.text
    }
    // A file chosen in the dialog (its URL); a refused one leaves the photo as it was.
    function choosePhoto(url) {
        var path = userDatabase.localFile(url)
        if (userDatabase.validateImage(path)) {
            photoUrl = url
            photoText = path
            photoIsFile = true
            refusal = ""
        } else {
            refusal = userDatabase.photoRefusal
        }
    }

    FileDialog {
        id: photoDialog
        title: qsTrId("common.buttons.select_photo")
        nameFilters: ["*.jpg"]
        selectExisting: true
        onAccepted: form.choosePhoto(fileUrl)
    }

    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: save.top
        anchors.bottomMargin: Style.smallMargins
        anchors.rightMargin: scrollbar.width + 2
        contentHeight: column.implicitHeight + Style.bigMargins
        clip: true
        ScrollBar.vertical: scrollbar

        Column {
            id: column
            width: flick.width
            spacing: Style.tinyMargins

            Row {
                spacing: Style.smallMargins
                Rectangle {
                    width: 180
                    height: 180
                    color: Style.colors.lightGray
                    border.color: Style.colors.lightGray3
                    Image {
                        objectName: form.prefix + "PersonPhoto"
                        anchors.fill: parent
                        anchors.margins: 2
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        source: form.photoText === "" ? ""
                                : form.photoIsFile ? form.photoUrl
                                : "data:image/jpeg;base64," + form.photoText
                        Accessible.role: Accessible.Graphic
                        Accessible.name: qsTrId("devices.settings.std.photo")
                    }
                }
                ZentravoText {
                    objectName: form.prefix + "PhotoRefusal"
                    width: Math.max(60, column.width - 190)
                    anchors.verticalCenter: parent.verticalCenter
                    visible: form.refusal !== ""
                    wrapMode: Text.WordWrap
                    color: Style.colors.red
                    text: form.refusal !== "" ? qsTrId(form.refusal) : ""
                }
            }
            ZentravoButton {
                objectName: form.prefix + "SelectPhoto"
                text: qsTrId("common.buttons.select_photo")
                onClicked: photoDialog.open()
            }

            Label { text: qsTrId("devices.settings.std.ic") }
            Field { id: icField; objectName: form.prefix + "PersonIc"; accessibleName: qsTrId("devices.settings.std.ic") }
            Label { text: qsTrId("devices.settings.std.type") }
            ZentravoComboBox {
                id: listKindField
                objectName: form.prefix + "PersonList"
                width: column.width - 4
                model: [qsTrId("devices.settings.std.lists.white"), qsTrId("devices.settings.std.lists.vip")]
                Accessible.name: qsTrId("devices.settings.std.type")
            }
            Label { text: qsTrId("devices.settings.std.accn") }
            Field { id: accnField; objectName: form.prefix + "PersonAccn"; accessibleName: qsTrId("devices.settings.std.accn") }
            Label { text: qsTrId("devices.settings.std.name") }
            Field { id: nameField; objectName: form.prefix + "PersonName"; accessibleName: qsTrId("devices.settings.std.name") }
            Label { text: qsTrId("devices.settings.std.gender") }
            ZentravoComboBox {
                id: genderField
                objectName: form.prefix + "PersonGender"
                width: column.width - 4
                model: [qsTrId("user.gender.not_defined"), qsTrId("user.gender.male"), qsTrId("user.gender.female")]
                Accessible.name: qsTrId("devices.settings.std.gender")
            }
            Label { text: qsTrId("devices.settings.std.cert_type") }
            Field { id: certTypeField; objectName: form.prefix + "PersonCertType"; accessibleName: qsTrId("devices.settings.std.cert_type") }
            Label { text: qsTrId("devices.settings.std.id_number") }
            Field { id: idNumberField; objectName: form.prefix + "PersonIdNumber"; accessibleName: qsTrId("devices.settings.std.id_number") }
            Label { text: qsTrId("devices.settings.std.birthday") }
            Field { id: birthdayField; objectName: form.prefix + "PersonBirthday"; accessibleName: qsTrId("devices.settings.std.birthday") }
            Label { text: qsTrId("devices.settings.std.phone_number") }
            Field { id: phoneField; objectName: form.prefix + "PersonPhone"; accessibleName: qsTrId("devices.settings.std.phone_number") }
            Label { text: qsTrId("devices.settings.std.nation") }
            Field { id: nationField; objectName: form.prefix + "PersonNation"; accessibleName: qsTrId("devices.settings.std.nation") }
            Label { text: qsTrId("devices.settings.std.city") }
            Field { id: cityField; objectName: form.prefix + "PersonCity"; accessibleName: qsTrId("devices.settings.std.city") }
            Label { text: qsTrId("devices.settings.std.address") }
            Field { id: addressField; objectName: form.prefix + "PersonAddress"; accessibleName: qsTrId("devices.settings.std.address") }
            Label { text: qsTrId("devices.settings.std.note") }
            Field { id: noteField; objectName: form.prefix + "PersonNote"; accessibleName: qsTrId("devices.settings.std.note") }
        }
    }
    ZentravoScrollbar {
        id: scrollbar
        anchors.right: parent.right
        anchors.top: flick.top
        anchors.bottom: flick.bottom
    }
    // Save stays in view however far the form is scrolled.
    ZentravoGreenButton {
        id: save
        objectName: form.prefix + "PersonSave"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        text: qsTrId("common.buttons.save")
        enabled: form.saveEnabled
        onClicked: form.saveRequested()
    }
}
