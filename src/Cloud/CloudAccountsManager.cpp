#include "CloudAccountsManager.h"

#include "Config.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "Utils.h"

#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPersistentModelIndex>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>
#include <chrono>
#include <deque>
#include <set>

namespace {

// The texts of the refusals the user can act on; other codes (a network failure among them) show nothing.
const char* refusalTextId(int code)
{
    switch (code) {
    case 61:
        return "NOT ACTIVATED USER(nt)";
    case 62:
        return "USER NOT EXIST(nt)";
    case 63:
        return "BAD CREDENTIAL(nt)";
    case 64:
        return "UNKNOWN ERROR(nt)";
    case 65:
        return "INVALID API KEY(nt)";
    case 66:
        return "DISABLED USER(nt)";
    default:
        return nullptr;
    }
}

// The devices of a folder's content (its sub-folders' placeholders are no devices of the account).
QVector<DeviceTree::Device> devicesOf(const DeviceTree::Item& content)
{
    QVector<DeviceTree::Device> devices;
    for (int row = 0; row < content.childCount(); ++row) {
        if (const auto* device = dynamic_cast<const DeviceTree::Device*>(content.child(row)))
            devices.append(*device);
    }
    return devices;
}

// The layer's calls wait for the cloud service; the cursor says so meanwhile.
class BusyCursor
{
public:
    BusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            m_set = true;
        }
    }
    ~BusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_set = false;
};

} // namespace

CloudAccountsManager::CloudAccountsManager(Config* config, DeviceTree::Manager* trees, QObject* parent)
    : QObject(parent), m_config(config), m_trees(trees)
{
    connect(&m_model, &CloudAccountsModel::accountDeleted, this, &CloudAccountsManager::onAccountDeleted);
    // A deletion notes the list itself before it ends the deleted account's session (onAccountDeleted).
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &CloudAccountsManager::noteListedAccounts);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &CloudAccountsManager::noteListedAccounts);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CloudAccountsManager::noteListedAccounts);
    // A folder's content belongs to the tree it was asked for: another tree shown drops it.
    if (m_trees)
        connect(m_trees, &DeviceTree::Manager::rootChanged, this, [this] { m_folderCalls.newGeneration(); });
    connect(&m_folderCalls, &DeviceTasks::DeviceTaskRunner::showWait, this,
            &CloudAccountsManager::openingFolderChanged);
    connect(&m_folderCalls, &DeviceTasks::DeviceTaskRunner::closeWait, this,
            &CloudAccountsManager::openingFolderChanged);
}

CloudAccountsManager::~CloudAccountsManager()
{
    // A read still queued runs no request; the one under way ends at its next request.
    m_abandoned = true;
}

bool CloudAccountsManager::load(const QJsonArray& accounts)
{
    QVector<CloudAccount> read;
    for (const QJsonValue& element : accounts) {
        const QJsonObject object = element.toObject();
        if (object.isEmpty()) {
            qWarning() << "Invalid item." << object;
            return false;
        }
        CloudAccount account;
        account.email = object.value(QStringLiteral("email")).toString();
        account.password = object.value(QStringLiteral("password")).toString();
        read.append(account);
    }
    if (read.isEmpty())
        return false;
    m_model.setAccounts(read);
    return true;
}

QJsonArray CloudAccountsManager::save() const
{
    QJsonArray array;
    for (const CloudAccount& account : m_model.accounts())
        array.append(QJsonObject{{QStringLiteral("email"), account.email},
                                 {QStringLiteral("password"), account.password}});
    return array;
}

bool CloudAccountsManager::initCloudDeviceTree(int cloudAccountIndex)
{
    m_trees->saveRoot();
    m_accountTreeRoot.deleteChildren();
    const QVector<CloudAccount>& accounts = m_model.accounts();
    if (cloudAccountIndex < 0 || cloudAccountIndex >= accounts.size())
        return false;
    const ZSDK_CloudLoginInfo request = loginRequest(accounts.at(cloudAccountIndex));
    ZSDK_CloudUserInfo user;
    ZSDK_Result result;
    const BusyCursor busy;
    {
        // Waits only while a deletion reads another account's list.
        std::unique_lock session = shownSessionLock();
        if (!signIn(request, &user, &result)) {
            // A refused sign-in leaves the session that was.
            session.unlock();
            qDebug() << "ZSDK_cloud_login() res:" << result.code;
            if (const char* textId = refusalTextId(result.code))
                emit showMessage(qtTrId(textId));
            return false;
        }
        setShownLogin(request);
        m_userInfo = user;
        m_deviceList = ZSDK_CloudUserDeviceList();
        ZSDK_cloud_getUserDeviceList(&m_deviceList, &m_userInfo, nullptr);
    }
    const std::unique_ptr<DeviceTree::Item> container =
        parseZSDkCloudUserDevice(m_deviceList, accounts.at(cloudAccountIndex).email);
    m_model.addListedDevices(cloudAccountIndex, devicesOf(*container));
    DeviceTree::Manager::copyTree(&m_accountTreeRoot, container.get());
    m_trees->importCloudRoot(m_accountTreeRoot);
    if (m_config)
        m_config->setDevicePicker(cloudAccountIndex);
    return true;
}

