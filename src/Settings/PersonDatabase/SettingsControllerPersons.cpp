// The person-database share of the settings controller: page loads and the add, edit and delete of
// the "userDatabase" object, in order through the connected device, off the GUI thread.
#include "SettingsController.h"

#include <utility>

void SettingsController::setUserDatabase(SortFilterTable* userDatabase)
{
    if (m_userDatabase) {
        disconnect(m_userDatabase, nullptr, this, nullptr);
        disconnect(&m_connected, nullptr, m_userDatabase, nullptr);
    }
    m_userDatabase = userDatabase;
    if (!userDatabase)
        return;
    connect(userDatabase, &SortFilterTable::showMessage, this, &SettingsController::showMessage);
    // The persons shown belong to the device they were read from: an edit or delete after another
    // device came would act on the new device by the old one's card numbers.
    connect(&m_connected, &ConnectedDevice::changed, userDatabase, [userDatabase] {
        userDatabase->clearUserDatabase();
        userDatabase->clearEditedPerson();
    });
}

void SettingsController::getUserDatabase(uint pageNumber, int personType, uint usersPerPage)
{
    const quint64 load = ++m_lastPersonLoad;
    const auto type = static_cast<ZSDK_STD_PersonType>(personType);
    // Only the newest load fills the page: an older one that ends later would put back a page the
    // operator has left.
    m_connected.call<SortFilterTable::PersonPage>(
        [pageNumber, type, usersPerPage](ZSDK_LoginId login) {
            return SortFilterTable::readPage(login, pageNumber, type, usersPerPage);
        },
        [this, load](const SortFilterTable::PersonPage& page) {
            if (load != m_lastPersonLoad)
                return;
            if (!page.ok)
                emit showMessage(qtTrId("devices.getUserDatabase.error"));
            if (m_userDatabase)
                m_userDatabase->setUserDatabase(page.persons, page.pages);
            emit stdDataFilled();
        },
        {DeviceTasks::Lane::Ordered, true, qtTrId("devices.getUserDatabase")});
}

void SettingsController::addPersonToUserDatabase()
{
    if (m_userDatabase)
        m_userDatabase->addPersonToUserDatabase(m_connected);
}

bool SettingsController::editPersonInUserDatabase()
{
    return m_userDatabase && m_userDatabase->editPersonInUserDatabase(m_connected);
}

void SettingsController::deletePersonFromUserDatabase()
{
    if (m_userDatabase)
        m_userDatabase->deletePersonsFromUserDatabase(m_connected);
}
