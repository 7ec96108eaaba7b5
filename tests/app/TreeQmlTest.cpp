// What QML sees of the trees: the published models and manager, the item values passed both
// ways, the roles and enumerations.
#include "DeviceTree/Manager.h"
#include "DeviceTree/SearchModel.h"
#include "DeviceTree/TreeProxies.h"
#include "support/TreeFixture.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

namespace {

using namespace DeviceTree;

// Runs short QML snippets against a manager registered with a QML engine and compares the text
// they return with what is expected. Each test starts from the same small tree: folder Office
// holding device Zeta, then device Gate. A snippet joins its results into one string, so nothing
// in the answer depends on objects that die with the snippet. Where a snippet changes the tree,
// the test then describes the model from C++, so both sides have to agree.
class TreeQml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before any run(), since the snippets import DeviceTree 1.0 and name its models and
        // manager directly.
        m_manager.registerQml(&m_engine);
        ASSERT_TRUE(m_manager.importConfigRoot(treetest::treeFromText("F:Office(D:Zeta),D:Gate")));
    }

    // Runs the body of a QML function and answers what it returns.
    QVariant run(const QString& body)
    {
        // A new component for each call, so that no snippet sees the variables of an earlier one;
        // what it did to the tree remains.
        QQmlComponent component(&m_engine);
        component.setData(
            ("import QtQml 2.15\nimport DeviceTree 1.0\nQtObject { function run() {\n" + body + "\n} }")
                .toUtf8(),
            QUrl("qrc:/test.qml"));
        std::unique_ptr<QObject> object(component.create());
        // A non-fatal check, because a fatal one cannot be used in a function that returns a
        // value. If the snippet does not compile, the error text is shown and the guard below
        // leaves an invalid QVariant, whose empty text then fails the caller's comparison too.
        EXPECT_TRUE(object) << component.errorString().toStdString();
        QVariant answer;
        if (object)
            QMetaObject::invokeMethod(object.get(), "run", Q_RETURN_ARG(QVariant, answer));
        return answer;
    }

    QQmlEngine m_engine;
    // Declared after the engine, so it is destroyed first, while the engine it was registered with
    // still exists.
    Manager m_manager{nullptr};
};

TEST_F(TreeQml, ContextObjectsAreThePublishedModels)
{
    EXPECT_EQ(run("return deviceTreeModel.objectName + '|' + deviceTreeWizardSearchModel.objectName + '|' + "
                  "deviceTreeManager.getRootType()")
                  .toString(),
              QString("|deviceTreeWizardSearchModel|%1").arg(RootType::Config));
    // Counts of top-level rows: the folder model shows Office alone, the view model Office and
    // Gate, and the search model nothing, as no search has run.
    EXPECT_EQ(run("return deviceTreeFolderModel.rowCount() + ',' + deviceTreeViewModel.rowCount() + ',' + "
                  "deviceTreeSearchModel.rowCount()")
                  .toString(),
              "1,2,0");
}

TEST_F(TreeQml, DeviceMadeInQmlIsAppendedAndReadBack)
{
    // The folder path names Office, which exists, and Cams, which does not: only Cams is made. The
    // same device is then reached in three ways, by the index appendDevice answers, by its path
    // and by its values. Asking for a device's index as a folder gives an invalid value, hence the
    // last false.
    const QVariant answer = run(R"(
        var folder = deviceTreeModel.insertFolder("/Office/Cams")
        var device = deviceTreeManager.createDevice()
        device.name = "Door"
        device.address = "10.0.0.5"
        device.mediaPort = 34567
        device.connectionType = ConnectionType.IP
        device.deviceType = DeviceType.DVR
        device.udid = UDID.NETSDK
        var index = deviceTreeModel.appendDevice(device, folder)
        var back = deviceTreeModel.itemAsDevice(index)
        var found = deviceTreeModel.indexByPath("/Office/Cams/Door")
        return [index.valid, back.name, back.address, back.mediaPort, back.type === ItemType.Device,
                deviceTreeModel.data(index, TreeModel.DisplayTextRole), deviceTreeModel.data(index, 257),
                deviceTreeModel.data(index, TreeModel.PathRole), found === index,
                deviceTreeModel.itemAsFolder(index).isValid()].join("|")
    )");
    EXPECT_EQ(answer.toString(), "true|Door|10.0.0.5|34567|true|Door|Door|/Office/Cams/Door|true|false");
    EXPECT_EQ(treetest::describe(*m_manager.model()), "F:Office(D:Zeta,F:Cams(D:Door)),D:Gate");
}