int CloudAccountsManager::shownAccount() const
{
    if (!m_config || m_trees->getRootType() != DeviceTree::RootType::Cloud)
        return -1;
    const int picker = m_config->devicePicker();
    return picker >= 0 && picker < m_model.rowCount() ? picker : -1;
}

void CloudAccountsManager::initCloudFolder(const QModelIndex& index)
{
    if (m_trees->getRootType() != DeviceTree::RootType::Cloud)
        return;
    const QModelIndex source = m_trees->mapToSource(index);
    DeviceTree::Model* model = m_trees->model();
    const auto* folder =
        dynamic_cast<const DeviceTree::Folder*>(source.isValid() ? model->itemFromIndex(source) : nullptr);
    if (!folder)
        return;
    const QString folderName = folder->getName();
    ZSDK_CloudUserInfo request;
    request.userRole = m_userInfo.userRole;
    request.groupId = std::to_string(folder->groupId());
    const QString account = QString::fromStdString(shownLogin().login);
    // The folder keeps its place in the model while rows around it come and go.
    const QPersistentModelIndex target(source);
    const quint64 cycle = m_workCycle;
    m_folderCalls.run<ZSDK_CloudUserDeviceList>(
        [this, request, cycle] { return fetchShownFolder(request, cycle); },
        [this, target, folderName, account](const ZSDK_CloudUserDeviceList& content) {
            if (!target.isValid())
                return;
            const QModelIndex source = target;
            m_trees->model()->clearChildren(source);
            const std::unique_ptr<DeviceTree::Item> container = parseZSDkCloudUserDevice(content, account);
            m_model.addListedDevices(shownAccount(), devicesOf(*container));
            initFolderContent(*container, source, folderName);
        });
}

ZSDK_CloudUserDeviceList CloudAccountsManager::fetchShownFolder(const ZSDK_CloudUserInfo& folder,
                                                                quint64 cycle)
{
    ZSDK_CloudUserDeviceList content;
    const std::unique_lock session = shownSessionLock();
    if (abandoned(cycle)) // the client closes: its answer would be dropped anyway
        return content;
    // Between a deletion's reads of other accounts, or after a refused sign-in, the session is not
    // the shown account's.
    const ZSDK_CloudLoginInfo shown = shownLogin();
    if (!sessionIsShown(shown) && !shown.login.empty())
        signInShown(shown);
    ZSDK_cloud_getUserDeviceList(&content, &folder, nullptr);
    return content;
}

std::unique_ptr<DeviceTree::Item>
CloudAccountsManager::parseZSDkCloudUserDevice(const ZSDK_CloudUserDeviceList& content,
                                               const QString& account)
{
    auto container = std::make_unique<DeviceTree::Item>();
    for (const CloudGroupRecord& group : content.groups) {
        qDebug() << "group.id" << group.id;
        qDebug() << "group.name" << QString::fromStdString(group.name);
        auto folder = std::make_unique<DeviceTree::Folder>();
        folder->setName(QString::fromStdString(group.name));
        folder->setGroupId(group.id);
        folder->appendChild(std::make_unique<DeviceTree::Device>());
        container->appendChild(std::move(folder));
    }
    for (const CloudDeviceRecord& record : content.devices) {
        auto device = std::make_unique<DeviceTree::Device>();
        device->setName(QString::fromStdString(record.name));
        device->udid = static_cast<DeviceTree::UDID::Enum>(record.udid);
        device->deviceType = static_cast<DeviceTree::DeviceType::Enum>(record.deviceType);
        device->connectionType = DeviceTree::ConnectionType::MAC;
        device->address = Utils::macFromNumber(static_cast<quint64>(record.hwid));
        // A device without cameras keeps the defaults: no cloud identifier, one channel.
        if (!record.cameras.empty()) {
            device->zentravoID = QString::number(record.cameras.front().id);
            device->channelCount = record.cameras.front().channel;
        }
        device->login = QString::fromStdString(record.login);
        device->password = QString::fromStdString(record.password);
        device->cloudAccount = account;
        container->appendChild(std::move(device));
    }
    return container;
}

