#pragma once

#include "DatabaseUser.h"

#include <QSortFilterProxyModel>
#include <QUrl>
#include <functional>
#include <zsdk/person.h>
#include <zsdk/types.h>

// Carried by the queued signals of the page loads.
Q_DECLARE_METATYPE(ZSDK_STD_PersonType)
Q_DECLARE_METATYPE(QVector<ZSDK_STD_Person>)

class ConnectedDevice;

// The person database as the page sees it: a sorting proxy over one page of persons (DatabaseUser),
// the person being added or edited (the edit record, published as properties), the photo chosen
// for it, the row selection, and the device operations: a page load, add, edit and delete (the
// last three run through the connected device, off the GUI thread).
class SortFilterTable : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* processModel READ processModel CONSTANT)
    Q_PROPERTY(int numberOfPagesUsers READ numberOfPagesUsers WRITE setNumberOfPagesUsers)
    // Why the last photo file was refused: a text id, empty after an accepted one.
    Q_PROPERTY(QString photoRefusal READ photoRefusal NOTIFY photoRefusalChanged)
    Q_PROPERTY(QString personID READ personID WRITE setPersonID NOTIFY personIdChanged)
    Q_PROPERTY(QString personIC READ personIC WRITE setPersonIC NOTIFY personIcChanged)
    Q_PROPERTY(int personType READ personType WRITE setPersonType NOTIFY personTypeChanged)
    Q_PROPERTY(QString personName READ personName WRITE setPersonName NOTIFY personNameChanged)
    Q_PROPERTY(QString personControlCard READ personControlCard WRITE setPersonControlCard NOTIFY
                   personControlCardChanged)
    Q_PROPERTY(int personGender READ personGender WRITE setPersonGender NOTIFY personGenderChanged)
    Q_PROPERTY(QString personAvatar READ personAvatar WRITE setPersonAvatar NOTIFY personAvatarChanged)
    Q_PROPERTY(QString personTime READ personTime WRITE setPersonTime NOTIFY personTimeChanged)
    Q_PROPERTY(
        QString personBirthday READ personBirthday WRITE setPersonBirthday NOTIFY personBirthdayChanged)
    Q_PROPERTY(
        QString personCertType READ personCertType WRITE setPersonCertType NOTIFY personCertTypeChanged)
    Q_PROPERTY(
        QString personIDNumber READ personIDNumber WRITE setPersonIDNumber NOTIFY personIDNumberChanged)
    Q_PROPERTY(QString personPhoneNumber READ personPhoneNumber WRITE setPersonPhoneNumber NOTIFY
                   personPhoneNumberChanged)
    Q_PROPERTY(QString personNation READ personNation WRITE setPersonNation NOTIFY personNationChanged)
    Q_PROPERTY(QString personCity READ personCity WRITE setPersonCity NOTIFY personCityChanged)
    Q_PROPERTY(QString personAddress READ personAddress WRITE setPersonAddress NOTIFY personAddressChanged)
    Q_PROPERTY(QString personNote READ personNote WRITE setPersonNote NOTIFY personNoteChanged)