TEST_F(TreeQml, ViewWithChannelsFromQml)
{
    // The two channels differ in name and channelID, so they do not compare as the same. The path
    // example gains a leading slash, loses the trailing one and has its double slash made single:
    // a//b/ becomes /a/b.
    const QVariant answer = run(R"(
        var view = deviceTreeManager.createView()
        view.name = "Wall"
        view.viewType = 4
        var first = deviceTreeManager.createViewChannel()
        first.name = "cam1"
        first.channelID = 2
        var second = deviceTreeManager.createViewChannel()
        second.name = "cam2"
        var index = deviceTreeModel.appendView(view, [first, second])
        var same = deviceTreeManager.areViewChannelsSame(first, second)
        return [index.valid, deviceTreeViewModel.rowCount(deviceTreeViewModel.indexByPath("/Wall")),
                deviceTreeModel.rowCount(index), same, deviceTreeManager.normalizePath("a//b/")].join("|")
    )");
    EXPECT_EQ(answer.toString(), "true|2|0|false|/a/b") << "channels show in the view model only";
}

TEST_F(TreeQml, ForEachAndMoveThroughTheProxy)
{
    // The walk gives a parent before its children, so Zeta comes between Office and Gate. moveItem
    // answers the item's index at its new place, which is why its parent can be read from it.
    const QVariant answer = run(R"(
        var names = []
        deviceTreeModel.qmlForEach(function(index) {
            names.push(deviceTreeModel.data(index, TreeModel.NameRole)); return true })
        var moved = deviceTreeModel.moveItem(deviceTreeModel.indexByPath("/Gate"),
                                             deviceTreeModel.indexByPath("/Office"), true, false)
        return names.join(",") + "|" + deviceTreeModel.item(moved).name + "|" +
               deviceTreeModel.item(moved.parent).name
    )");
    EXPECT_EQ(answer.toString(), "Office,Zeta,Gate|Gate|Office");
}

// A question or a network step keeps the index of its item while the tree changes under it:
// rows inserted before it, a neighbour removed, a device's values rewritten (which sorts again).
// The kept index still designates that item; a plain index of the same row no longer does.
TEST_F(TreeQml, KeptIndexFollowsItsItemWhileRowsChange)
{
    // Gate starts at row 1, after Office. With Alpha and Beta added the rows read Office, Alpha,
    // Beta, Gate; renaming Alpha to Hall makes them Office, Beta, Gate, Hall. Row 1 is then Beta,
    // while the kept index still gives Gate.
    const QVariant answer = run(R"(
        var asked = deviceTreeModel.indexByPath("/Gate")
        var kept = deviceTreeModel.keepIndex(asked)
        var row = asked.row
        function camera(name) {
            var d = deviceTreeManager.createDevice()
            d.name = name
            d.address = "127.0.0.1"
            return d
        }
        deviceTreeModel.appendDevice(camera("Alpha"))
        deviceTreeModel.appendDevice(camera("Beta"))
        deviceTreeModel.removeItem(deviceTreeModel.indexByPath("/Office/Zeta"))
        var renamed = deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Alpha"))
        renamed.name = "Hall"
        deviceTreeModel.setDevice(renamed, deviceTreeModel.indexByPath("/Alpha"))
        var stale = deviceTreeModel.item(deviceTreeModel.index(row, 0)).name
        var name = deviceTreeModel.item(kept).name
        var address = deviceTreeModel.itemAsDevice(kept)
        address.address = "127.0.0.9"
        deviceTreeModel.setDevice(address, kept)
        deviceTreeModel.removeItem(kept)
        return [kept.valid, row, stale, name].join("|")
    )");
    EXPECT_EQ(answer.toString(), "false|1|Beta|Gate") << "the kept index is invalid once its item is removed";
    // The described model keeps the order of adding, so Hall stands where Alpha was, before Beta,
    // unlike the sorted rows the snippet sees.
    EXPECT_EQ(treetest::describe(*m_manager.model()), "F:Office,D:Hall,D:Beta")
        << "Gate and only Gate is removed";
}

