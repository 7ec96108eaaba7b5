// The operating-mode table: the table-building rule from a recorder's mode record, and the model
// the wizard's and the settings page's QML tables read.
#include "OperatingModeModel.h"

#include "OperatingModeTable.h"

#include <QAbstractItemModelTester>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>
#include <zsdk/settings.h>

// GoogleTest finds this by argument-dependent lookup, so it must stand in the global namespace,
// where QString lives, and not in the unnamed one below. It makes a failed comparison show
// readable text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Roles = OperatingModeModel::OperatingModeRoles;

// The channel counts a mode gives for one resolution code. The order matters in the brace lists
// below: {2, 0, 8} is code 2 with no AHD and eight IP channels.
struct Entry
{
    int code;
    int ahd;
    int ip;
};

struct Mode
{
    int maxPlay;
    std::vector<Entry> entries;
};

// Builds a recorder's record from the short form. A negative count means the true number of modes;
// any other value goes into modeCount as it is, so that a record can claim more modes than it
// lists.
ZSDK_OperatingModeSettings settings(const std::vector<Mode>& modes, int current = 0, int count = -1)
{
    ZSDK_OperatingModeSettings record;
    record.modeCount = count < 0 ? static_cast<int>(modes.size()) : count;
    record.currentMode = current;
    for (const Mode& mode : modes) {
        ZSDK_OperatingMode m;
        m.maxPlaybackChannels = mode.maxPlay;
        for (const Entry& e : mode.entries)
            m.channelsPerResolution.push_back({e.code, e.ahd, e.ip});
        record.modes.push_back(m);
    }
    return record;
}

// One record and the table it must give. Here currentMode is the expected answer of the model,
// which can differ from the record's own currentMode.
struct TableCase
{
    const char* name;
    ZSDK_OperatingModeSettings record;
    QStringList headers;                 // of the value columns
    std::vector<std::vector<int>> cells; // per row, per value column
    int currentMode;
};

class TableRule : public testing::TestWithParam<TableCase>
{};

// Reads the whole table back through the model's roles, as a QML view would, instead of looking
// into the table object.
TEST_P(TableRule, BuildsRowsAndColumns)
{
    const TableCase& c = GetParam();
    OperatingModeModel model;
    model.setTable(OperatingModeTable::fromSettings(c.record));

    const int values = c.headers.size();
    ASSERT_EQ(model.rowCount(), static_cast<int>(c.cells.size()));
    EXPECT_EQ(model.getColumnCount(), values);
    // A table with rows has one column more than its value columns, so a row without any values
    // still gives a column count of 1. Without rows there are no columns at all.
    EXPECT_EQ(model.columnCount(), model.rowCount() == 0 ? 0 : values + 1);
    EXPECT_EQ(model.getCurrentMode(), c.currentMode);

    QStringList headers;
    // The role, not the section, picks the value column: the third one is asked for as
    // HeaderNameRole + 2, always with section 0.
    for (int column = 0; column < values; ++column)
        headers << model.headerData(0, Qt::Horizontal, Roles::HeaderNameRole + column).toString();
    EXPECT_EQ(headers, c.headers);

    for (int row = 0; row < model.rowCount(); ++row) {
        std::vector<int> cells;
        for (int column = 0; column < values; ++column) {
            const QVariant cell = model.data(model.index(row, 0), Roles::HeaderNameRole + column);
            // A cell the mode does not fill must be the integer 0 and not an empty variant, which
            // toInt would also turn into 0 and so hide.
            EXPECT_EQ(cell.userType(), QMetaType::Int);
            cells.push_back(cell.toInt());
        }
        EXPECT_EQ(cells, c.cells[row]) << "row " << row;
        // When no mode is current, currentMode equals the row count, so this expects every row to
        // be unchecked.
        EXPECT_EQ(model.data(model.index(row, 0), Roles::CheckedRole).toBool(), row == c.currentMode);
        EXPECT_EQ(model.data(model.index(row, 0), Roles::MaxPlayChannelRole).toInt(),
                  c.record.modes[row].maxPlaybackChannels);
    }
}

