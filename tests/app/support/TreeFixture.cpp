/*
 * Turns the compact tree text into the JSON that the manager imports, and prints a model back in
 * the same notation, so tests can compare plain strings. While a fixture lives, a message handler
 * stores the failure lines of the model testers in a list shared by the whole process. The fixture
 * puts a tester on eight models and proxies, and TearDown fails the test if the list has any
 * lines. Loading a tree lets pending saves run and then sets the save count to zero, so a test
 * counts only the saves it causes itself.
 */
#include "TreeFixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <mutex>

namespace treetest {
namespace {

using namespace DeviceTree;

QJsonObject deviceMembers(const QString& spec)
{
    const bool unnamed = spec.startsWith('@');
    return QJsonObject{{"name", unnamed ? QString() : spec},
                       {"udid", 1},
                       {"deviceType", "DVR"},
                       {"connectionType", "IP"},
                       {"address", unnamed ? spec.mid(1) : QString("10.0.0.1")},
                       {"zentravoID", ""},
                       {"mediaPort", 34567},
                       {"login", "admin"},
                       {"password", "pw"},
                       {"channelCount", 1}};
}

// Parses items from `text` at `pos` until ")" or the end.
QJsonArray parseItems(const QString& text, int& pos, const QString& enclosing)
{
    QJsonArray items;
    // Stops at the closing bracket without stepping over it; the caller that opened the bracket
    // does that. The position is shared by reference, so each level goes on where the inner one
    // ended.
    while (pos < text.size() && text[pos] != ')') {
        const int start = pos;
        while (pos < text.size() && text[pos] != ',' && text[pos] != '(' && text[pos] != ')')
            ++pos;
        const QString token = text.mid(start, pos - start).trimmed();
        QJsonArray children;
        const QString kind = token.left(1);
        if (pos < text.size() && text[pos] == '(') {
            ++pos;
            // In "F:A(D:x),D:y" the inner call reads "D:x" and stops at the bracket; the steps
            // below pass the bracket and then the comma, and the loop goes on with "D:y".
            children = parseItems(text, pos, kind);
            ++pos; // ')'
        }
        // Skips the kind letter and the colon: "F:Office" gives "Office".
        const QString name = token.mid(2);
        if (kind == "F") {
            items.append(QJsonObject{{"Folder", QJsonObject{{"name", name}, {"children", children}}}});
        } else if (kind == "V") {
            items.append(
                QJsonObject{{"View", QJsonObject{{"name", name}, {"viewType", 4}, {"children", children}}}});
        } else if (kind == "D") {
            // The children are not passed on here, as the device carries a fixed channelCount of
            // 1; a "C" item becomes an entry only inside a view.
            items.append(QJsonObject{{"Device", deviceMembers(name)}});
        } else if (kind == "C" && enclosing == "V") {
            items.append(QJsonObject{{"ViewChannel", QJsonObject{{"name", name},
                                                                 {"channelID", 0},
                                                                 {"position", 0},
                                                                 {"device", deviceMembers("cam")}}}});
        }
        if (pos < text.size() && text[pos] == ',')
            ++pos;
    }
    return items;
}

// Workers log from their own threads while a test installs or reads the handler: everything here is
// guarded by one std::mutex, which the thread sanitizer sees (it does not see QMutex).
QStringList s_failures;
std::mutex s_failuresMutex;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The earlier handler is copied under the lock but called after its release. If it logged
    // something itself, it would come back here, and a std::mutex must not be locked twice by one
    // thread.
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_failuresMutex);
        if (message.startsWith(QLatin1String("FAIL!")))
            s_failures << message;
        previous = s_previous;
    }
    if (previous && type != QtDebugMsg)
        previous(type, context, message);
}

} // namespace

QJsonArray treeFromText(const QString& text)
{
    int pos = 0;
    return parseItems(text, pos, QString());
}

// Goes down the rows recursively. Brackets appear only around existing children, so an empty
// folder reads "F:name", and an unknown type shows as "?".
QString describe(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const auto type = static_cast<ItemType::Enum>(model.data(index, Model::TypeRole).toInt());
        QString kind = "?";
        if (type == ItemType::Folder)
            kind = "F";
        else if (type == ItemType::View)
            kind = "V";
        else if (type == ItemType::Device)
            kind = "D";
        else if (type == ItemType::DeviceChannel || type == ItemType::ViewChannel)
            kind = "C";
        QString text = kind + ":" + model.data(index, Model::DisplayTextRole).toString();
        if (model.rowCount(index) > 0)
            text += "(" + describe(model, index) + ")";
        parts << text;
    }
    return parts.join(',');
}

TesterFailures::TesterFailures()
{
    // Held across the installation, so a message from another thread waits in collect until
    // s_previous is set and is still passed on.
    std::lock_guard<std::mutex> lock(s_failuresMutex);
    s_failures.clear();
    s_previous = qInstallMessageHandler(&collect);
    m_previous = s_previous;
}

TesterFailures::~TesterFailures()
{
    // Uses the object's own copy, so the handler from before this object is back in place.
    qInstallMessageHandler(m_previous);
}

QStringList TesterFailures::lines() const
{
    std::lock_guard<std::mutex> lock(s_failuresMutex);
    return s_failures;
}

// m_failures is the first member, so the handler is installed before the manager and the testers
// exist, and their first complaints are caught too.
TreeFixture::TreeFixture()
{
    QObject::connect(&m_manager, &Manager::saveRequested, &m_saver, &ConfigSaver::requestSave);
    const QAbstractItemModel* models[] = {m_manager.model(),
                                          m_manager.searchModel(),
                                          m_manager.wizardSearchModel(),
                                          m_manager.filterProxyModel(),
                                          m_manager.folderProxyModel(),
                                          m_manager.viewProxyModel(),
                                          m_manager.searchProxyModel(),
                                          m_manager.wizardSearchProxyModel()};
    for (const QAbstractItemModel* model : models) {
        // Warning mode logs a failure instead of ending the process, which is what lets collect
        // pick it up. The tester takes a non-const pointer, hence the cast.
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            const_cast<QAbstractItemModel*>(model), QAbstractItemModelTester::FailureReportingMode::Warning));
    }
}

TreeFixture::~TreeFixture() = default;

void TreeFixture::TearDown()
{
    EXPECT_TRUE(m_failures.lines().isEmpty()) << m_failures.lines().join('\n').toStdString();
}

void TreeFixture::load(const QString& text)
{
    ASSERT_TRUE(m_manager.importConfigRoot(treeFromText(text)));
    // The import may have asked for a save. It has to run before the count is cleared, or it would
    // be counted as the test's own.
    turnEventLoop();
    m_saves = 0;
}

void TreeFixture::turnEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Delivers what was posted while the first call was at work.
    QCoreApplication::sendPostedEvents();
}

} // namespace treetest
