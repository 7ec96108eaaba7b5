// The wizard's device rows, their proxy and the QR list: model invariants, selection, busy
// bookkeeping, filter and sort, QR texts. Addresses here are only parsed and compared.
#include "ProxySmartWizardDeviceModel.h"
#include "SmartWizardDeviceModel.h"
#include "SwShowDeviceQrCode.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the global
// namespace beside QString. Inside the unnamed namespace below it would not be found, and a failed
// comparison would print something far less readable than the text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Model = SmartWizardDeviceModel;

// Every message logged while it lives; model testers report their failures as "FAIL!" lines.
class LogCapture
{
public:
    // The store is shared by all captures, so lines left from an earlier one are dropped before
    // the handler goes in. The lock is held across both steps: a message from another thread waits
    // in collect() until the list is ready. Captures must not overlap, since a second one would
    // empty the first one's lines.
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&collect);
    }
    // Puts back the handler found at construction. The collected lines stay in the static list
    // until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    // Returns a copy taken under the lock, so callers can filter it while other threads go on
    // logging.
    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }
    QStringList testerFailures() const { return all().filter(QRegularExpression("^FAIL!")); }

private:
    // A Qt message handler is a plain function without a context pointer, so the mutex and the
    // list have to be static. As function-local statics they are built on first use, whatever the
    // order of static initialisation.
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    // May run on whichever thread logs, hence the lock. The text is stored without its type or
    // context and is not passed on to the previous handler, so nothing captured here reaches the
    // usual output.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex());
        lines() << message;
    }

    QtMessageHandler m_previous;
};

// Sets only what the tests vary and leaves the other fields at the struct's defaults. The status
// starts as WAITING, so a test that needs a settled row must set status and busy itself.
SmartWizardDeviceModelItem device(int type, const QString& mac, const QString& ip = {})
{
    SmartWizardDeviceModelItem row;
    row.deviceType = type;
    row.mac = mac;
    row.ip = ip;
    row.status = Model::WAITING;
    return row;
}

// The last byte is n in two lower-case hex digits: macOf(10) ends in "0a". Values from 0 to 255
// give distinct, well-formed addresses; 256 would need a third digit.
QString macOf(int n)
{
    return QStringLiteral("00:00:00:00:00:%1").arg(n, 2, 16, QLatin1Char('0'));
}

// On an empty model row i gets type types[i] and macOf(i), so tests can use the row number and the
// MAC interchangeably.
void fill(Model& model, const std::vector<int>& types)
{
    for (size_t i = 0; i < types.size(); ++i)
        model.addItem(device(types[i], macOf(static_cast<int>(i))));
}

std::vector<bool> checkedRows(const Model& model)
{
    std::vector<bool> checked;
    for (int i = 0; i < model.rowCount(); ++i)
        checked.push_back(model.item(i).checked);
    return checked;
}

// ---------------------------------------------------------------------------------------------
// Model invariants under every changing operation.

TEST(SmartWizardModels, TestersFindNoFaultInModelProxyAndQrList)
{
    // Declared first, so it already listens when the testers run their opening checks, and it is
    // destroyed last, after the testers are gone.
    LogCapture log;
    Model model;
    ProxySmartWizardDeviceModel proxy;
    proxy.setSourceModel(&model);
    SwShowDeviceQrCode qr;
    // The tester rechecks the model on the signals the model emits. Warning mode turns a broken
    // invariant into a log line instead of aborting, which is why the verdict is read from the log
    // at the end.
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester qrTester(&qr, QAbstractItemModelTester::FailureReportingMode::Warning);

    model.addItem(device(2, "00:00:00:00:00:0b", "10.0.0.10"));
    model.addItem(device(1, "00:00:00:00:00:0A", "10.0.0.9"));
    model.addItem(device(2, "00:00:00:00:00:01", "10.0.0.11"));
    proxy.sortByRole(Model::IpRole, Qt::AscendingOrder);
    model.select(1, true);
    model.select(0, true);
    // Row 0 is unchecked here but row 1, a recorder, stays checked. The filter switched on next
    // therefore has one row to keep and two to remove, so it is not tried on an all-or-nothing
    // case.
    model.selectAll(false);
    proxy.setShowOnlyChecked(true);
    model.setIsShowDVR(false);
    proxy.setShowOnlyChecked(false);
    model.setItemStatus(2, Model::FIRMWARE_DOWNLOADING);
    // A copy: editing it changes no row until updateItem() finds the row by its MAC and writes it
    // back. The new address also moves the row within the proxy, which is sorted by IP at this
    // point.
    SmartWizardDeviceModelItem changed = model.item(0);
    changed.ip = "10.0.0.1";
    model.updateItem(changed);
    proxy.sortByRole(Model::MacRole, Qt::DescendingOrder);
    model.addItem(device(2, "00:00:00:00:00:02", "10.0.0.2"));
    // The list goes from empty to two rows, then one, then empty again, so the tester sees it
    // grow, shrink and vanish.
    qr.setItems({model.item(0), model.item(2)});
    qr.setItems({model.item(3)});
    qr.setItems({});
    model.clear();
    model.selectAll(true); // on an empty table

    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // testers' own messages.
    EXPECT_EQ(log.testerFailures(), QStringList());
}