// In IpColumnsThenAhdColumns the IP codes are 0 and 3 and the AHD codes 0 and 2, each group in
// ascending order. The first mode has 2 IP channels at code 3 and 4 AHD channels at code 2, which
// gives {0, 2, 0, 4}. A row fills at most one IP cell: with codes 2 and 3 offering 8 and 4, only
// the 8 appears, though both columns exist. Codes above 18 make no column but keep their row, and
// a current mode of 7 in a table of two gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRule,
    testing::Values(
        TableCase{"CodesAbove18Only", settings({{4, {{19, 4, 8}, {25, 0, 2}}}}), {}, {{}}, 0},
        TableCase{"EmptyModeList", settings({}), {}, {}, 0},
        TableCase{"TwoIpCodesInOneMode",
                  settings({{16, {{2, 0, 8}, {3, 0, 4}}}}),
                  {"720P (IP)", "1080P (IP)"},
                  {{8, 0}},
                  0},
        TableCase{"SameResolutionInTwoModesIsOneColumn",
                  settings({{8, {{3, 0, 4}}}, {4, {{3, 0, 8}}}}, 1),
                  {"1080P (IP)"},
                  {{4}, {8}},
                  1},
        TableCase{"IpColumnsThenAhdColumns",
                  settings({{8, {{2, 4, 0}, {3, 0, 2}}}, {4, {{0, 8, 4}}}}),
                  {"D1 (IP)", "1080P (IP)", "D1 (AHD)", "720P (AHD)"},
                  {{0, 2, 0, 4}, {4, 0, 8, 0}},
                  0},
        // The lowest code fills the row's one IP cell, whatever the entries' order.
        TableCase{"LowestCodeFillsTheRow",
                  settings({{8, {{8, 0, 1}, {2, 0, 6}}}}),
                  {"720P (IP)", "5M (IP)"},
                  {{6, 0}},
                  0},
        TableCase{"ZeroCountsMakeNoColumn", settings({{8, {{4, 0, 0}, {5, 2, 0}}}}), {"HD1 (AHD)"}, {{2}}, 0},
        TableCase{"CountBeyondTheListBuildsListedModesOnly",
                  settings({{8, {{18, 1, 0}}}, {4, {}}}, 1, 5),
                  {"4K_N (AHD)"},
                  {{1}, {0}},
                  1},
        TableCase{"NoModeCheckedGivesTheRowCount",
                  settings({{8, {{1, 0, 2}}}, {4, {{1, 0, 3}}}}, 7),
                  {"960H (IP)"},
                  {{2}, {3}},
                  2}),
    [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// Code 18 is the last one with a name; 19 and -1 on either side of the range give an empty string.
TEST(OperatingModeModel, ResolutionNames)
{
    const std::vector<std::pair<int, QString>> cases = {
        {0, "D1"}, {3, "1080P"}, {9, "WUXGA"}, {13, "WSVGA"}, {18, "4K_N"}, {19, ""}, {-1, ""}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(OperatingModeModel::resolutionName(code), name) << code;
}

// Two rows, one IP column (code 2) and one AHD column (code 3); row 0 checked.
OperatingModeTable twoModes()
{
    // The columns are "720P (IP)" and "1080P (AHD)", the rows {4, 0} and {0, 2}. Row 0 is checked
    // because settings takes 0 as the current mode by default.
    return OperatingModeTable::fromSettings(settings({{8, {{2, 0, 4}}}, {4, {{3, 2, 0}}}}));
}

// One write to the two-row table. accepted is the return value wanted from setData and also
// decides whether a change signal is due; checked lists the state of each row afterwards.
struct SetDataCase
{
    const char* name;
    int row;
    QVariant value;
    int role;
    bool accepted;
    std::vector<bool> checked;
};

class SetData : public testing::TestWithParam<SetDataCase>
{};

TEST_P(SetData, ChecksOneRowWhateverTheValue)
{
    const SetDataCase& c = GetParam();
    OperatingModeModel model;
    model.setTable(twoModes());
    // Created after setTable, so that only signals caused by setData are counted.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.setData(model.index(c.row, 0), c.value, c.role), c.accepted);
    std::vector<bool> checked;
    for (int row = 0; row < model.rowCount(); ++row)
        checked.push_back(model.data(model.index(row, 0), Roles::CheckedRole).toBool());
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(changes.count(), c.accepted ? 1 : 0);
    if (c.accepted) {
        // The third argument of dataChanged lists the roles that changed; it must name just the
        // role that was written.
        EXPECT_EQ(changes[0][2].value<QVector<int>>(), QVector<int>{c.role});
    }
}

// The check works like a radio button: writing false to row 1 still moves the check there. A write
// to another role is accepted and announced but leaves the check alone, while row 2 lies past the
// end and is refused without a signal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetData,
    testing::Values(SetDataCase{"CheckedTrue", 1, true, Roles::CheckedRole, true, {false, true}},
                    SetDataCase{"CheckedFalseStillChecks", 1, false, Roles::CheckedRole, true, {false, true}},
                    SetDataCase{
                        "OtherRoleChangesNothing", 1, 5, Roles::MaxPlayChannelRole, true, {true, false}},
                    SetDataCase{"RowOutsideTheTable", 2, true, Roles::CheckedRole, false, {true, false}}),
    [](const testing::TestParamInfo<SetDataCase>& info) { return info.param.name; });

// Moving the check from row 0 to row 1 changes both, so the announced range must reach from 0 or
// above to 1 or below. If it named only the new row, a view would go on showing the old one as
// checked.
TEST(OperatingModeModel, CheckingAnotherRowAnnouncesTheRowThatLostIt)
{
    OperatingModeModel model;
    model.setTable(twoModes());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setData(model.index(1, 0), true, Roles::CheckedRole);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_LE(changes[0][0].toModelIndex().row(), 0);
    EXPECT_GE(changes[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(model.getCurrentMode(), 1);
}

TEST(OperatingModeModel, AskingOutsideTheColumnsGivesNoValue)
{
    OperatingModeModel model;
    model.setTable(twoModes());
    const int values = model.getColumnCount();
    // With two value columns, HeaderNameRole + 2 is the first role past the end, which the checks
    // below rely on.
    ASSERT_EQ(values, 2);
    const QModelIndex first = model.index(0, 0);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Roles::HeaderNameRole + values).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Roles::HeaderNameRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Roles::MaxPlayChannelRole).isValid());
    // Section 7 does not exist in the table, yet the header is found, since only the role is
    // looked at.
    EXPECT_EQ(model.headerData(7, Qt::Horizontal, Roles::HeaderNameRole + 1), QVariant("1080P (AHD)"));
    EXPECT_FALSE(model.data(first, Roles::HeaderNameRole + values).isValid());
    EXPECT_FALSE(model.data(first, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Roles::CheckedRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 2), Roles::HeaderNameRole), QVariant(4)); // the column is not used
}

