#include "CloudAccountsManager.h"

#include "Config.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/Model.h"
#include "Utils.h"

#include <QDebug>
#include <QJsonObject>
#include <QPersistentModelIndex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace {

// The texts of the refusals the user can act on; other codes (a network failure among them) say
// that the account could not be opened.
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

// What the user is told of an account that was not signed in (`signInCode`: the sign-in's, 0 when it
// was not refused): a refusal they can act on has a text of its own; anything else says that the
// account could not be opened.
QString accountNotOpened(const QString& email, int signInCode)
{
    const char* refusal = refusalTextId(signInCode);
    return refusal ? qtTrId(refusal) : qtTrId("The cloud account %1 could not be opened (nt)").arg(email);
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

// The cloud calls' own threads: the process's common pool may be busy with other work. It outlives
// every manager, so that a call may end after its manager went.
Q_GLOBAL_STATIC(QThreadPool, cloudPool)

} // namespace

using AccountLogins = std::vector<std::pair<QString, ZSDK_CloudLoginInfo>>;

// What one read of an account's whole list found.
struct CloudAccountsManager::ListRead
{
    QString email;
    bool read = false;
    QVector<DeviceTree::Device> devices;
};

// How an account's sign-in and its top folder went.
struct CloudAccountsManager::ShowAnswer
{
    enum class Outcome
    {
        Shown,
        SignInFailed,
        FolderFailed,
        Dropped, // another tree was asked for, the account left the list, or the client closes
    };
    Outcome outcome = Outcome::Dropped;
    int code = 0; // the sign-in's
    ZSDK_CloudUserInfo user;
    ZSDK_CloudUserDeviceList top;
};

struct CloudAccountsManager::FolderAnswer
{
    enum class Outcome
    {
        Read,
        Failed,
        SignInFailed, // the account's sign-in, with the password it has now, was not accepted
        Dropped,      // another tree was asked for or is shown, or the client closes
    };
    Outcome outcome = Outcome::Dropped;
    int code = 0; // the sign-in's
    ZSDK_CloudUserDeviceList content;
};

// The layer keeps one cloud session, the last sign-in's. Everything here is shared by the manager
// (on the GUI thread, which never takes the session's lock) and its calls on the pool, which hold
// this object: it outlives the manager while one of them runs.
//
// A call of the shown tree (a sign-in and its top folder, a folder fetch, the end of a deleted
// account's session) holds the session's lock for its request; a read of another account's list holds
// it for one request at a time, and signs its account in again when the shown tree took the session
// meanwhile. The reads sign the shown account in again when done, and a call of the shown tree between
// two requests of a read signs it in itself, so that its folders still open.
class CloudAccountsManager::Session
{
public:
    // Advanced on the GUI thread whenever another tree is asked for or shown: the calls asked for
    // before make no request any more, and their answers are dropped.
    std::atomic<quint64> generation{0};
    std::atomic<bool> abandoned{false};
    std::atomic<quint64> workCycle{0};    // one per resumeWork: work of an earlier cycle stays dropped
    std::atomic<quint64> signInsBegun{0}; // sign-ins begun, each numbered

    // Whether work started in that cycle of the client was abandoned since (any thread).
    bool abandonedSince(quint64 cycle) const { return abandoned || cycle != workCycle; }

    // The list's sign-ins (e-mail address and password of every account), set on the GUI thread: a
    // call for an account deleted (or given another sign-in) since is dropped. The calls check it
    // under the session's lock before each sign-in; a deletion changes it without that lock: a
    // sign-in already under way then may finish, and the deletion's end of the session comes after it.
    void setListed(std::vector<std::pair<std::string, std::string>> listed)
    {
        const std::lock_guard lock(m_listedMutex);
        m_listed = std::move(listed);
    }
    bool isListed(const ZSDK_CloudLoginInfo& request) const
    {
        const std::lock_guard lock(m_listedMutex);
        return std::any_of(m_listed.begin(), m_listed.end(), [&request](const auto& listed) {
            return listed.first == request.login && listed.second == request.password;
        });
    }