// ---------------------------------------------------------------------------------------------
// Selection: at most one recorder, select all leaves recorders alone, dvrChecked.

struct Op
{
    enum Kind
    {
        Select,
        SelectAll
    } kind;
    // Used by Select only; SelectAll entries carry a 0 that is never read.
    int index;
    bool checked;
};

// One scenario: rows of the given types, operations applied in order, then the expected check
// boxes row by row and the expected dvrChecked(). The name becomes part of the test name, so it
// must be unique and hold only letters, digits or underscores.
struct SelectionCase
{
    const char* name;
    std::vector<int> types;
    bool showDvr;
    std::vector<Op> ops;
    std::vector<bool> checked;
    bool dvrChecked;
};

class Selection : public testing::TestWithParam<SelectionCase>
{};

// The mode is set before the rows are added, then the operations run one after another, and only
// the final state is compared. A case that cares about an intermediate state needs an entry of its
// own.
TEST_P(Selection, FollowsTheRecorderRules)
{
    const SelectionCase& c = GetParam();
    Model model;
    model.setIsShowDVR(c.showDvr);
    fill(model, c.types);
    for (const Op& op : c.ops) {
        if (op.kind == Op::Select)
            model.select(op.index, op.checked);
        else
            model.selectAll(op.checked);
    }
    EXPECT_EQ(checkedRows(model), c.checked);
    EXPECT_EQ(model.dvrChecked(), c.dvrChecked);
    // Derived from the expected list, so hasChecked() is checked in every case without another
    // field to keep in step.
    const bool anyChecked = std::find(c.checked.begin(), c.checked.end(), true) != c.checked.end();
    EXPECT_EQ(model.hasChecked(), anyChecked);
}

// Short names for the tables below, where {S, 0, true} checks row 0 and {A, 0, false} unchecks
// through selectAll().
constexpr auto S = Op::Select;
constexpr auto A = Op::SelectAll;

// Types 1 and 5 exclude each other as recorders, yet dvrChecked needs a checked type 1 together
// with a checked camera, and the mode that shows recorders. So {1, 2} with both checked gives
// true, {5, 2} gives false, and {1, 2} with showDvr false gives false. With types {1, 2, 3, 5, 2},
// selectAll(true) checks rows 1, 2 and 4 only.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    testing::Values(
        SelectionCase{"SecondRecorderUnchecksFirst",
                      {1, 1, 2},
                      true,
                      {{S, 0, true}, {S, 1, true}},
                      {false, true, false},
                      false},
        SelectionCase{"TypeFiveIsARecorderForSelection",
                      {1, 5},
                      true,
                      {{S, 0, true}, {S, 1, true}},
                      {false, true},
                      false},
        SelectionCase{
            "CameraLeavesRecorderChecked", {1, 2}, true, {{S, 0, true}, {S, 1, true}}, {true, true}, true},
        SelectionCase{"CameraThenRecorder", {2, 1}, true, {{S, 0, true}, {S, 1, true}}, {true, true}, true},
        SelectionCase{"TypeFiveWithCameraIsNotDvrChecked",
                      {5, 2},
                      true,
                      {{S, 0, true}, {S, 1, true}},
                      {true, true},
                      false},
        SelectionCase{"UncheckingTheCameraClearsDvrChecked",
                      {1, 2},
                      true,
                      {{S, 0, true}, {S, 1, true}, {S, 1, false}},
                      {true, false},
                      false},
        SelectionCase{"UncheckingARecorderTouchesNoOther",
                      {1, 1, 2},
                      true,
                      {{S, 0, true}, {S, 2, true}, {S, 1, false}},
                      {true, false, true},
                      true},
        SelectionCase{"SelectAllChecksNoRecorder",
                      {1, 2, 3, 5, 2},
                      true,
                      {{A, 0, true}},
                      {false, true, true, false, true},
                      false},
        SelectionCase{"SelectAllFalseKeepsTheRecorder",
                      {1, 2, 2},
                      true,
                      {{S, 0, true}, {A, 0, true}, {A, 0, false}},
                      {true, false, false},
                      false},
        SelectionCase{"SelectAllBesideARecorderSetsDvrChecked",
                      {1, 2, 2},
                      true,
                      {{S, 0, true}, {A, 0, true}},
                      {true, true, true},
                      true},
        SelectionCase{"SelectAllBesideTypeFiveLeavesDvrCheckedFalse",
                      {5, 2},
                      true,
                      {{S, 0, true}, {A, 0, true}},
                      {true, true},
                      false},
        SelectionCase{"CamerasOnlyModeIsNeverDvrChecked",
                      {1, 2},
                      false,
                      {{S, 0, true}, {A, 0, true}},
                      {true, true},
                      false},
        SelectionCase{"IndexOutsideTheRowsIsIgnored",
                      {2, 1},
                      true,
                      {{S, 2, true}, {S, -1, true}},
                      {false, false},
                      false}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(SmartWizardModels, SelectAnnouncesEveryRowsCheckBox)
{
    Model model;
    fill(model, {1, 2, 1});
    model.select(0, true);
    // Created after the first select(), so it counts only the signal of the second one.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.select(2, true); // unchecks row 0 as well: its check box must hear of it
    // An assertion, because the lines below index into the first signal and would read past the
    // end if there were none. One signal spans rows 0 to 2, even though row 1 did not change.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(changes[0][2].value<QVector<int>>(), QVector<int>{Model::CheckedRole});
}