public:
    explicit SortFilterTable(QObject* parent = nullptr);
    ~SortFilterTable() override;

    static void registerQml();

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Q_INVOKABLE void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    Q_INVOKABLE int columnWidth(int column) { return columnWidth(column, nullptr); }
    int columnWidth(int column, const QFont* font);
    Q_INVOKABLE void clearUserDatabase();
    // Loads the person shown in proxy row `row` into the edit record.
    Q_INVOKABLE void detailedUserInformation(int row);
    // Toggles proxy row `row` (with the edit panel open: every other row is unselected first) and
    // tells the selection: multipleSelected, singleSelected or notSelected.
    Q_INVOKABLE void selectItem(int row, bool isEditPanelOpen = false);
    // Checks and encodes a photo file for the edit record; false (photoRefusal says why) when refused.
    Q_INVOKABLE bool validateImage(const QString& imagePath);
    // A chosen file's URL as a local path ("file:///home/a.jpg" gives "/home/a.jpg").
    Q_INVOKABLE static QString localFile(const QUrl& url);
    // Every add starts from here: an empty edit record and no pending photo.
    Q_INVOKABLE void clearEditedPerson();

    // One page of persons with photos and the number of pages, as the device answered; blocks.
    struct PersonPage
    {
        QVector<ZSDK_STD_Person> persons;
        int pages = 0;
        bool ok = true;
    };
    static PersonPage readPage(ZSDK_LoginId login, uint pageNumber, ZSDK_STD_PersonType personType,
                               uint usersPerPage);

    void addPersonToUserDatabase(ConnectedDevice& device);
    // Needs exactly one selected person and the form's key to be that person's (a changed card
    // number is refused with a message). True when the edit was sent.
    bool editPersonInUserDatabase(ConnectedDevice& device);
    void deletePersonsFromUserDatabase(ConnectedDevice& device);
    void setUserDatabase(const QVector<ZSDK_STD_Person>& persons, int numberOfPagesUsers);

    DatabaseUser* model() { return &m_model; }
    QObject* processModel() { return &m_model; }
    int numberOfPagesUsers() const { return m_numberOfPagesUsers; }
    void setNumberOfPagesUsers(int pages);
    const ZSDK_STD_Person& editedPerson() const { return m_editedPerson; }
    const std::string& pendingPhoto() const { return m_pendingPhoto; }
    QString photoRefusal() const { return m_photoRefusal; }

    QString personID() const;
    void setPersonID(const QString& value);
    QString personIC() const;
    void setPersonIC(const QString& value);
    int personType() const { return m_editedPerson.PersonType; }
    void setPersonType(int value);
    QString personName() const;
    void setPersonName(const QString& value);
    QString personControlCard() const;
    void setPersonControlCard(const QString& value);
    int personGender() const { return m_editedPerson.PersonInfo.Sex; }
    void setPersonGender(int value);
    QString personAvatar() const;
    void setPersonAvatar(const QString& value);
    QString personTime() const;
    void setPersonTime(const QString& value);
    QString personBirthday() const;
    void setPersonBirthday(const QString& value);
    QString personCertType() const { return QString(); }
    void setPersonCertType(const QString& value);
    QString personIDNumber() const;
    void setPersonIDNumber(const QString& value);
    QString personPhoneNumber() const;
    void setPersonPhoneNumber(const QString& value);
    QString personNation() const;
    void setPersonNation(const QString& value);
    QString personCity() const;
    void setPersonCity(const QString& value);
    QString personAddress() const;
    void setPersonAddress(const QString& value);
    QString personNote() const;
    void setPersonNote(const QString& value);

signals:
    void showMessage(const QString& text);
    void multipleSelected();
    void singleSelected(int rowIndex);
    void notSelected();
    void photoRefusalChanged();
    void personIdChanged();
    void personIcChanged();
    void personTypeChanged();
    void personNameChanged();
    void personControlCardChanged();
    void personGenderChanged();
    void personAvatarChanged();
    void personTimeChanged();
    void personBirthdayChanged();
    void personCertTypeChanged();
    void personIDNumberChanged();
    void personPhoneNumberChanged();
    void personNationChanged();
    void personCityChanged();
    void personAddressChanged();
    void personNoteChanged();

private:
    // The source row of a proxy row; -1 outside the rows.
    int sourceRow(int row) const;
    void forgetPendingPhoto();
    // The page's one selected person; null when none or several are selected.
    const ZSDK_STD_Person* singleSelectedPerson() const;
    // Logs a refused request and shows its message; true when the device carried it out.
    bool report(const ZSDK_Result& result, const ZSDK_STD_Reply& reply, const char* messageId);
    // Runs a person change through the device; a refusal shows the message of errorId.
    using PersonCall = std::function<ZSDK_STD_Reply(ZSDK_LoginId, ZSDK_Result*)>;
    void send(ConnectedDevice& device, const char* errorId, PersonCall call);

    DatabaseUser m_model;
    int m_numberOfPagesUsers = 0;
    ZSDK_STD_Person m_editedPerson;
    std::string m_pendingPhoto;
    // The file the pending photo was made from: only a form naming that file sends it.
    QString m_pendingPhotoSource;
    QString m_photoRefusal;
    QVector<int> m_columns;
};