    // After an edit of the shown account (GUI thread): the list and the shown account change at
    // once, so that no call finds the one edited and the other not.
    void setListedAndShown(std::vector<std::pair<std::string, std::string>> listed,
                           const ZSDK_CloudLoginInfo& shown)
    {
        const std::scoped_lock lock(m_listedMutex, m_shownMutex);
        m_listed = std::move(listed);
        m_shownLogin = shown;
    }

    // The shown tree's account (any thread); no login: none.
    ZSDK_CloudLoginInfo shownLogin() const
    {
        const std::lock_guard lock(m_shownMutex);
        return m_shownLogin;
    }
    // On the GUI thread, where an account's tree is put in place: a sign-in that answered but whose
    // tree was never shown (overtaken meanwhile) does not make its account the shown one.
    void setShown(const ZSDK_CloudLoginInfo& shown)
    {
        const std::lock_guard lock(m_shownMutex);
        m_shownLogin = shown;
    }
    // On the GUI thread: a deleted account is the shown one no more.
    void forgetShown(const std::string& deleted)
    {
        const std::lock_guard lock(m_shownMutex);
        if (m_shownLogin.login == deleted)
            m_shownLogin = ZSDK_CloudLoginInfo();
    }
    void resume()
    {
        // The layer's cleanup ended the session: a session noted in an earlier cycle is none.
        ++workCycle;
        {
            const std::lock_guard lock(m_shownMutex);
            m_shownLogin = ZSDK_CloudLoginInfo();
        }
        abandoned = false;
    }

    // Signs the account in and reads its top folder, unless another tree was asked for since.
    ShowAnswer show(const ZSDK_CloudLoginInfo& request, quint64 asked, quint64 cycle)
    {
        ShowAnswer answer;
        const std::unique_lock session = shownSessionLock();
        if (abandonedSince(cycle) || asked != generation || !isListed(request))
            return answer;
        ZSDK_Result result;
        if (!signIn(request, &answer.user, &result, cycle)) {
            // A refused sign-in leaves the session that was.
            answer.outcome = ShowAnswer::Outcome::SignInFailed;
            answer.code = result.code;
            return answer;
        }
        // Overtaken during its sign-in: its top folder would be dropped, and the next ask waits for it.
        if (abandonedSince(cycle) || asked != generation)
            return answer;
        if (!ZSDK_cloud_getUserDeviceList(&answer.top, &answer.user, nullptr)) {
            // The tree shown stays, and so does its account: its next call signs it in again.
            answer.outcome = ShowAnswer::Outcome::FolderFailed;
            return answer;
        }
        answer.outcome = ShowAnswer::Outcome::Shown;
        return answer;
    }

    // The content of a folder of the displayed tree, the account `displayed`'s (its e-mail address).
    // Dropped only when another tree was asked for or shown since, or the client closes; otherwise
    // read, failed, or its account's sign-in failed.
    FolderAnswer fetchFolder(const ZSDK_CloudUserInfo& folder, const std::string& displayed, quint64 asked,
                             quint64 cycle)
    {
        FolderAnswer answer;
        const std::unique_lock session = shownSessionLock();
        // Another tree asked for since: its answer would be dropped anyway.
        if (abandonedSince(cycle) || asked != generation)
            return answer;
        answer.outcome = FolderAnswer::Outcome::Failed;
        // The account as it is listed now: a password edited since the folder was asked for is the
        // one that signs in. Deleted (or given another address) since: never signed in again.
        const ZSDK_CloudLoginInfo shown = listedShown(displayed);
        if (shown.login.empty())
            return answer;
        // Between a deletion's reads of other accounts, after a refused sign-in, after a sign-in
        // whose tree was overtaken, or after its password was edited, the session is not the
        // displayed account's as it is now.
        if (!sessionIsShown(shown, cycle)) {
            ZSDK_CloudUserInfo user;
            ZSDK_Result result;
            if (!signIn(shown, &user, &result, cycle)) {
                // Not left to another account, nor to a password the account no longer has.
                endSession();
                answer.outcome = FolderAnswer::Outcome::SignInFailed;
                answer.code = result.code;
                return answer;
            }
        }
        answer.outcome = ZSDK_cloud_getUserDeviceList(&answer.content, &folder, nullptr)
                             ? FolderAnswer::Outcome::Read
                             : FolderAnswer::Outcome::Failed;
        return answer;
    }