// selectAll() checks rows 1, 2 and 4, all of type 2. Unchecking row 1 leaves two of them, and
// checking row 3 adds one of type 5. The type 1 row was never checked, so its count is 0.
TEST(SmartWizardModels, CheckedCountCountsOneDeviceType)
{
    Model model;
    fill(model, {1, 2, 2, 5, 2});
    model.selectAll(true);
    model.select(1, false);
    model.select(3, true);
    EXPECT_EQ(model.checkedCount(2), 2);
    EXPECT_EQ(model.checkedCount(5), 1);
    EXPECT_EQ(model.checkedCount(1), 0);
}

TEST(SmartWizardModels, ClearLeavesNothingCheckedAndNoDvrChecked)
{
    Model model;
    fill(model, {1, 2});
    model.select(0, true);
    model.select(1, true);
    // Proves the flag was set beforehand; otherwise the false after clear() would say nothing.
    ASSERT_TRUE(model.dvrChecked());
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.hasChecked());
    EXPECT_FALSE(model.dvrChecked());
}

// ---------------------------------------------------------------------------------------------
// busy follows the status: settled statuses end the work, every other value keeps the row busy.

struct BusyCase
{
    int status;
    bool busy;
};

class BusyPerStatus : public testing::TestWithParam<BusyCase>
{};

// Status can be written through setItemStatus(), updateRow() and updateItem(), and all three must
// derive busy the same way. Each gets its own row, and the other rows are kept settled, so
// isPending() for the whole model answers for the row under test alone.
TEST_P(BusyPerStatus, EveryStatusWriterDerivesBusy)
{
    const BusyCase& c = GetParam();
    Model model;
    for (int i = 0; i < 3; ++i) {
        SmartWizardDeviceModelItem settled = device(2, macOf(i));
        settled.status = Model::NO_ERRORS;
        settled.busy = false;
        model.addItem(settled);
    }
    // WAITING from device() was replaced above by a settled status with busy false; a row left
    // busy here would make each later isPending() check meaningless.
    ASSERT_FALSE(model.isPending());

    model.setItemStatus(0, c.status);
    EXPECT_EQ(model.item(0).status, c.status);
    EXPECT_EQ(model.item(0).busy, c.busy) << "setItemStatus";
    EXPECT_EQ(model.isPending(), c.busy);
    // Settles row 0 again, so the next isPending() depends on row 1 only.
    model.setItemStatus(0, Model::NO_ERRORS);

    SmartWizardDeviceModelItem copy = model.item(1);
    copy.status = c.status;
    copy.busy = !c.busy; // whatever the copy says, the status decides
    model.updateRow(1, copy);
    EXPECT_EQ(model.item(1).busy, c.busy) << "updateRow";
    EXPECT_EQ(model.isPending(), c.busy);
    model.setItemStatus(1, Model::NO_ERRORS);

    // Same contradiction between busy and status as above, but the row is now found by its MAC
    // instead of its index.
    copy = model.item(2);
    copy.mac = copy.mac.toUpper();
    copy.status = c.status;
    copy.busy = !c.busy;
    model.updateItem(copy);
    EXPECT_EQ(model.item(2).status, c.status);
    EXPECT_EQ(model.item(2).busy, c.busy) << "updateItem";
    EXPECT_EQ(model.isPending(), c.busy);
}

