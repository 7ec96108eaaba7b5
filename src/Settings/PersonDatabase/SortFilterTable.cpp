/*
 * Stands between the person table in QML and the device: it sorts the rows of its own DatabaseUser
 * model, holds the one record the form edits, and sends adds, edits and deletes.
 * detailedUserInformation() fills the edit record from a row, the setters change it, and a copy
 * goes out. A new photo travels beside the record: validateImage() keeps its text and path, and
 * setPersonAvatar() decides whether it replaces the stored one. Views count rows in sorted order
 * and the model in device order, so a view's row must pass through sourceRow() before it reaches
 * the model.
 */
#include "SortFilterTable.h"

#include "ConnectedDevice.h"
#include "PersonEditCheck.h"
#include "PersonPhoto.h"

#include <QDate>
#include <QDebug>
#include <QPointer>
#include <QQmlEngine>
#include <vector>

namespace {

// Gives UTF-8, the reverse of text() below, so a text that the form hands back unchanged compares
// equal to the stored bytes.
std::string bytes(const QString& text)
{
    return text.toStdString();
}

QString text(const std::string& bytes)
{
    return QString::fromStdString(bytes);
}

} // namespace

SortFilterTable::SortFilterTable(QObject* parent) : QSortFilterProxyModel(parent)
{
    // A child, so that a worker moved to its thread takes its page along.
    m_model.setParent(this);
    setSourceModel(&m_model);
    // Each entry is the model's column for the column shown at that position; at the start the two
    // are the same.
    for (int column = 0; column < DatabaseUser::kColumnCount; ++column)
        m_columns.append(column);
}

SortFilterTable::~SortFilterTable() = default;

// Must run before QML that imports these modules is loaded.
void SortFilterTable::registerQml()
{
    qmlRegisterType<DatabaseUser>("DatabaseUser", 0, 0, "DatabaseUser");
    qmlRegisterType<SortFilterTable>("SortFilterTable", 0, 0, "SortFilterTable");
}

int SortFilterTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

// A column out of range is ignored. That includes -1, with which the base class would return to
// the source order.
void SortFilterTable::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    QSortFilterProxyModel::sort(m_columns.at(column), order);
}

int SortFilterTable::columnWidth(int column, const QFont* font)
{
    if (column < 0 || column >= columnCount())
        return 0;
    return m_model.columnWidth(m_columns.at(column), font);
}

// Empties the table and its selection only; the form's record and the page count stay, and
// clearEditedPerson() resets the record.
void SortFilterTable::clearUserDatabase()
{
    m_model.clear();
}

// Turns a row as shown into the model's row, or -1 when no such row is shown. If sorting puts the
// model's row 4 on top, 0 gives 4.
int SortFilterTable::sourceRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return mapToSource(index(row, 0)).row();
}

// Fills the edit record field by field and leaves it alone when the row is not shown. A field that
// is not copied here keeps what the edit record held before and would go out with the next edit,
// so a new form field needs its line here too.
void SortFilterTable::detailedUserInformation(int row)
{
    const int s = sourceRow(row);
    if (s < 0)
        return;
    const ZSDK_STD_Person& from = m_model.persons().at(s);
    ZSDK_STD_PersonInfo& to = m_editedPerson.PersonInfo;
    // The key: checkPersonEdit() later compares it with the selected person's, which is how a
    // changed card number is noticed.
    m_editedPerson.id = from.id;
    m_editedPerson.PersonType = from.PersonType;
    to.PersonId = from.PersonInfo.PersonId;
    to.PersonName = from.PersonInfo.PersonName;
    to.Sex = from.PersonInfo.Sex;
    to.IDCard = from.PersonInfo.IDCard;
    to.Nation = from.PersonInfo.Nation;
    to.Birthday = from.PersonInfo.Birthday;
    to.Phone = from.PersonInfo.Phone;
    to.Address = from.PersonInfo.Address;
    to.SaveTime = from.PersonInfo.SaveTime;
    to.PersonPhoto = from.PersonInfo.PersonPhoto;
    to.PersonExtension.PersonParam5 = from.PersonInfo.PersonExtension.PersonParam5;
    to.PersonExtension.PersonData1 = from.PersonInfo.PersonExtension.PersonData1;
    to.PersonExtension.PersonData4 = from.PersonInfo.PersonExtension.PersonData4;
    // A photo chosen before belongs to no one now.
    forgetPendingPhoto();
}