    // Every account's whole list, each from its top folder down; one walk at a time.
    QVector<ListRead> readWholeLists(const AccountLogins& accounts, quint64 cycle)
    {
        const std::lock_guard walk(m_walkMutex);
        QVector<ListRead> answers;
        // Each request takes the session on its own: a call of the shown tree waits for the one
        // request under way at most, never for an account's whole walk (an account may have
        // thousands of folders).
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
        if (abandonedSince(cycle))
            return answers;
        const ZSDK_CloudLoginInfo shown = shownLogin();
        if (shown.login.empty()) {
            endSession();
        } else if (!sessionIsShown(shown, cycle)) {
            signInShown(shown, cycle);
        }
        return answers;
    }

    // After a deletion: ends the session if it is still the deleted account's (a sign-in of it under
    // way at the deletion may have finished since), signed in before the deletion (`signInsBefore`:
    // sign-ins begun by then), in the client's cycle of the deletion.
    void endDeletedSession(const std::string& deleted, quint64 cycle, quint64 signInsBefore)
    {
        // Ahead of the reads' turns: the deleted account's session goes as soon as the lock is free.
        const std::unique_lock session = shownSessionLock();
        if (abandonedSince(cycle))
            return;
        if (m_sessionCycle == cycle && m_sessionLogin == deleted && m_sessionSignIn < signInsBefore)
            endSession();
    }

private:
    // How one account's walk through its folders ended.
    enum class WalkEnd
    {
        Read,     // every folder was read
        Failed,   // a request failed (or the reads were abandoned)
        Unlisted, // the account left the list (or changed its sign-in) before the walk ended
    };