// Failures count as settled just like NO_ERRORS, since no work goes on after them, while REBOOTING
// still counts as work. A status missing from the settled group keeps its row, and so isPending(),
// busy.
INSTANTIATE_TEST_SUITE_P(
    Statuses, BusyPerStatus,
    testing::Values(BusyCase{Model::NO_ERRORS, false}, BusyCase{Model::CONNECTION_TIMEOUT, false},
                    BusyCase{Model::FILE_NOT_FOUND, false}, BusyCase{Model::STORAGE_NOT_FOUND, false},
                    BusyCase{Model::WRONG_LOGIN_OR_PASSWORD, false},
                    BusyCase{Model::FIRMWARE_NOT_FOUND, false},
                    BusyCase{Model::FIRMWARE_SERVICE_IS_NOT_REACHABLE, false},
                    BusyCase{Model::FIRMWARE_FAILED, false}, BusyCase{Model::WRITE_CONFIG_ERROR, false},
                    BusyCase{Model::NOT_SUPPORTED, false}, BusyCase{Model::REBOOTING, true},
                    BusyCase{Model::WAITING, true}, BusyCase{Model::APPLYING_STATIC_IP, true},
                    BusyCase{Model::RESETTING, true}, BusyCase{Model::APPLYING_DHCP, true},
                    BusyCase{Model::CHANGING_PASSWORD, true}, BusyCase{Model::SETING_TIME, true},
                    BusyCase{Model::FORMAT_STORAGE, true}, BusyCase{Model::GET_DIGITAL_SETTINGS, true},
                    BusyCase{Model::SET_WRITE_MODE, true}, BusyCase{Model::SET_MOTION_DETECTION, true},
                    BusyCase{Model::GET_OPERATION_MODE, true}, BusyCase{Model::GET_MOTION_SETTINGS, true},
                    BusyCase{Model::FIRMWARE_DOWNLOADING, true}, BusyCase{Model::FIRMWARE_UPLOADING, true},
                    BusyCase{Model::FIRMWARE_UPGRADING, true},
                    // Values outside the enumeration: stored, never settled.
                    BusyCase{17, true}, BusyCase{-1, true}, BusyCase{901, true}),
    [](const testing::TestParamInfo<BusyCase>& info) {
        // Test names may not contain a minus sign, hence the absolute value, and the index keeps
        // names unique. Status -1, at index 27, becomes "Status27_1".
        return "Status" + std::to_string(info.index) + "_" + std::to_string(std::abs(info.param.status));
    });

// Row 0 is settled first, so row 1 alone decides: downloading keeps the model pending,
// NOT_SUPPORTED ends it, and WAITING starts it again. A settled status is therefore not final.
TEST(SmartWizardModels, PendingEndsWithTheLastBusyRow)
{
    Model model;
    fill(model, {2, 2});
    model.setItemStatus(0, Model::NO_ERRORS);
    model.setItemStatus(1, Model::FIRMWARE_DOWNLOADING);
    EXPECT_TRUE(model.isPending());
    model.setItemStatus(1, Model::NOT_SUPPORTED);
    EXPECT_FALSE(model.isPending());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setItemStatus(1, Model::WAITING);
    EXPECT_TRUE(model.isPending());
    ASSERT_EQ(changes.count(), 1);
    // Only StatusRole is announced, although busy changed with it; a view has to take its busy
    // display from the status.
    EXPECT_EQ(changes[0][2].value<QVector<int>>(), QVector<int>{Model::StatusRole});
}

// addItem() returns the new row's index and, unlike the three status writers, does not derive
// busy. Callers must hand over a status and a busy flag that agree.
TEST(SmartWizardModels, AddItemStoresTheRowAsGiven)
{
    Model model;
    SmartWizardDeviceModelItem row = device(2, "00:00:00:00:00:01");
    row.busy = false; // status WAITING, yet stored unchanged
    EXPECT_EQ(model.addItem(row), 0);
    EXPECT_EQ(model.addItem(device(1, "00:00:00:00:00:02")), 1);
    EXPECT_FALSE(model.item(0).busy);
    EXPECT_EQ(model.item(0).status, Model::WAITING);
}

// ---------------------------------------------------------------------------------------------
// Rows by MAC, reads outside the rows.