void CloudAccountsManager::initFolderContent(const DeviceTree::Item& container, QModelIndex index,
                                             const QString& folderName)
{
    qDebug() << "folder" << folderName;
    DeviceTree::Model* model = m_trees->model();
    for (int row = 0; row < container.childCount(); ++row) {
        const DeviceTree::Item* child = container.child(row);
        if (const auto* folder = dynamic_cast<const DeviceTree::Folder*>(child)) {
            qDebug() << "folder.name" << folder->getName();
            qDebug() << "folder.groupId" << folder->groupId();
            QModelIndex parent = index;
            model->appendFolderCopy(parent, *folder);
        } else if (const auto* device = dynamic_cast<const DeviceTree::Device*>(child)) {
            model->insertDevice(*device, index, true, false);
        }
    }
}

ZSDK_CloudLoginInfo CloudAccountsManager::loginRequest(const CloudAccount& account) const
{
    ZSDK_CloudLoginInfo request;
    request.clientKey = m_clientKey.toStdString();
    request.login = account.email.toUtf8().toStdString();
    request.password = account.password.toUtf8().toStdString();
    request.clientVersion = "2.0.0";
    request.rememberMe = false;
    return request;
}

bool CloudAccountsManager::isHeld(const DeviceTree::Device& device) const
{
    return m_model.isListed(device) || m_trees->holdsLocally(device);
}

void CloudAccountsManager::withdraw(const QVector<DeviceTree::Device>& devices)
{
    if (devices.isEmpty())
        return;
    m_trees->withdrawDevices(devices);
    emit devicesWithdrawn(devices);
}

void CloudAccountsManager::withdrawUnheld(const QVector<DeviceTree::Device>& devices)
{
    const QVector<CloudAccount> unread = m_model.accountsWithUnreadLists();
    QVector<DeviceTree::Device> withdrawn;
    QVector<DeviceTree::Device> undecided;
    for (const DeviceTree::Device& device : devices) {
        if (!isHeld(device))
            (unread.isEmpty() ? withdrawn : undecided).append(device);
    }
    withdraw(withdrawn);
    if (undecided.isEmpty() || m_abandoned)
        return;
    // The account itself is gone already; its devices wait for the lists that may hold them.
    AccountLogins asked;
    for (const CloudAccount& account : unread)
        asked.emplace_back(account.email, loginRequest(account));
    const quint64 cycle = m_workCycle;
    m_reads.run<QVector<ListRead>>([this, asked, cycle] { return readWholeLists(asked, cycle); },
                                   [this, undecided, asked](const QVector<ListRead>& answers) {
                                       onListsRead(undecided, asked, answers);
                                   },
                                   DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Ordered));
}

void CloudAccountsManager::onListsRead(const QVector<DeviceTree::Device>& undecided,
                                       const AccountLogins& asked, const QVector<ListRead>& answers)
{
    for (const ListRead& answer : answers) {
        if (answer.read)
            m_model.setWholeList(answer.email, answer.devices);
    }
    const QVector<CloudAccount> unread = m_model.accountsWithUnreadLists();
    // An account added meanwhile is read in turn; an account whose read failed keeps the device.
    const bool unasked = std::any_of(unread.begin(), unread.end(), [&asked](const CloudAccount& account) {
        return std::none_of(asked.begin(), asked.end(),
                            [&account](const auto& entry) { return entry.first == account.email; });
    });
    QVector<DeviceTree::Device> withdrawn;
    QVector<DeviceTree::Device> again;
    for (const DeviceTree::Device& device : undecided) {
        if (isHeld(device))
            continue;
        if (unread.isEmpty())
            withdrawn.append(device);
        else if (unasked)
            again.append(device);
        else
            qDebug() << "A device of a deleted cloud account is kept: a list that may hold it was not read";
    }
    withdraw(withdrawn);
    if (!again.isEmpty())
        withdrawUnheld(again);
}