    // One account's walk, from its top folder down; the session is taken for one request at a time.
    WalkEnd readWholeList(const ZSDK_CloudLoginInfo& request, QVector<DeviceTree::Device>& devices,
                          quint64 cycle)
    {
        ZSDK_CloudUserInfo user;
        bool signedIn = false;
        std::deque<std::string> folders;
        std::set<std::string> seen;
        while (!signedIn || !folders.empty()) {
            std::unique_lock session = backgroundSessionLock();
            if (abandonedSince(cycle))
                return WalkEnd::Failed;
            // Checked at every turn, under the session's lock: once deleted, never signed in by a
            // later turn (one under way when the deletion came is ended by the deletion's
            // endDeletedSession).
            if (!isListed(request))
                return WalkEnd::Unlisted;
            // The first turn signs in; a later one again when a call of the shown tree took the session.
            if (!signedIn || m_sessionLogin != request.login) {
                if (!signIn(request, &user, nullptr, cycle))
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

    // The shown account, if it has that e-mail address and is listed with its password; else none.
    ZSDK_CloudLoginInfo listedShown(const std::string& email) const
    {
        const std::scoped_lock lock(m_listedMutex, m_shownMutex);
        const bool listed = std::any_of(m_listed.begin(), m_listed.end(), [this](const auto& entry) {
            return entry.first == m_shownLogin.login && entry.second == m_shownLogin.password;
        });
        return !email.empty() && m_shownLogin.login == email && listed ? m_shownLogin : ZSDK_CloudLoginInfo();
    }
    // Whether the layer's session is that shown account's, signed in with the password it has now
    // (after an edit, the session of the former one is not). Under the session's lock.
    bool sessionIsShown(const ZSDK_CloudLoginInfo& shown, quint64 cycle) const
    {
        return !shown.login.empty() && m_sessionCycle == cycle && m_sessionLogin == shown.login &&
               m_sessionPassword == shown.password;
    }
    // A sign-in of the session (under its lock): on success the session is the request's.
    bool signIn(const ZSDK_CloudLoginInfo& request, ZSDK_CloudUserInfo* user, ZSDK_Result* result,
                quint64 cycle)
    {
        const quint64 number = signInsBegun++;
        if (!ZSDK_cloud_login(&request, user, result))
            return false;
        m_sessionLogin = request.login;
        m_sessionPassword = request.password;
        m_sessionSignIn = number;
        m_sessionCycle = cycle;
        return true;
    }
    // Signs the shown account in again after another account's; when refused, ends the session
    // rather than leave it to another account. Under the session's lock.
    void signInShown(const ZSDK_CloudLoginInfo& shown, quint64 cycle)
    {
        ZSDK_CloudUserInfo user;
        // Refused: the session would stay another account's, which may be deleted next.
        if (!signIn(shown, &user, nullptr, cycle))
            endSession();
    }
    // Leaves the layer's session to no account. Under the session's lock.
    void endSession()
    {
        ZSDK_cloud_logout(nullptr);
        m_sessionLogin.clear();
    }

    // Takes the lock for a call of the shown tree, ahead of the reads of other accounts.
    std::unique_lock<std::mutex> shownSessionLock()
    {
        ++m_shownWaiting;
        std::unique_lock session(m_sessionMutex);
        --m_shownWaiting;
        return session;
    }
    // Takes the lock for one read of another account, or its final sign-in of the shown one, once
    // no call of the shown tree waits for it.
    std::unique_lock<std::mutex> backgroundSessionLock()
    {
        std::unique_lock session(m_sessionMutex);
        // The mutex is not fair: a read that let go would take it again before a waiting call of
        // the shown tree. Such a call goes first.
        while (m_shownWaiting.load() > 0 && !abandoned)
            m_shownTurn.wait_for(session, std::chrono::milliseconds(10));
        return session;
    }

    std::mutex m_sessionMutex;
    std::atomic<int> m_shownWaiting{0};
    std::condition_variable m_shownTurn;
    std::mutex m_walkMutex; // one walk through accounts' lists at a time
    mutable std::mutex m_listedMutex;
    std::vector<std::pair<std::string, std::string>> m_listed; // under m_listedMutex
    mutable std::mutex m_shownMutex;
    ZSDK_CloudLoginInfo m_shownLogin; // under m_shownMutex
    // Under m_sessionMutex: the e-mail address of the account the layer's session is (its last
    // sign-in that answered, in that cycle of the client); empty: none. A refused sign-in leaves the
    // session that was.
    std::string m_sessionLogin;
    std::string m_sessionPassword; // the password of the sign-in the session is
    quint64 m_sessionSignIn = 0;   // the number of the sign-in the session is
    quint64 m_sessionCycle = 0;
};

CloudAccountsManager::CloudAccountsManager(Config* config, DeviceTree::Manager* trees, QObject* parent)
    : QObject(parent), m_config(config), m_trees(trees), m_session(std::make_shared<Session>())
{
    connect(&m_model, &CloudAccountsModel::accountDeleted, this, &CloudAccountsManager::onAccountDeleted);
    connect(&m_model, &CloudAccountsModel::accountEdited, this, &CloudAccountsManager::onAccountEdited);
    // A deletion notes the list itself before it ends the deleted account's session (onAccountDeleted).
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &CloudAccountsManager::noteListedAccounts);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &CloudAccountsManager::noteListedAccounts);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CloudAccountsManager::noteListedAccounts);
    // A list read anew has none of the rows asked for before.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { m_askedRow = -1; });
    // A folder's content belongs to the tree it was asked for: another tree shown drops it.
    if (m_trees)
        connect(m_trees, &DeviceTree::Manager::rootChanged, this, [this] { ++m_session->generation; });
}

CloudAccountsManager::~CloudAccountsManager()
{
    // A call still queued makes no request; one under way ends by itself, its answer unseen.
    m_session->abandoned = true;
}

bool CloudAccountsManager::initCloudDeviceTree(int cloudAccountIndex)
{
    const QVector<CloudAccount>& accounts = m_model.accounts();
    if (cloudAccountIndex < 0 || cloudAccountIndex >= accounts.size())
        return false;
    const ZSDK_CloudLoginInfo request = loginRequest(accounts.at(cloudAccountIndex));
    // The calls of the tree shown now, and any account asked for before, give way.
    const quint64 asked = ++m_session->generation;
    const quint64 cycle = m_session->workCycle;
    m_askedRow = cloudAccountIndex;
    if (m_openingAccounts++ == 0)
        emit openingAccountChanged();
    const std::shared_ptr<Session> session = m_session;
    m_calls.run<ShowAnswer>(
        *cloudPool(), [session, request, asked, cycle] { return session->show(request, asked, cycle); },
        [this, request, asked](const ShowAnswer& answer) { onAccountAnswered(request, asked, answer); });
    return true;
}