// The map is compared as a whole, so Qt's default role names must be absent. Each value role is
// keyed 259 above the number in its name: role_259 stands at 518 and role_261 at 520.
TEST(OperatingModeModel, RoleNamesCarryTheValueRoleNumbers)
{
    OperatingModeModel model;
    model.setTable(OperatingModeTable::fromSettings(settings({{8, {{0, 1, 1}, {1, 0, 2}}}})));
    ASSERT_EQ(model.getColumnCount(), 3); // IP 0, IP 1, AHD 0
    const QHash<int, QByteArray> expected = {
        {257, "checked"}, {259, "headerName"}, {518, "role_259"}, {519, "role_260"}, {520, "role_261"}};
    EXPECT_EQ(model.roleNames(), expected);
}

TEST(OperatingModeModel, TesterFindsNoFaultAcrossTableChanges)
{
    // A message handler is a plain function pointer, so its lambda cannot capture and needs static
    // variables. They outlive the test, hence the clearing for a repeated run.
    static QStringList failures;
    static QMutex mutex;
    failures.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            // Qt may call the handler from any thread. Only the tester's reports begin with
            // "FAIL!"; other messages are dropped while the handler is installed.
            QMutexLocker lock(&mutex);
            if (message.startsWith("FAIL!"))
                failures << message;
        });
    {
        // The block ends the life of the model and the tester before the old handler returns, so a
        // report made during their destruction is still caught.
        OperatingModeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setTable(twoModes());
        model.setData(model.index(1, 0), true, Roles::CheckedRole);
        // Goes from two value columns to a row without any, then to no rows, the changes where row
        // and column signals are easiest to get out of step.
        model.setTable(OperatingModeTable::fromSettings(settings({{8, {{19, 1, 1}}}})));
        model.setTable(OperatingModeTable::fromSettings(settings({})));
        // One reset for each setTable; setData must announce its change without resetting the
        // model.
        EXPECT_EQ(reset.count(), 3);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(failures, QStringList());
}

TEST(OperatingModeModel, QmlReadsTheRolesFromItsModule)
{
    OperatingModeModel::registerTypes();
    OperatingModeModel::registerTypes(); // before every dialog: no second registration
    QQmlEngine engine;
    QQmlComponent reader(&engine);
    reader.setData("import QtQml 2.15\nimport OperatingModeModel 1.0\n"
                   "QtObject { property int header: OperatingModeRoles.HeaderNameRole\n"
                   "           property int checked: OperatingModeRoles.CheckedRole }",
                   QUrl("qrc:/Reader.qml"));
    // create hands ownership to the caller. The object is declared after the engine and is
    // therefore destroyed before it.
    std::unique_ptr<QObject> object(reader.create());
    ASSERT_TRUE(object) << reader.errorString().toStdString();
    // QML must see the same numbers as C++, since it passes them back as roles.
    EXPECT_EQ(object->property("header").toInt(), 259);
    EXPECT_EQ(object->property("checked").toInt(), 257);

    // The type exists in QML only for its enum values, so an attempt to create one must give null
    // and the registered message.
    QQmlComponent creator(&engine);
    creator.setData("import OperatingModeModel 1.0\nOperatingModeRoles {}", QUrl("qrc:/Creator.qml"));
    std::unique_ptr<QObject> created(creator.create());
    EXPECT_FALSE(created);
    EXPECT_TRUE(
        creator.errorString().contains("Cannot create an instance of OperatingModeModel.OperatingModeModel"));
}

} // namespace