TEST(SmartWizardModels, MacIsTheKeyIgnoringCase)
{
    Model model;
    model.addItem(device(2, "00:1a:2b:3c:4d:5e", "10.0.0.5"));
    EXPECT_TRUE(model.contains(device(2, "00:1A:2B:3C:4D:5E")));
    EXPECT_FALSE(model.contains(device(2, "00:1A:2B:3C:4D:5F")));

    // The whole row is replaced, including the MAC, so the stored spelling changes to upper case
    // although the match ignored case.
    SmartWizardDeviceModelItem update = device(2, "00:1A:2B:3C:4D:5E", "10.0.0.6");
    update.status = Model::NO_ERRORS;
    model.updateItem(update);
    EXPECT_EQ(model.item(0).ip, "10.0.0.6");
    EXPECT_EQ(model.item(0).mac, "00:1A:2B:3C:4D:5E");

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.updateItem(device(2, "00:1A:2B:3C:4D:60", "10.0.0.7")); // a MAC no row has: not added
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(inserted.count(), 0);
}

TEST(SmartWizardModels, ReadsOutsideTheRows)
{
    Model model;
    SmartWizardDeviceModelItem row = device(2, "00:00:00:00:00:01", "10.0.0.5");
    row.netmask = "255.255.255.0";
    row.gateway = "10.0.0.1";
    row.dns1 = "10.0.0.2";
    row.dns2 = "10.0.0.3";
    row.login = "admin";
    row.password = "secret";
    model.addItem(row);

    // The list is read by position: address, netmask, gateway, two DNS servers, login, password.
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(model.getNetworkConfig(0), (QVariantList{"10.0.0.5", "255.255.255.0", "10.0.0.1", "10.0.0.2",
                                                       "10.0.0.3", "admin", "secret"}));
    EXPECT_TRUE(model.getNetworkConfig(1).isEmpty());
    EXPECT_TRUE(model.getNetworkConfig(-1).isEmpty());

    // An index outside the rows yields a default row instead of an error. Its busy is true, so
    // callers must not take busy as a sign that the row exists; the empty MAC tells them it does
    // not.
    const SmartWizardDeviceModelItem outside = model.item(1);
    EXPECT_TRUE(outside.ip.isEmpty() && outside.mac.isEmpty() && outside.login.isEmpty());
    EXPECT_EQ(outside.protocol, 1);
    EXPECT_TRUE(outside.busy);
    EXPECT_FALSE(outside.checked);

    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.data(model.index(0, 6), Model::isVisible), QVariant(true));
    EXPECT_EQ(model.data(model.index(0, 0), Model::IpRole), QVariant("10.0.0.5"));
    EXPECT_FALSE(model.data(model.index(1, 0), Model::IpRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());

    // Writes outside the rows must be dropped silently: even a signal without a change would send
    // views to rows that do not exist.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setItemStatus(1, Model::NO_ERRORS);
    model.updateRow(-1, row);
    model.select(1, true);
    EXPECT_EQ(changes.count(), 0);
}

// Section and orientation vary between the calls without affecting the text. Custom roles without
// a text of their own give "unknown", while a built-in role such as SizeHintRole gives an invalid
// QVariant.
TEST(SmartWizardModels, HeaderTextsDependOnTheRoleOnly)
{
    Model model;
    EXPECT_EQ(model.headerData(3, Qt::Vertical, Model::IpRole), QVariant("IP untr"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Model::TypeRole), QVariant("Type untr"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Model::isVisible), QVariant("unknown"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::UserRole + 100), QVariant("unknown"));
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::SizeHintRole).isValid());
}

// Pool tasks copy rows while the GUI thread changes them: every copy is a whole row.
TEST(SmartWizardModels, ReadsFromAnotherThreadSeeWholeRows)
{
    Model model;
    // These are touched by both threads, so they are atomic. GoogleTest checks are left to the
    // main thread after the join.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            for (int i = 0; i < 4; ++i) {
                const SmartWizardDeviceModelItem row = model.item(i);
                // An empty MAC means the row was not there at that moment, because clear() had
                // just run, so there is nothing to compare.
                if (!row.mac.isEmpty() && row.ip != QStringLiteral("10.0.0.%1").arg(row.port))
                    ++torn;
            }
            // The result does not matter; the call walks over the model's state while the other
            // thread changes it.
            model.isPending();
            ++reads;
        }
    });
    // Runs at least 2000 rounds and goes on until the reader has made 100 passes, so a reader that
    // starts late still overlaps with the writes.
    for (int round = 0; round < 2000 || reads < 100; ++round) {
        if (round % 50 == 0)
            model.clear();
        SmartWizardDeviceModelItem row = device(2, macOf(round % 4), QStringLiteral("10.0.0.%1").arg(round));
        row.port = round;
        // Checking first and adding afterwards cannot create a duplicate here, because this thread
        // is the only writer.
        if (!model.contains(row))
            model.addItem(row);
        else
            model.updateItem(row);
        // After a clear() this may name a row that is not there yet: round 50 adds a single row
        // but addresses row 2. The model ignores such an index.
        model.setItemStatus(round % 4, round % 2 ? Model::NO_ERRORS : Model::WAITING);
    }
    // Must come before join(), or the reader would loop forever and join() would never return.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// ---------------------------------------------------------------------------------------------