void CloudAccountsManager::onAccountAnswered(const ZSDK_CloudLoginInfo& request, quint64 asked,
                                             const ShowAnswer& answer)
{
    if (--m_openingAccounts == 0)
        emit openingAccountChanged();
    if (asked != m_session->generation || answer.outcome == ShowAnswer::Outcome::Dropped)
        return;
    // The answer lands on the row asked for only: none when that row was deleted meanwhile (an
    // account added again with the same sign-in is another ask's), nor when it was given another
    // sign-in.
    const int row = m_askedRow;
    m_askedRow = -1;
    if (row < 0 || row >= m_model.rowCount())
        return;
    const ZSDK_CloudLoginInfo listed = loginRequest(m_model.accounts().at(row));
    if (listed.login != request.login || listed.password != request.password)
        return;
    const QString email = QString::fromStdString(request.login);
    if (answer.outcome != ShowAnswer::Outcome::Shown) {
        qDebug() << "The cloud account was not opened; sign-in code:" << answer.code;
        emit showMessage(
            accountNotOpened(email, answer.outcome == ShowAnswer::Outcome::SignInFailed ? answer.code : 0));
        return;
    }
    m_trees->saveRoot();
    m_accountTreeRoot.deleteChildren();
    m_userInfo = answer.user;
    const std::unique_ptr<DeviceTree::Item> container = parseZSDkCloudUserDevice(answer.top, email);
    m_model.addListedDevices(row, devicesOf(*container));
    DeviceTree::Manager::copyTree(&m_accountTreeRoot, container.get());
    // From now on, folder fetches and the reads' give-back of the session are this account's.
    m_displayed = request;
    m_session->setShown(request);
    m_trees->importCloudRoot(m_accountTreeRoot);
    if (m_config)
        m_config->setDevicePicker(row);
    emit accountShown(row);
}