// Toggles one row and reports how many are selected now. With the edit panel open the others are
// unselected first, so exactly one row stays: with rows 2 and 5 selected, a click on 2 leaves 2
// alone.
void SortFilterTable::selectItem(int row, bool isEditPanelOpen)
{
    const int s = sourceRow(row);
    if (s < 0)
        return;
    // A photo chosen for the earlier selection must not go out with the next person.
    forgetPendingPhoto();
    if (isEditPanelOpen)
        m_model.clearSelection();
    // Reads the flag after the clearing above, so with the panel open the clicked row always ends
    // up selected.
    m_model.setData(m_model.index(s, DatabaseUser::kSelectionColumn), !m_model.isSelected(s), Qt::EditRole);
    const int n = m_model.selectedCount();
    if (n > 1) {
        emit multipleSelected();
    } else if (n == 1) {
        // The one left need not be the clicked row: with 2 and 5 selected, a click on 5 leaves 2.
        // The count of 1 guarantees that the search ends.
        int selectedRow = 0;
        while (!m_model.isSelected(selectedRow))
            ++selectedRow;
        // Back to the row as shown, since receivers count in sorted order.
        emit singleSelected(mapFromSource(m_model.index(selectedRow, 0)).row());
    } else {
        emit notSelected();
    }
}

// Checks a chosen file and, when it is accepted, keeps its encoded photo for the next add or edit.
// A refused file leaves a photo accepted earlier in place. The refusal is held as a text id, and
// an accepted file empties it.
bool SortFilterTable::validateImage(const QString& imagePath)
{
    const PersonPhoto::Check check = PersonPhoto::fromFile(imagePath);
    QString refusal;
    switch (check.outcome) {
    case PersonPhoto::Check::Outcome::Accepted:
        m_pendingPhoto = check.base64.toStdString();
        // setPersonAvatar() recognises the new photo by this path, so the form must hand back the
        // same text.
        m_pendingPhotoSource = imagePath;
        break;
    case PersonPhoto::Check::Outcome::TooLarge:
        refusal = QStringLiteral("devices.settings.std.photo_file_too_large");
        break;
    case PersonPhoto::Check::Outcome::NotAPicture:
        refusal = QStringLiteral("devices.settings.std.photo_not_a_picture");
        break;
    }
    if (refusal != m_photoRefusal) {
        m_photoRefusal = refusal;
        emit photoRefusalChanged();
    }
    return refusal.isEmpty();
}