// Filter and sort of the search page's proxy.

struct FilterCase
{
    const char* name;
    bool showDvr;
    bool onlyChecked;
    QStringList visible; // MACs in arrival order
};

class ProxyFilter : public testing::TestWithParam<FilterCase>
{};

TEST_P(ProxyFilter, HidesRecordersInCamerasOnlyModeAndUncheckedRowsOnRequest)
{
    const FilterCase& c = GetParam();
    Model model;
    // Types 1, 2, 5, 3, 2; rows 0 (recorder), 1 (camera) and 2 (type 5) checked.
    fill(model, {1, 2, 5, 3, 2});
    model.select(0, true);
    model.select(1, true);
    // Checked through updateRow() because select() would uncheck the recorder in row 0. The filter
    // needs both recorder types checked at once.
    SmartWizardDeviceModelItem typeFive = model.item(2);
    typeFive.checked = true;
    model.updateRow(2, typeFive);
    model.setIsShowDVR(c.showDvr);
    ProxySmartWizardDeviceModel proxy;
    proxy.setSourceModel(&model);
    proxy.setShowOnlyChecked(c.onlyChecked);

    QStringList visible;
    for (int row = 0; row < proxy.rowCount(); ++row)
        visible << proxy.index(row, 0).data(Model::MacRole).toString();
    EXPECT_EQ(visible, c.visible);
}