int CloudAccountsManager::accountOnItsWay() const
{
    return m_openingAccounts > 0 ? m_askedRow : -1;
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
    const ZSDK_CloudLoginInfo displayed = m_displayed;
    const std::string account = displayed.login;
    // The folder keeps its place in the model while rows around it come and go.
    const QPersistentModelIndex target(source);
    const quint64 asked = m_session->generation;
    const quint64 cycle = m_session->workCycle;
    if (m_openingFolders++ == 0)
        emit openingFolderChanged();
    const std::shared_ptr<Session> session = m_session;
    m_calls.run<FolderAnswer>(
        *cloudPool(),
        [session, request, account, asked, cycle] {
            return session->fetchFolder(request, account, asked, cycle);
        },
        [this, target, folderName, displayed, asked](const FolderAnswer& answer) {
            if (--m_openingFolders == 0)
                emit openingFolderChanged();
            if (asked != m_session->generation || !target.isValid() ||
                answer.outcome == FolderAnswer::Outcome::Dropped)
                return;
            if (answer.outcome == FolderAnswer::Outcome::SignInFailed) {
                // The account is at fault, not the folder, which keeps its placeholder.
                emit showMessage(accountNotOpened(QString::fromStdString(displayed.login), answer.code));
                return;
            }
            if (answer.outcome == FolderAnswer::Outcome::Failed) {
                // The folder keeps its placeholder: opening it again fetches it again.
                emit showMessage(qtTrId("The folder %1 could not be opened (nt)").arg(folderName));
                return;
            }
            const QModelIndex source = target;
            m_trees->model()->clearChildren(source);
            const std::unique_ptr<DeviceTree::Item> container =
                parseZSDkCloudUserDevice(answer.content, QString::fromStdString(displayed.login));
            m_model.addListedDevices(shownAccount(), devicesOf(*container));
            initFolderContent(*container, source, folderName);
        });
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
    if (undecided.isEmpty() || m_session->abandoned)
        return;
    // The account itself is gone already; its devices wait for the lists that may hold them.
    AccountLogins asked;
    for (const CloudAccount& account : unread)
        asked.emplace_back(account.email, loginRequest(account));
    const quint64 cycle = m_session->workCycle;
    const std::shared_ptr<Session> session = m_session;
    m_calls.run<QVector<ListRead>>(
        *cloudPool(), [session, asked, cycle] { return session->readWholeLists(asked, cycle); },
        [this, undecided, asked, cycle](const QVector<ListRead>& answers) {
            // The client's close drops them.
            if (!m_session->abandonedSince(cycle))
                onListsRead(undecided, asked, answers);
        });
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

void CloudAccountsManager::abandonWork()
{
    m_session->abandoned = true;
    ++m_session->generation;
}

void CloudAccountsManager::resumeWork()
{
    // A call abandoned by the close that still runs keeps its cycle: it stays dropped.
    m_session->resume();
    m_displayed = ZSDK_CloudLoginInfo();
}

bool CloudAccountsManager::waitForWork(int msecs)
{
    return m_calls.waitForIdle(msecs);
}

void CloudAccountsManager::onAccountDeleted(int index, const CloudAccount& account)
{
    // Once deleted, the account is never signed in again, not even to give the session back to the
    // shown tree after another account's list was read: no later turn of a read finds it listed, nor
    // as the shown one. This thread takes no lock a request of the service holds.
    noteListedAccounts();
    const std::string deleted = loginRequest(account).login;
    m_session->forgetShown(deleted);
    // The row asked for follows its account; once deleted, its answer lands nowhere.
    if (index == m_askedRow)
        m_askedRow = -1;
    else if (index < m_askedRow)
        --m_askedRow;
    // Its session ends once the request under way (a sign-in of it among them) let go of it; a sign-in
    // begun after this deletion (the same e-mail added again) and a later cycle of the client are not
    // its to end.
    if (!m_session->abandoned) {
        const quint64 cycle = m_session->workCycle;
        const quint64 signInsBefore = m_session->signInsBegun;
        const std::shared_ptr<Session> session = m_session;
        m_calls.run<bool>(
            *QThreadPool::globalInstance(),
            [session, deleted, cycle, signInsBefore] {
                session->endDeletedSession(deleted, cycle, signInsBefore);
                return true;
            },
            [](bool) {});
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

void CloudAccountsManager::onAccountEdited(int index, const CloudAccount& before)
{
    const ZSDK_CloudLoginInfo former = loginRequest(before);
    const ZSDK_CloudLoginInfo edited = loginRequest(m_model.accounts().at(index));
    // Only the shown account's new password concerns the shown tree; its next folder signs it in with
    // it. Another address is another account, whose tree is not the one shown.
    if (index != shownAccount() || former.login != m_displayed.login ||
        former.password != m_displayed.password || edited.login != former.login)
        return; // the list's copy follows with dataChanged
    m_displayed = edited;
    m_session->setListedAndShown(listedLogins(), edited);
}

std::vector<std::pair<std::string, std::string>> CloudAccountsManager::listedLogins() const
{
    std::vector<std::pair<std::string, std::string>> listed;
    for (const CloudAccount& account : m_model.accounts()) {
        const ZSDK_CloudLoginInfo request = loginRequest(account);
        listed.emplace_back(request.login, request.password);
    }
    return listed;
}

void CloudAccountsManager::noteListedAccounts()
{
    m_session->setListed(listedLogins());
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

int CloudAccountsManager::shownAccount() const
{
    if (!m_config || m_trees->getRootType() != DeviceTree::RootType::Cloud)
        return -1;
    const int picker = m_config->devicePicker();
    return picker >= 0 && picker < m_model.rowCount() ? picker : -1;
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

void CloudAccountsManager::registerQml(QQmlEngine* engine)
{
    if (!engine)
        return;
    engine->rootContext()->setContextProperty(QStringLiteral("cloudAccountsModel"), &m_model);
    engine->rootContext()->setContextProperty(QStringLiteral("cirrodesk"), this);
}