// An item gone while the question was open leaves a kept index that acts on nothing, even when
// another item now holds its row.
TEST_F(TreeQml, KeptIndexOfAGoneItemActsOnNothing)
{
    // The new device has the same name, path and row as the removed one, so only the identity of
    // the item can tell them apart.
    const QVariant answer = run(R"(
        var kept = deviceTreeModel.keepIndex(deviceTreeModel.indexByPath("/Gate"))
        deviceTreeModel.removeItem(deviceTreeModel.indexByPath("/Gate"))
        var d = deviceTreeManager.createDevice()
        d.name = "Gate"
        deviceTreeModel.appendDevice(d)
        var before = deviceTreeModel.rowCount()
        var other = deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Gate"))
        other.address = "127.0.0.9"
        deviceTreeModel.setDevice(other, kept)
        deviceTreeModel.removeItem(kept)
        return [kept.valid, !deviceTreeModel.itemAsDevice(kept).isValid(), before,
                deviceTreeModel.itemAsDevice(deviceTreeModel.indexByPath("/Gate")).address].join("|")
    )");
    // The last field is empty because the new Gate was given no address, and the one written
    // through the kept index did not reach it. The count of 2 is Office and the new Gate.
    EXPECT_EQ(answer.toString(), "false|true|2|");
    EXPECT_EQ(treetest::describe(*m_manager.model()), "F:Office(D:Zeta),D:Gate");
}

// A filter that hides the item, an index of another model or no index keep nothing.
TEST_F(TreeQml, KeepIndexOnlyOfVisibleRowsOfItsOwnModel)
{
    // The kept index is read twice: while the filter hides Gate, and after the filter is cleared.
    // It stays invalid the second time, so showing the row again does not revive it.
    const QVariant answer = run(R"(
        var hidden = deviceTreeModel.keepIndex(deviceTreeModel.indexByPath("/Gate"))
        deviceTreeModel.setFilter("zeta")
        var hiddenValid = hidden.valid
        deviceTreeModel.setFilter("")
        return [hiddenValid, hidden.valid,
                deviceTreeModel.keepIndex(deviceTreeViewModel.indexByPath("/Gate")).valid,
                deviceTreeModel.keepIndex(deviceTreeModel.indexByPath("/Nowhere")).valid,
                deviceTreeModel.keepIndex(deviceTreeModel.indexByPath("/Office")).valid].join("|")
    )");
    EXPECT_EQ(answer.toString(), "false|false|false|false|true");
    EXPECT_EQ(treetest::describe(*m_manager.model()), "F:Office(D:Zeta),D:Gate");
}

TEST_F(TreeQml, SearchCredentialsFromAScriptArray)
{
    // No layer runs here: the search ends at once, the pairs are what is checked.
    run(R"(deviceTreeSearchModel.startSearch([["admin", "pw1"], ["a", "b", "c"], "ab", 5, ["root", ""]]))");
    // Entries with three values, a plain string and a number are dropped, even though "ab" has a
    // length of two. An empty password is allowed, so the root pair stays.
    const SearchModel::Credentials expected{{"admin", "pw1"}, {"root", ""}};
    EXPECT_EQ(m_manager.searchModel()->credentials(), expected);
    // The script only starts the search; this waits for its work to end before the fixture
    // destroys the manager.
    EXPECT_TRUE(m_manager.waitForWork(10000));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