// Cameras-only mode hides types 1 and 5 even when checked, leaving rows 1, 3 and 4. The checked
// filter alone keeps rows 0, 1 and 2, and both together keep only row 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyFilter,
    testing::Values(FilterCase{"Everything", true, false, {macOf(0), macOf(1), macOf(2), macOf(3), macOf(4)}},
                    FilterCase{"CheckedOnly", true, true, {macOf(0), macOf(1), macOf(2)}},
                    FilterCase{
                        "CamerasOnlyHidesCheckedRecorders", false, false, {macOf(1), macOf(3), macOf(4)}},
                    FilterCase{"CamerasOnlyAndChecked", false, true, {macOf(1)}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The filter is already on when the selection changes, so the proxy must re-evaluate rows on the
// model's change signal. Source row 1 then appears as proxy row 0.
TEST(SmartWizardModels, ShowOnlyCheckedFollowsLaterSelections)
{
    Model model;
    fill(model, {2, 2});
    ProxySmartWizardDeviceModel proxy;
    proxy.setSourceModel(&model);
    proxy.setShowOnlyChecked(true);
    EXPECT_EQ(proxy.rowCount(), 0);
    model.select(1, true);
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.sourceRow(0), 1);
}

struct SortRow
{
    const char* ip;
    const char* mac;
    int status;
    int type;
    bool dhcp;
};

struct SortCase
{
    const char* name;
    int role;
    Qt::SortOrder order;
    std::vector<int> sourceRows; // proxy order, as rows of the table below
};

const std::vector<SortRow> kSortRows = {
    {"10.0.0.10", "00:00:00:00:00:0B", 204, 2, true},    // 0
    {"10.0.0.9", "00:00:00:00:00:0a", 0, 1, false},      // 1
    {"192.168.1.2", "0A:00:00:00:00:00", -1, 2, true},   // 2
    {"9.255.255.255", "00:00:00:00:01:00", 4, 5, false}, // 3
};

class ProxySort : public testing::TestWithParam<SortCase>
{};

TEST_P(ProxySort, ComparesAddressesAsNumbers)
{
    const SortCase& c = GetParam();
    Model model;
    for (const SortRow& r : kSortRows) {
        SmartWizardDeviceModelItem row = device(r.type, r.mac, r.ip);
        row.status = r.status;
        row.dhcp = r.dhcp;
        model.addItem(row);
    }
    ProxySmartWizardDeviceModel proxy;
    proxy.setSourceModel(&model);
    proxy.sortByRole(c.role, c.order);

    std::vector<int> order;
    for (int row = 0; row < proxy.rowCount(); ++row)
        order.push_back(proxy.sourceRow(row));
    EXPECT_EQ(order, c.sourceRows);
}

// Types 2, 1, 2, 5 sort to rows 1, 0, 2, 3, the tied rows 0 and 2 keeping their arrival order.
// Status -1 sorts below 0. DHCPRole and isVisible have no ordering, so rows stay as they arrived,
// even in descending order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxySort,
    testing::Values(SortCase{"IpAscending", Model::IpRole, Qt::AscendingOrder, {3, 1, 0, 2}},
                    SortCase{"IpDescending", Model::IpRole, Qt::DescendingOrder, {2, 0, 1, 3}},
                    // 0a < 0B < 01:00 < 0A:00:.. as numbers, not as texts.
                    SortCase{"MacAscending", Model::MacRole, Qt::AscendingOrder, {1, 0, 3, 2}},
                    SortCase{"StatusAscending", Model::StatusRole, Qt::AscendingOrder, {2, 1, 3, 0}},
                    SortCase{"TypeAscending", Model::TypeRole, Qt::AscendingOrder, {1, 0, 2, 3}},
                    SortCase{"DhcpKeepsArrivalOrder", Model::DHCPRole, Qt::AscendingOrder, {0, 1, 2, 3}},
                    SortCase{
                        "VisibleKeepsArrivalOrder", Model::isVisible, Qt::DescendingOrder, {0, 1, 2, 3}}),
    [](const testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST(SmartWizardModels, ProxyKeepsArrivalOrderUntilAskedToSort)
{
    Model model;
    model.addItem(device(2, "00:00:00:00:00:09"));
    model.addItem(device(2, "00:00:00:00:00:01"));
    ProxySmartWizardDeviceModel proxy;
    proxy.setSourceModel(&model);
    model.addItem(device(2, "00:00:00:00:00:05"));
    EXPECT_EQ(proxy.sourceRow(0), 0);
    EXPECT_EQ(proxy.sourceRow(2), 2);
    // A proxy row past the end maps to -1.
    EXPECT_EQ(proxy.sourceRow(3), -1);
    // Once sorted, new rows take their place.
    proxy.sortByRole(Model::MacRole, Qt::AscendingOrder);
    // The sorted MACs end in 01, 05, 09, so 03 belongs at proxy row 1, although it is row 3 of the
    // source.
    model.addItem(device(2, "00:00:00:00:00:03"));
    EXPECT_EQ(proxy.sourceRow(1), 3);
}

// ---------------------------------------------------------------------------------------------
// QR texts of the final page.

struct QrCase
{
    const char* name;
    int type;
    const char* login;
    const char* password;
    const char* mac;
    const char* text;
};

class QrText : public testing::TestWithParam<QrCase>
{};

// initQRCode() is static and depends on the given row alone, so no list is needed.
TEST_P(QrText, IsBuiltFromTypeCredentialsAndMac)
{
    const QrCase& c = GetParam();
    SmartWizardDeviceModelItem row = device(c.type, c.mac);
    row.login = c.login;
    row.password = c.password;
    EXPECT_EQ(SwShowDeviceQrCode::initQRCode(row), QString(c.text));
}

// The first field is 1 for type 2 and 2 for the other types tried, including the unlisted kind 7.
// Login, password and the MAC without colons follow, letter case untouched. Empty credentials keep
// their semicolons, so the later fields hold their positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, QrText,
    testing::Values(QrCase{"Camera", 2, "viewer", "", "00:1A:2B:3C:4D:5E", "1;1;1;viewer;;001A2B3C4D5E"},
                    QrCase{"RecorderKeepsLetterCase", 1, "admin", "Pw1", "aa:bb:cc:dd:ee:0F",
                           "2;1;1;admin;Pw1;aabbccddee0F"},
                    QrCase{"TypeFive", 5, "admin", "x", "00:00:00:00:00:01", "2;1;1;admin;x;000000000001"},
                    QrCase{"OtherKind", 7, "u", "p", "00:00:00:00:00:02", "2;1;1;u;p;000000000002"},
                    QrCase{"NoCredentials", 2, "", "", "00:11:22:33:44:55", "1;1;1;;;001122334455"}),
    [](const testing::TestParamInfo<QrCase>& info) { return info.param.name; });

TEST(SmartWizardModels, QrListResetsAroundNewItemsAndLogsNoPassword)
{
    LogCapture log;
    SwShowDeviceQrCode qr;
    SmartWizardDeviceModelItem a = device(2, "00:00:00:00:00:01");
    a.login = "admin";
    a.password = "Sup3rSecret";
    SmartWizardDeviceModelItem b = device(1, "00:00:00:00:00:02");
    b.password = "Sup3rSecret";

    // No row count can be -1, so a 0 afterwards proves that the handler really ran.
    int rowsBeforeReset = -1;
    QObject::connect(&qr, &QAbstractItemModel::modelAboutToBeReset, [&] { rowsBeforeReset = qr.rowCount(); });
    QSignalSpy reset(&qr, &QAbstractItemModel::modelReset);

    // Held in a variable so that both setItems() calls pass the same implicitly shared data.
    const QVector<SmartWizardDeviceModelItem> items{a, b};
    qr.setItems(items);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rowsBeforeReset, 0); // the list changes inside the reset, not before it
    ASSERT_EQ(qr.rowCount(), 2);
    qr.setItems(items); // the same shared list: nothing to do
    EXPECT_EQ(reset.count(), 1);

    EXPECT_EQ(qr.data(qr.index(0), SwShowDeviceQrCode::QrCodeRole),
              QVariant("1;1;1;admin;Sup3rSecret;000000000001"));
    // An unknown role from Qt::UserRole up gives an empty string, whereas a built-in role and a
    // row past the end give an invalid QVariant.
    EXPECT_EQ(qr.data(qr.index(1), Qt::UserRole + 7), QVariant(QString()));
    EXPECT_FALSE(qr.data(qr.index(1), Qt::SizeHintRole).isValid());
    EXPECT_FALSE(qr.data(qr.index(2), SwShowDeviceQrCode::QrCodeRole).isValid());
    // 257 is Qt::UserRole + 1, the key under which QML delegates get the name qrCode.
    EXPECT_EQ(qr.roleNames().value(257), QByteArray("qrCode"));

    qr.setItems({b});
    EXPECT_EQ(rowsBeforeReset, 2);
    EXPECT_EQ(qr.rowCount(), 1);
    // Checked last, so it covers both resets and the reads through data(), which do return the
    // password.
    EXPECT_TRUE(log.all().filter("Sup3rSecret").isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Registration: the row crosses threads by queued invocation; QML reads the enumerations.

TEST(SmartWizardModels, RowTravelsByQueuedInvocation)
{
    SmartWizardDeviceModel::registerTypes();
    SmartWizardDeviceModel::registerTypes(); // at every start of the main loop
    // A queued call copies its arguments by way of their registered type, so the name must be
    // known before the call below.
    EXPECT_NE(QMetaType::type("SmartWizardDeviceModelItem"), QMetaType::UnknownType);

    Model model;
    model.addItem(device(2, "00:00:00:00:00:01", "10.0.0.1"));
    SmartWizardDeviceModelItem update = device(2, "00:00:00:00:00:01", "10.0.0.2");
    update.status = Model::NO_ERRORS;
    // The call is posted from another thread and only queued. The join guarantees that it is in
    // the queue, and processEvents() then runs updateItem() on this thread, where the model lives.
    // Without that step the row would still hold the old address.
    std::thread poster([&] {
        QMetaObject::invokeMethod(&model, "updateItem", Qt::QueuedConnection,
                                  Q_ARG(SmartWizardDeviceModelItem, update));
    });
    poster.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.item(0).ip, "10.0.0.2");
    EXPECT_FALSE(model.item(0).busy);
}

TEST(SmartWizardModels, QmlSeesTheEnumerationsAndCannotCreateTheType)
{
    SmartWizardDeviceModel::registerTypes();
    // Declared before the components and the objects they create, so it outlives them.
    QQmlEngine engine;
    QQmlComponent reader(&engine);
    reader.setData("import QtQml 2.15\nimport SmartWizardDeviceEnum 1.0\n"
                   "QtObject { property int failed: SmartWizardDeviceEnum.FIRMWARE_FAILED\n"
                   "           property int mac: SmartWizardDeviceEnum.MacRole }",
                   QUrl("qrc:/Reader.qml"));
    // create() hands ownership to the caller, hence the smart pointer. A null result means the QML
    // did not load, and the component's error text then says why.
    std::unique_ptr<QObject> object(reader.create());
    ASSERT_TRUE(object) << reader.errorString().toStdString();
    EXPECT_EQ(object->property("failed").toInt(), 204);
    EXPECT_EQ(object->property("mac").toInt(), 259);

    // The type is there for its enumerations only, so instantiating it must yield no object, even
    // though the import itself works.
    QQmlComponent creator(&engine);
    creator.setData("import SmartWizardDeviceEnum 1.0\nSmartWizardDeviceEnum {}", QUrl("qrc:/Creator.qml"));
    std::unique_ptr<QObject> created(creator.create());
    EXPECT_FALSE(created);
}

} // namespace