QVector<CloudAccountsManager::ListRead> CloudAccountsManager::readWholeLists(const AccountLogins& accounts,
                                                                             quint64 cycle)
{
    QVector<ListRead> answers;
    // Each request takes the session on its own: a call of the shown tree waits for the one request
    // under way at most, never for an account's whole walk (an account may have thousands of folders).
    for (const auto& [email, request] : accounts) {
        ListRead answer;
        answer.email = email;
        const WalkEnd end = readWholeList(request, answer.devices, cycle);
        // Deleted meanwhile (or queued before its deletion): nothing of it is the operator's now.
        if (end == WalkEnd::Unlisted)
            continue;
        answer.read = end == WalkEnd::Read;
        answers.append(answer);
    }
    const std::unique_lock session = backgroundSessionLock();
    if (abandoned(cycle))
        return answers;
    const ZSDK_CloudLoginInfo shown = shownLogin();
    if (shown.login.empty()) {
        endSession();
    } else if (!sessionIsShown(shown)) {
        signInShown(shown);
    }
    return answers;
}

CloudAccountsManager::WalkEnd CloudAccountsManager::readWholeList(const ZSDK_CloudLoginInfo& request,
                                                                  QVector<DeviceTree::Device>& devices,
                                                                  quint64 cycle)
{
    ZSDK_CloudUserInfo user;
    bool signedIn = false;
    std::deque<std::string> folders;
    std::set<std::string> seen;
    while (!signedIn || !folders.empty()) {
        std::unique_lock session = backgroundSessionLock();
        if (abandoned(cycle))
            return WalkEnd::Failed;
        // Checked at every turn, under the session's lock: once deleted, never signed in by a later
        // turn (one under way when the deletion came is ended by the deletion's endDeletedSession).
        if (!isListed(request))
            return WalkEnd::Unlisted;
        // The first turn signs in; a later one again when a call of the shown tree took the session.
        if (!signedIn || m_sessionLogin != request.login) {
            if (!signIn(request, &user, nullptr))
                return WalkEnd::Failed;
            if (!signedIn) {
                folders.push_back(user.groupId);
                seen.insert(user.groupId);
                signedIn = true;
            }
            continue;
        }
        ZSDK_CloudUserInfo folder;
        folder.userRole = user.userRole;
        folder.groupId = folders.front();
        ZSDK_CloudUserDeviceList content;
        if (!ZSDK_cloud_getUserDeviceList(&content, &folder, nullptr))
            return WalkEnd::Failed;
        session.unlock();
        folders.pop_front();
        for (const CloudGroupRecord& group : content.groups) {
            // A folder met twice is read once: the walk ends whatever the service answers.
            if (seen.insert(std::to_string(group.id)).second)
                folders.push_back(std::to_string(group.id));
        }
        for (const DeviceTree::Device& device :
             devicesOf(*parseZSDkCloudUserDevice(content, QString::fromStdString(request.login)))) {
            if (!DeviceTree::containsSame(devices, device))
                devices.append(device);
        }
    }
    return WalkEnd::Read;
}

std::unique_lock<std::mutex> CloudAccountsManager::shownSessionLock()
{
    ++m_shownWaiting;
    std::unique_lock session(m_sessionMutex);
    --m_shownWaiting;
    return session;
}

std::unique_lock<std::mutex> CloudAccountsManager::backgroundSessionLock()
{
    std::unique_lock session(m_sessionMutex);
    // The mutex is not fair: a read that let go would take it again before a waiting call of the
    // shown tree. Such a call goes first.
    while (m_shownWaiting.load() > 0 && !m_abandoned)
        m_shownTurn.wait_for(session, std::chrono::milliseconds(10));
    return session;
}

void CloudAccountsManager::abandonWork()
{
    m_abandoned = true;
    m_folderCalls.newGeneration();
    m_reads.newGeneration();
}

void CloudAccountsManager::resumeWork()
{
    // A call abandoned by the close that still runs keeps its cycle: it stays dropped.
    ++m_workCycle;
    {
        // The layer's cleanup ended the session; the shown tree comes with the configuration.
        const std::unique_lock session = shownSessionLock();
        m_sessionLogin.clear();
        setShownLogin(ZSDK_CloudLoginInfo());
    }
    m_abandoned = false;
}

bool CloudAccountsManager::waitForWork(int msecs)
{
    QElapsedTimer waited;
    waited.start();
    if (!m_folderCalls.waitForIdle(msecs))
        return false;
    return m_reads.waitForIdle(std::max(0, msecs - int(waited.elapsed())));
}

