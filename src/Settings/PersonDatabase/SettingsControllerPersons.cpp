// The person-database share of the settings controller: page loads on threads of their own, and the
// add, edit and delete of the "userDatabase" object with the configured device's login.
#include "SettingsController.h"

#include <utility>

void SettingsController::setUserDatabase(SortFilterTable* userDatabase)
{
    if (m_userDatabase)
        disconnect(m_userDatabase, nullptr, this, nullptr);
    m_userDatabase = userDatabase;
    if (userDatabase)
        connect(userDatabase, &SortFilterTable::showMessage, this, &SettingsController::showMessage);
}

void SettingsController::getUserDatabase(uint pageNumber, int personType, uint usersPerPage)
{
    const quint64 load = ++m_lastPersonLoad;
    auto* thread = new QThread;
    auto* worker = new SortFilterTable;
    worker->moveToThread(thread);
    connect(this, &SettingsController::userDatabaseOperate, worker, &SortFilterTable::doWork);
    connect(worker, &SortFilterTable::showMessage, this, &SettingsController::showMessage);
    // Only the newest load fills the page and closes the wait: an older one that ends later would
    // put back a page the operator has left, and close the wait of the load still running.
    connect(worker, &SortFilterTable::resultReady, this,
            [this, load](const QVector<ZSDK_STD_Person>& persons, int pages, const QString& text) {
                if (load == m_lastPersonLoad)
                    userDatabaseHandleResults(persons, pages, text);
            });
    connect(worker, &SortFilterTable::finished, this, [this, load] {
        if (load == m_lastPersonLoad)
            emit stdDataFilled();
    });
    // Direct: the thread must end even while the GUI thread waits for it (shutdown).
    connect(worker, &SortFilterTable::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(worker, &SortFilterTable::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_personLoads.removeAll(nullptr);
    m_personLoads.append(thread);
    // The wait opens here, in the order of the requests, so that the newest load's end closes it.
    emit showWait(qtTrId("devices.getUserDatabase"));
    thread->start(QThread::InheritPriority);
    emit userDatabaseOperate(m_loginId, pageNumber, static_cast<ZSDK_STD_PersonType>(personType),
                             usersPerPage);
    // Each worker serves the one request made for it.
    disconnect(this, &SettingsController::userDatabaseOperate, worker, &SortFilterTable::doWork);
}

void SettingsController::userDatabaseHandleResults(const QVector<ZSDK_STD_Person>& persons,
                                                   int numberOfPagesUsers, const QString&)
{
    // The table's reset tells the page to read its titles and page count again.
    if (m_userDatabase)
        m_userDatabase->setUserDatabase(persons, numberOfPagesUsers);
    emit closeWait();
}

void SettingsController::addPersonToUserDatabase()
{
    if (m_userDatabase)
        m_userDatabase->addPersonToUserDatabase(m_loginId);
}

void SettingsController::editPersonInUserDatabase()
{
    if (m_userDatabase)
        m_userDatabase->editPersonInUserDatabase(m_loginId);
}

void SettingsController::deletePersonFromUserDatabase()
{
    if (m_userDatabase)
        m_userDatabase->deletePersonsFromUserDatabase(m_loginId);
}

void SettingsController::stopPersonLoads()
{
    // A load is one bounded device exchange: it ends by itself.
    for (const QPointer<QThread>& thread : std::exchange(m_personLoads, {}))
        if (thread) {
            thread->wait();
            delete thread.data();
        }
}