// A file URL becomes a plain path, the form validateImage() can open; any other text passes
// through unchanged.
QString SortFilterTable::localFile(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void SortFilterTable::clearEditedPerson()
{
    m_editedPerson = ZSDK_STD_Person();
    forgetPendingPhoto();
}

// Photo and path go together: a path left behind would let setPersonAvatar() clear the stored
// photo with no new one to send.
void SortFilterTable::forgetPendingPhoto()
{
    m_pendingPhoto.clear();
    m_pendingPhotoSource.clear();
}

void SortFilterTable::setNumberOfPagesUsers(int pages)
{
    if (m_numberOfPagesUsers != pages)
        m_numberOfPagesUsers = pages;
}

void SortFilterTable::setUserDatabase(const QVector<ZSDK_STD_Person>& persons, int numberOfPagesUsers)
{
    // The page count first: the page re-reads it when the table resets.
    setNumberOfPagesUsers(numberOfPagesUsers);
    m_model.replacePersons(persons);
}

// Reads the number of persons and then one page of them. It uses nothing but its arguments and
// locals, so it can run on a worker thread while the table is in use.
SortFilterTable::PersonPage SortFilterTable::readPage(ZSDK_LoginId login, uint pageNumber,
                                                      ZSDK_STD_PersonType personType, uint usersPerPage)
{
    PersonPage answer;
    ZSDK_Result countResult{};
    // A count of 0 or less gives no pages. Otherwise a part page counts as one: 45 persons at 20 a
    // page give 2 + 1 = 3, and 40 give 2. Zero and negative counts are sorted out before the
    // division because it is unsigned.
    const int32_t count = ZSDK_STD_getPersonsCount(login, &countResult, personType);
    // No page size, no pages (and nothing to divide by).
    answer.pages = usersPerPage == 0 || count <= 0
                       ? 0
                       : static_cast<int>(count / usersPerPage + (count % usersPerPage ? 1 : 0));
    if (usersPerPage == 0)
        return answer;
    // Room for a full page; n tells how many entries at the front were filled.
    std::vector<ZSDK_STD_Person> page(usersPerPage);
    int32_t n = 0;
    ZSDK_Result result{};
    const ZSDK_STD_Reply reply =
        ZSDK_STD_getPersons(login, &result, page.data(), &n, personType, static_cast<int32_t>(pageNumber),
                            static_cast<int32_t>(usersPerPage), 1);
    // Speaks for the page read alone, not for the count. A read that succeeds with no persons is
    // still ok and gives an empty page.
    answer.ok = result.code == 0;
    if (!answer.ok)
        qDebug() << "error Code = " << reply.errorCode << " "
                 << "detailed code = " << reply.detailedCode;
    else if (n > 0)
        answer.persons = QVector<ZSDK_STD_Person>(page.begin(), page.begin() + n);
    return answer;
}

// Shared path of add, edit and delete. The call runs with the device's login and works only on
// what it captured; its result and reply come back as a pair to report(). errorId is kept as a
// bare pointer until then, so it must be a string literal or live as long.
void SortFilterTable::send(ConnectedDevice& device, const char* errorId, PersonCall call)
{
    using Answer = std::pair<ZSDK_Result, ZSDK_STD_Reply>;
    // The table may be destroyed before the answer comes; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<SortFilterTable> self(this);
    device.call<Answer>(
        [call = std::move(call)](ZSDK_LoginId login) {
            Answer answer;
            answer.second = call(login, &answer.first);
            return answer;
        },
        [self, errorId](const Answer& answer) {
            if (self)
                self->report(answer.first, answer.second, errorId);
        });
}

// Returns true without a message on success. On failure the device's codes go to the log and the
// operator sees the translated text.
bool SortFilterTable::report(const ZSDK_Result& result, const ZSDK_STD_Reply& reply, const char* messageId)
{
    if (result.code == 0)
        return true;
    qDebug() << "error Code = " << reply.errorCode << " "
             << "detailed code = " << reply.detailedCode;
    emit showMessage(qtTrId(messageId));
    return false;
}

// Sends the form's record as a new person, dated today whatever the form's time says.
void SortFilterTable::addPersonToUserDatabase(ConnectedDevice& device)
{
    m_editedPerson.PersonInfo.SaveTime = bytes(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // The device knows a person by the key; the inner identifier is the same text.
    m_editedPerson.PersonInfo.PersonId = m_editedPerson.id;
    // Record and photo are captured as copies, so forgetting the photo below, or typing on in the
    // form, does not change what is sent.
    send(device, "devices.addPersonToUserDatabase.error",
         [person = m_editedPerson, photo = m_pendingPhoto](ZSDK_LoginId login, ZSDK_Result* result) {
             return ZSDK_STD_addPerson(login, result, person, photo);
         });
    forgetPendingPhoto();
}

// Null when none or several are selected. The pointer leads into the model's page and holds only
// until that page changes, so use it at once or copy the person.
const ZSDK_STD_Person* SortFilterTable::singleSelectedPerson() const
{
    if (m_model.selectedCount() != 1)
        return nullptr;
    int row = 0;
    while (!m_model.isSelected(row))
        ++row;
    return &m_model.persons().at(row);
}

// True means that the edit was handed on, not that the device took it; a failure comes later
// through report(). With card number 100 selected and 101 in the form, nothing is sent.
bool SortFilterTable::editPersonInUserDatabase(ConnectedDevice& device)
{
    switch (checkPersonEdit(singleSelectedPerson(), m_editedPerson)) {
    case PersonEditCheck::NoSinglePerson:
        qDebug() << "editPersonInUserDatabase: no single selected person, nothing sent";
        forgetPendingPhoto();
        return false;
    case PersonEditCheck::CardNumberChanged:
        // Nothing sent; the form and its photo stay for the operator to correct.
        emit showMessage(qtTrId("devices.settings.std.card_number_changed"));
        return false;
    case PersonEditCheck::Send:
        break;
    }
    // As in an add, the key overwrites the inner identifier. The save time is left as the form has
    // it.
    m_editedPerson.PersonInfo.PersonId = m_editedPerson.id;
    send(device, "devices.editPersonInUserDatabase.error",
         [person = m_editedPerson, photo = m_pendingPhoto](ZSDK_LoginId login, ZSDK_Result* result) {
             return ZSDK_STD_editPerson(login, result, person, photo);
         });
    forgetPendingPhoto();
    return true;
}

// Deletes the selected persons, one by itself or several in one call. The rows stay in the table,
// as nothing here takes them out of the model.
void SortFilterTable::deletePersonsFromUserDatabase(ConnectedDevice& device)
{
    const int n = m_model.selectedCount();
    if (n == 0)
        return;
    const QVector<ZSDK_STD_Person>& persons = m_model.persons();
    if (n == 1) {
        // The selected person itself: the edit record may have been changed by a form since.
        send(device, "devices.deletePersonFromUserDatabase.error",
             [person = *singleSelectedPerson()](ZSDK_LoginId login, ZSDK_Result* result) {
                 return ZSDK_STD_deletePerson(login, result, person);
             });
    } else {
        // The chosen persons are copied because the request outlives this method and the page may
        // be replaced meanwhile.
        std::vector<ZSDK_STD_Person> chosen;
        chosen.reserve(static_cast<std::size_t>(n));
        for (int row = 0; row < persons.size(); ++row)
            if (m_model.isSelected(row)) {
                chosen.push_back(persons.at(row));
                // Changes only the flag, so rows keep their places while the loop runs. Afterwards
                // nothing is selected, and a second delete sends nothing.
                m_model.setData(m_model.index(row, DatabaseUser::kSelectionColumn), false, Qt::EditRole);
            }
        send(device, "devices.deletePersonFromUserDatabase.error",
             [chosen = std::move(chosen)](ZSDK_LoginId login, ZSDK_Result* result) mutable {
                 // front() is valid because this branch has at least two selected rows. The lambda
                 // is mutable so that data() gives a pointer to non-const persons.
                 return ZSDK_STD_deletePersons(login, result, chosen.front().PersonType, chosen.data(),
                                               static_cast<int32_t>(chosen.size()));
             });
    }
}

QString SortFilterTable::personID() const
{
    return text(m_editedPerson.PersonInfo.PersonId);
}

// Holds only until the next add or edit, which overwrites it with the key set by
// setPersonControlCard().
void SortFilterTable::setPersonID(const QString& value)
{
    m_editedPerson.PersonInfo.PersonId = bytes(value);
    emit personIdChanged();
}

QString SortFilterTable::personIC() const
{
    return QString::number(m_editedPerson.PersonInfo.PersonExtension.PersonParam5);
}

// Anything but a whole decimal number that fits an int is stored as 0: "12" gives 12, while "12a",
// an empty text and "3000000000" give 0.
void SortFilterTable::setPersonIC(const QString& value)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    m_editedPerson.PersonInfo.PersonExtension.PersonParam5 = ok ? number : 0;
    emit personIcChanged();
}

void SortFilterTable::setPersonType(int value)
{
    m_editedPerson.PersonType = static_cast<ZSDK_STD_PersonType>(value);
}

QString SortFilterTable::personName() const
{
    return text(m_editedPerson.PersonInfo.PersonName);
}

void SortFilterTable::setPersonName(const QString& value)
{
    m_editedPerson.PersonInfo.PersonName = bytes(value);
    emit personNameChanged();
}

QString SortFilterTable::personControlCard() const
{
    return text(m_editedPerson.PersonInfo.PersonId);
}

// Sets the record's key and not the inner identifier that the getter reads; an add or edit brings
// the two together.
void SortFilterTable::setPersonControlCard(const QString& value)
{
    m_editedPerson.id = bytes(value);
    emit personControlCardChanged();
}

// The table shows a text for 0, 1 and 2; another value leaves its gender cell empty.
void SortFilterTable::setPersonGender(int value)
{
    m_editedPerson.PersonInfo.Sex = value;
}

QString SortFilterTable::personAvatar() const
{
    return text(m_editedPerson.PersonInfo.PersonPhoto);
}

// The form gives the stored photo unchanged (it stays; no new photo goes out), the file of the
// photo validated last (it goes out instead of the stored one), or anything else: no photo at all.
void SortFilterTable::setPersonAvatar(const QString& value)
{
    std::string& stored = m_editedPerson.PersonInfo.PersonPhoto;
    // An empty value is kept out of this branch and the next, so it ends in the last one and
    // clears both photos.
    if (!value.isEmpty() && bytes(value) == stored) {
        forgetPendingPhoto();
    } else if (!value.isEmpty() && value == m_pendingPhotoSource) {
        // The stored text is emptied so that only the pending photo goes out; personAvatar() is
        // empty from here on.
        stored.clear();
    } else {
        stored.clear();
        forgetPendingPhoto();
    }
    emit personAvatarChanged();
}

QString SortFilterTable::personTime() const
{
    return text(m_editedPerson.PersonInfo.SaveTime);
}

// Goes out with an edit only; an add replaces it with the current date.
void SortFilterTable::setPersonTime(const QString& value)
{
    m_editedPerson.PersonInfo.SaveTime = bytes(value);
    emit personTimeChanged();
}

QString SortFilterTable::personBirthday() const
{
    return text(m_editedPerson.PersonInfo.Birthday);
}

void SortFilterTable::setPersonBirthday(const QString& value)
{
    m_editedPerson.PersonInfo.Birthday = bytes(value);
    emit personBirthdayChanged();
}

// The record has no field for this, so the value is dropped; the table's column 10 is empty for
// the same reason.
void SortFilterTable::setPersonCertType(const QString&)
{
    emit personCertTypeChanged();
}

QString SortFilterTable::personIDNumber() const
{
    return text(m_editedPerson.PersonInfo.IDCard);
}

void SortFilterTable::setPersonIDNumber(const QString& value)
{
    m_editedPerson.PersonInfo.IDCard = bytes(value);
    emit personIDNumberChanged();
}

QString SortFilterTable::personPhoneNumber() const
{
    return text(m_editedPerson.PersonInfo.Phone);
}

void SortFilterTable::setPersonPhoneNumber(const QString& value)
{
    m_editedPerson.PersonInfo.Phone = bytes(value);
    emit personPhoneNumberChanged();
}

QString SortFilterTable::personNation() const
{
    return text(m_editedPerson.PersonInfo.Nation);
}

void SortFilterTable::setPersonNation(const QString& value)
{
    m_editedPerson.PersonInfo.Nation = bytes(value);
    emit personNationChanged();
}

// Lives in an extension field, the one DatabaseUser shows in column 14.
QString SortFilterTable::personCity() const
{
    return text(m_editedPerson.PersonInfo.PersonExtension.PersonData1);
}

void SortFilterTable::setPersonCity(const QString& value)
{
    m_editedPerson.PersonInfo.PersonExtension.PersonData1 = bytes(value);
    emit personCityChanged();
}

QString SortFilterTable::personAddress() const
{
    return text(m_editedPerson.PersonInfo.Address);
}

void SortFilterTable::setPersonAddress(const QString& value)
{
    m_editedPerson.PersonInfo.Address = bytes(value);
    emit personAddressChanged();
}

// Shares its extension field with column 16 of DatabaseUser; a change of field must be made in
// both, and in detailedUserInformation().
QString SortFilterTable::personNote() const
{
    return text(m_editedPerson.PersonInfo.PersonExtension.PersonData4);
}

void SortFilterTable::setPersonNote(const QString& value)
{
    m_editedPerson.PersonInfo.PersonExtension.PersonData4 = bytes(value);
    emit personNoteChanged();
}