void CloudAccountsManager::onAccountDeleted(int index, const CloudAccount& account)
{
    // Once deleted, the account is never signed in again, not even to give the session back to the
    // shown tree after another account's list was read: no later turn of a read finds it listed, nor
    // as the shown one. This thread takes no lock a request of the service holds.
    noteListedAccounts();
    const std::string deleted = loginRequest(account).login;
    {
        const std::lock_guard lock(m_shownMutex);
        if (m_shownLogin.login == deleted)
            m_shownLogin = ZSDK_CloudLoginInfo();
    }
    // Its session ends once the request under way (a sign-in of it among them) let go of it; a sign-in
    // begun after this deletion (the same e-mail added again) and a later cycle of the client are not
    // its to end.
    if (!m_abandoned) {
        const quint64 cycle = m_workCycle;
        const quint64 signInsBefore = m_signInsBegun;
        m_reads.run<bool>(
            [this, deleted, cycle, signInsBefore] {
                endDeletedSession(deleted, cycle, signInsBefore);
                return true;
            },
            [](bool) {}, DeviceTasks::TaskOptions::unwaited(DeviceTasks::Lane::Pool));
    }
    // Its devices are no longer the user's to watch or configure, unless an account still in the
    // list or the local tree has them too.
    withdrawUnheld(account.listedDevices);
    if (!m_config)
        return;
    const int picker = m_config->devicePicker();
    if (picker < 0)
        return;
    // The stored choice is a row number: it follows its account, and the local tree comes back
    // when the shown account itself went away.
    if (index < picker) {
        m_config->setDevicePicker(picker - 1);
    } else if (index == picker) {
        if (m_trees->getRootType() == DeviceTree::RootType::Cloud)
            m_trees->getConfigRoot();
        m_config->setDevicePicker(-1);
    }
}

void CloudAccountsManager::noteListedAccounts()
{
    std::vector<std::pair<std::string, std::string>> listed;
    for (const CloudAccount& account : m_model.accounts()) {
        const ZSDK_CloudLoginInfo request = loginRequest(account);
        listed.emplace_back(request.login, request.password);
    }
    const std::lock_guard lock(m_listedMutex);
    m_listedLogins = std::move(listed);
}

bool CloudAccountsManager::isListed(const ZSDK_CloudLoginInfo& request) const
{
    const std::lock_guard lock(m_listedMutex);
    return std::any_of(m_listedLogins.begin(), m_listedLogins.end(), [&request](const auto& listed) {
        return listed.first == request.login && listed.second == request.password;
    });
}

void CloudAccountsManager::endDeletedSession(const std::string& deleted, quint64 cycle, quint64 signInsBefore)
{
    // Ahead of the reads' turns: the deleted account's session goes as soon as the lock is free.
    const std::unique_lock session = shownSessionLock();
    if (abandoned(cycle))
        return;
    if (m_sessionLogin == deleted && m_sessionSignIn < signInsBefore)
        endSession();
}

bool CloudAccountsManager::signIn(const ZSDK_CloudLoginInfo& request, ZSDK_CloudUserInfo* user,
                                  ZSDK_Result* result)
{
    const quint64 number = m_signInsBegun++;
    if (!ZSDK_cloud_login(&request, user, result))
        return false;
    m_sessionLogin = request.login;
    m_sessionSignIn = number;
    return true;
}

ZSDK_CloudLoginInfo CloudAccountsManager::shownLogin() const
{
    const std::lock_guard lock(m_shownMutex);
    return m_shownLogin;
}

void CloudAccountsManager::setShownLogin(const ZSDK_CloudLoginInfo& login)
{
    const std::lock_guard lock(m_shownMutex);
    m_shownLogin = login;
}

void CloudAccountsManager::signInShown(const ZSDK_CloudLoginInfo& shown)
{
    ZSDK_CloudUserInfo user;
    // Refused: the session would stay another account's, which may be deleted next.
    if (!signIn(shown, &user, nullptr))
        endSession();
}

void CloudAccountsManager::endSession()
{
    ZSDK_cloud_logout(nullptr);
    m_sessionLogin.clear();
}

void CloudAccountsManager::registerQml(QQmlEngine* engine)
{
    if (!engine)
        return;
    engine->rootContext()->setContextProperty(QStringLiteral("cloudAccountsModel"), &m_model);
    engine->rootContext()->setContextProperty(QStringLiteral("cirrodesk"), this);
}
