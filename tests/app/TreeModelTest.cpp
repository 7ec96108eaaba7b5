// The tree's item model, its proxies and the manager, each under QAbstractItemModelTester.
#include "DeviceTree/Loader.h"
#include "support/TreeFixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using namespace DeviceTree;
using treetest::describe;
using treetest::TreeFixture;

Device namedDevice(const QString& name, const QString& address = "10.0.0.9")
{
    Device device;
    device.setName(name);
    device.connectionType = ConnectionType::IP;
    device.address = address;
    return device;
}

// An empty subclass gives these tests their own suite name and lets the parameterised suites below
// derive from it. Trees are written as text: F is a folder, D a device, V a view and C a view's
// channel, with children in brackets and "D:@address" for a device without a name.
class TreeModel : public TreeFixture
{};

// ---- moves

struct MoveCase
{
    const char* name;
    const char* tree;
    const char* source; // path
    const char* target; // path; "" for the root
    // True asks for a place inside the target, false for a place next to it. When the target is a
    // device or a view, even true ends up beside it.
    bool toFolder;
    // Picks the side of the target when the item goes next to it: true is ahead of it, false is
    // after it.
    bool before;
    // The empty string is free to mean refusal, because a tree in which a move succeeded still
    // holds the moved item and so never describes as empty.
    const char* expected; // "" when refused
};

// GoogleTest finds this through the argument's namespace and prints the row's name in test
// listings and failures. Without it the struct would be shown as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class Moves : public TreeModel, public testing::WithParamInterface<MoveCase>
{};

TEST_P(Moves, MoveAsTheTableSays)
{
    const MoveCase& c = GetParam();
    load(c.tree);
    // Taken after loading and before the move, so that a refusal can be shown to leave the tree
    // exactly as it was.
    const QString before = tree();
    const QModelIndex source = at(c.source);
    const QModelIndex target = QString(c.target).isEmpty() ? QModelIndex() : at(c.target);
    // A mistyped source path must stop the test here. Otherwise the invalid index would be refused
    // by moveItem, and a row that expects a refusal would pass for the wrong reason.
    ASSERT_TRUE(source.isValid());
    const QModelIndex moved = model().moveItem(source, target, c.toFolder, c.before);
    // Save requests are gathered and delivered by the event loop, so m_saves means something only
    // after this turn.
    turnEventLoop();
    if (QString(c.expected).isEmpty()) {
        EXPECT_FALSE(moved.isValid());
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(m_saves, 0);
    } else {
        ASSERT_TRUE(moved.isValid());
        // The returned index must be the item at its new place. The name is taken from the source
        // path, "/A/a1" giving "a1", because the old index no longer describes the item after the
        // move.
        EXPECT_EQ(model().itemFromIndex(moved)->getName(), QString(c.source).section('/', -1));
        EXPECT_EQ(tree(), c.expected);
        EXPECT_EQ(m_saves, 1);
    }
}

// Moving down within one parent has to allow for the gap the item leaves: taking a from row 0
// shifts c from row 2 to row 1, so "after c" is row 2 and "before c" is row 1. Moving c up before
// a needs no such correction. IntoView ends with an unchanged tree but is still an accepted move
// with one save, while IntoItsOwnFolder is refused and saves nothing.
INSTANTIATE_TEST_SUITE_P(
    TreeModel, Moves,
    testing::Values(MoveCase{"IntoFolder", "F:A(D:a1),D:d", "/d", "/A", true, false, "F:A(D:a1,D:d)"},
                    MoveCase{"FirstAfterThird", "D:a,D:b,D:c", "/a", "/c", false, false, "D:b,D:c,D:a"},
                    MoveCase{"FirstBeforeThird", "D:a,D:b,D:c", "/a", "/c", false, true, "D:b,D:a,D:c"},
                    MoveCase{"ThirdBeforeFirst", "D:a,D:b,D:c", "/c", "/a", false, true, "D:c,D:a,D:b"},
                    MoveCase{"NextToItemInOtherFolder", "F:A(D:a1,D:a2),D:d", "/d", "/A/a1", false, false,
                             "F:A(D:a1,D:d,D:a2)"},
                    MoveCase{"OutToRoot", "F:A(D:a1),D:d", "/A/a1", "", true, false, "F:A,D:d,D:a1"},
                    MoveCase{"ToFolderNextToDevice", "F:A(D:a1),D:d", "/d", "/A/a1", true, false,
                             "F:A(D:a1,D:d)"},
                    MoveCase{"FolderIntoOwnSubfolder", "F:A(F:B(D:b)),D:d", "/A", "/A/B", true, false, ""},
                    MoveCase{"IntoItsOwnFolder", "F:A(D:a1),D:d", "/A/a1", "/A", true, false, ""},
                    MoveCase{"NextToViewChannel", "V:v(C:c1,C:c2),D:d", "/d", "/v/c1", false, false, ""},
                    MoveCase{"IntoView", "V:v(C:c1),D:d", "/d", "/v", true, false, "V:v(C:c1),D:d"},
                    MoveCase{"ViewChannelOut", "V:v(C:c1,C:c2),F:A", "/v/c1", "/A", true, false, ""},
                    MoveCase{"RootWithoutFolderFlag", "F:A(D:a1)", "/A/a1", "", false, false, ""}));

TEST_F(TreeModel, MoveIntoViewLandsBesideIt)
{
    // A view is no folder: "into" it means next to it, among the view's siblings.
    load("V:v(C:c1),F:A(D:d)");
    // With before false the device lands after v and ahead of F:A. It starts in another folder so
    // that the landing place shows; in the table's IntoView row the device already stands beside
    // the view.
    const QModelIndex moved = model().moveItem(at("/A/d"), at("/v"), true, false);
    ASSERT_TRUE(moved.isValid());
    EXPECT_EQ(tree(), "V:v(C:c1),D:d,F:A");
}

TEST_F(TreeModel, MoveNextToDeviceChannelIsRefused)
{
    load("D:rec,D:d");
    DeviceChannel channel;
    channel.setName("ch1");
    // The channel is hung under a device, not a view. appendItem accepts that parent, although
    // appendDevice refuses a device as parent.
    const QModelIndex channelIndex = model().appendItem(channel, at("/rec"));
    ASSERT_TRUE(channelIndex.isValid());
    // A place next to the channel would be a place among the children of the device rec. Moving
    // and inserting must both refuse it, and the tree must still show the channel alone under rec.
    EXPECT_FALSE(model().moveItem(at("/d"), channelIndex, false, false).isValid());
    EXPECT_FALSE(model().insertDevice(namedDevice("n"), channelIndex, false, false).isValid());
    EXPECT_EQ(tree(), "D:rec(C:ch1),D:d");
}

// ---- inserts

struct InsertCase
{
    const char* name;
    const char* tree;
    const char* target;
    // Has the meaning it has in MoveCase: inside the target when true, next to it when false, with
    // views again falling back to a place beside them.
    bool toFolder;
    bool before;
    // Empty when the insert is refused. The EmptyTree row begins with an empty tree, but its
    // result is "D:n", so the two meanings do not collide.
    const char* expected;
};

void PrintTo(const InsertCase& c, std::ostream* os)
{
    *os << c.name;
}

class Inserts : public TreeModel, public testing::WithParamInterface<InsertCase>
{};

TEST_P(Inserts, InsertAsTheTableSays)
{
    const InsertCase& c = GetParam();
    load(c.tree);
    const QString before = tree();
    // An empty target becomes the invalid index, which stands for the root.
    const QModelIndex target = QString(c.target).isEmpty() ? QModelIndex() : at(c.target);
    const QModelIndex inserted = model().insertDevice(namedDevice("n"), target, c.toFolder, c.before);
    turnEventLoop();
    if (QString(c.expected).isEmpty()) {
        EXPECT_FALSE(inserted.isValid());
        // A refused insert must leave neither a changed tree nor a save behind it.
        EXPECT_EQ(tree(), before);
        EXPECT_EQ(m_saves, 0);
    } else {
        ASSERT_TRUE(inserted.isValid());
        EXPECT_EQ(model().itemFromIndex(inserted)->getName(), "n");
        EXPECT_EQ(tree(), c.expected);
        EXPECT_EQ(m_saves, 1);
    }
}

// The root is accepted as a target while the tree is empty, even with toFolder false, but refused
// once it holds D:a, even with toFolder true. This differs from moveItem, which takes an item out
// to a non-empty root when toFolder is true. A folder named without the flag is treated as a
// neighbour, so n lands after A and not in it.
INSTANTIATE_TEST_SUITE_P(
    TreeModel, Inserts,
    testing::Values(InsertCase{"EmptyTree", "", "", false, false, "D:n"},
                    InsertCase{"IntoFolder", "F:A(D:a1),D:d", "/A", true, false, "F:A(D:a1,D:n),D:d"},
                    InsertCase{"AfterDevice", "D:a,D:b", "/a", false, false, "D:a,D:n,D:b"},
                    InsertCase{"BeforeDevice", "D:a,D:b", "/b", false, true, "D:a,D:n,D:b"},
                    InsertCase{"BesideFolderWithoutFlag", "F:A,D:b", "/A", false, false, "F:A,D:n,D:b"},
                    InsertCase{"RootOfNonEmptyTree", "D:a", "", true, false, ""},
                    InsertCase{"AmongViewChannels", "V:v(C:c1)", "/v/c1", false, false, ""},
                    InsertCase{"IntoView", "V:v(C:c1)", "/v", true, false, "V:v(C:c1),D:n"}));

TEST_F(TreeModel, AppendRefusesParentsThatAreNoFolder)
{
    load("V:v(C:c1),D:d,F:A");
    // Appending is stricter than inserting: with a view as parent, insertDevice falls back to a
    // place beside it, while appendDevice refuses.
    EXPECT_FALSE(model().appendDevice(namedDevice("n"), at("/v")).isValid());
    EXPECT_FALSE(model().appendDevice(namedDevice("n"), at("/d")).isValid());
    EXPECT_FALSE(model().appendView(View(), {}, at("/d")).isValid());
    const QModelIndex appended = model().appendDevice(namedDevice("n"), at("/A"));
    ASSERT_TRUE(appended.isValid());
    Device notADevice = namedDevice("x");
    // The parent is a proper folder here, so the refusal comes from the item's own type. The
    // append that follows shows that a refused one leaves the folder usable.
    notADevice.setTypeUnknown();
    EXPECT_FALSE(model().appendDevice(notADevice, at("/A")).isValid());
    EXPECT_TRUE(model().appendDevice(namedDevice("m"), at("/A")).isValid());
    turnEventLoop();
    EXPECT_EQ(tree(), "V:v(C:c1),D:d,F:A(D:n,D:m)");
    EXPECT_EQ(m_saves, 1) << "two appends in one turn, one save";
}

TEST_F(TreeModel, InsertFolderReusesFoldersAndIgnoresDevicesOfTheSameName)
{
    // The device B has the name of the folder about to be created. The lookup must pass over it
    // and add a folder B beside it, so A ends up with two children named B.
    load("F:A(D:B)");
    const QModelIndex created = model().insertFolder("/A/B/C");
    ASSERT_TRUE(created.isValid());
    EXPECT_EQ(tree(), "F:A(D:B,F:B(F:C))");
    // Repeated and trailing slashes are dropped, so this is the same path as "/A/B/C" and must
    // give back the folder that already exists instead of creating another.
    const QModelIndex again = model().insertFolder("//A/B//C/");
    EXPECT_EQ(again, created);
    EXPECT_EQ(tree(), "F:A(D:B,F:B(F:C))");
    // A path without any name in it creates nothing and answers with an invalid index, not with
    // the root's children.
    EXPECT_FALSE(model().insertFolder("/").isValid());
    turnEventLoop();
    EXPECT_EQ(m_saves, 1);
}

TEST_F(TreeModel, AppendViewBuildsChannelsAndRefusesOversizedViews)
{
    load("F:A");
    View view;
    view.setName("Lobby");
    ViewChannel first;
    first.setName("cam1");
    first.channelID = 3;
    const QModelIndex created =
        model().appendView(view, {QVariant::fromValue(first), QVariant(42)}, at("/A"));
    ASSERT_TRUE(created.isValid());
    EXPECT_EQ(tree(), "F:A(V:Lobby(C:cam1,C:))");
    EXPECT_EQ(model().itemAsViewChannel(model().index(0, 0, created)).channelID, 3);
    EXPECT_EQ(model().itemAsViewChannel(model().index(1, 0, created)).channelID, 0);

    // A refused view is reported through a signal as well as by the invalid index, and the count
    // below expects exactly one.
    QSignalSpy refused(&model(), &Model::changeRefused);
    QVariantList tooMany;
    // The loop runs up to and including the limit, which gives one channel more than a view may
    // hold.
    for (int i = 0; i <= Loader::maxViewChannels; ++i)
        tooMany << QVariant::fromValue(first);
    EXPECT_FALSE(model().appendView(view, tooMany, at("/A")).isValid());
    EXPECT_EQ(refused.count(), 1);
    // Dropping the first entry leaves exactly maxViewChannels, the largest view that must still be
    // accepted.
    QVariantList most = tooMany.mid(1);
    EXPECT_TRUE(model().appendView(view, most, at("/A")).isValid());

    // What is shown is what the file keeps: both views come back.
    Manager reloaded(nullptr);
    ASSERT_TRUE(reloaded.importConfigRoot(m_manager.toJson()));
    EXPECT_EQ(reloaded.modelRoot().child(0)->childCount(), 2);
    EXPECT_EQ(reloaded.modelRoot().child(0)->child(1)->childCount(), Loader::maxViewChannels);
}

TEST_F(TreeModel, AppendedPlaceholdersOfAnyKindSaveSafely)
{
    load("F:A");
    Device device = namedDevice("dev");
    // Appended as plain items by kind; the tree must still hold a real device to write.
    EXPECT_TRUE(model().appendItem(device, at("/A")).isValid());
    // This is a copy, so the changes to its type and name leave the folder A in the tree alone.
    // The check on the saved "Folder" object below depends on that.
    Item placeholder = model().item(at("/A"));
    placeholder.setTypeUnknown();
    placeholder.setName("loading");
    EXPECT_TRUE(model().appendItem(placeholder, at("/A")).isValid());
    const QJsonArray saved = m_manager.toJson();
    // A is the first and sole root item, and its children are the device and the placeholder; the
    // writer must leave out the placeholder without losing the device beside it.
    const QJsonArray children = saved[0]["Folder"]["children"].toArray();
    ASSERT_EQ(children.size(), 1) << "the placeholder is not stored";
    EXPECT_EQ(children[0]["Device"]["name"].toString(), "dev");
}

TEST_F(TreeModel, RemoveAndClearChildren)
{
    load("F:A(D:a1,D:a2),D:d");
    model().removeItem(at("/A/a1"));
    EXPECT_EQ(tree(), "F:A(D:a2),D:d");
    // An invalid index stands for the root, and removing it must do nothing. Both root items are
    // still there in the next check.
    model().removeItem(QModelIndex());
    model().clearChildren(at("/A"));
    EXPECT_EQ(tree(), "F:A,D:d");
    turnEventLoop();
    EXPECT_EQ(m_saves, 1) << "clearChildren does not save";
}

// ---- paths, highlight and check

TEST_F(TreeModel, PathTable)
{
    // Home is row 0 and Gate row 1 at the root; inside Home, Cams is row 0 and the unnamed device
    // row 1.
    load("F:Home(F:Cams(D:Door),D:@10.0.0.5),D:Gate");
    struct Case
    {
        const char* path;
        bool numeric;
        const char* expected; // name of the item found, "" for none
    };
    // Names are matched with their case, so "/home" finds nothing, while a missing leading slash
    // or an extra trailing one does no harm. Numeric paths are rows counted from zero: "/0/0/0"
    // goes from Home to Cams to Door, and "/7" lies beyond the two root rows.
    const Case cases[] = {{"/Home/Cams/Door", false, "Door"},
                          {"Home/Cams/", false, "Cams"},
                          {"/home", false, ""},
                          {"/", false, ""},
                          {"", false, ""},
                          {"/Gate/x", false, ""},
                          {"/0/0/0", true, "Door"},
                          {"/1", true, "Gate"},
                          {"/0/x", true, ""},
                          {"/0/-1", true, ""},
                          {"/0/+1", true, ""},
                          {"/7", true, ""}};
    for (const Case& c : cases) {
        const QModelIndex found =
            c.numeric ? model().indexByNumericPath(c.path) : model().indexByPath(c.path);
        EXPECT_EQ(found.isValid() ? model().itemFromIndex(found)->getName() : QString(), QString(c.expected))
            << c.path;
        if (found.isValid()) {
            const Item* item = model().itemFromIndex(found);
            // The two ways of addressing must agree: the numeric path of an item that was found,
            // by name or by rows, leads back to the same index.
            EXPECT_EQ(model().indexByNumericPath(item->getNumericPath()), found) << c.path;
        }
    }
    // The normal form has one leading slash, single slashes between names and none at the end.
    // Empty input becomes "/", the root.
    EXPECT_EQ(Manager::normalizePath(""), "/");
    EXPECT_EQ(Manager::normalizePath("/"), "/");
    EXPECT_EQ(Manager::normalizePath("//a///b//"), "/a/b");
    EXPECT_EQ(Manager::normalizePath("a"), "/a");
}

TEST_F(TreeModel, SingleHighlightAndItsSave)
{
    load("F:A(D:a1,D:a2),D:d");
    EXPECT_FALSE(model().getHighlighted().isValid());
    model().setHighlighted(at("/A/a1"));
    // Setting a highlight takes it away from the item that had it, so that at most one item is
    // highlighted in the tree.
    model().setHighlighted(at("/d"));
    EXPECT_EQ(model().getHighlighted(), at("/d"));
    EXPECT_FALSE(model().itemFromIndex(at("/A/a1"))->isHighlighted());
    // With a parent given, the search covers what lies under it; the highlighted d stands outside
    // A.
    EXPECT_FALSE(model().getHighlighted(at("/A")).isValid());
    // The alternative highlight is a separate flag. Clearing the main highlight on the next line
    // must leave it set.
    model().setAltHighlighted(at("/A/a2"));
    model().setHighlighted(QModelIndex()); // the root only clears
    EXPECT_FALSE(model().getHighlighted().isValid());
    EXPECT_TRUE(model().itemFromIndex(at("/A/a2"))->isAltHighlighted());
    turnEventLoop();
    EXPECT_EQ(m_saves, 1) << "a burst of flag changes is one save";
}

TEST_F(TreeModel, CheckedStates)
{
    load("");
    // An empty tree counts as not all checked, although "all of nothing" could also be taken as
    // true.
    EXPECT_FALSE(model().isAllChecked());
    EXPECT_FALSE(model().isAnyChecked());
    load("F:A(D:a1,D:a2),D:d");
    model().setChecked(at("/A/a1"), true);
    EXPECT_TRUE(model().isAnyChecked());
    EXPECT_TRUE(model().isAnyChecked(at("/A")));
    EXPECT_FALSE(model().isAnyChecked(at("/d")));
    EXPECT_FALSE(model().isAllChecked(at("/A")));
    model().setChecked(at("/A"), true);
    model().setChecked(at("/A/a2"), true);
    EXPECT_TRUE(model().isAllChecked(at("/A")));
    // Everything under A is checked by now, but d at the root is not, and that is enough to make
    // the answer for the whole tree false.
    EXPECT_FALSE(model().isAllChecked());
    model().setChecked(at("/d"), true);
    EXPECT_TRUE(model().isAllChecked());
    turnEventLoop();
    // The loop is turned first so that the save owed to the checks above is delivered before the
    // counter is cleared. Otherwise it would be counted against the calls below.
    m_saves = 0;
    model().setChecked(at("/d"), true); // no change, no signal
    model().setExpanded(at("/A"), true);
    // Expanding applies to folders; on a device the call is ignored, as the last check shows.
    // Expanding A does take effect, but it is not a change that asks for a save.
    model().setExpanded(at("/d"), true);
    turnEventLoop();
    EXPECT_EQ(m_saves, 0);
    EXPECT_TRUE(model().itemFromIndex(at("/A"))->isExpanded());
    EXPECT_FALSE(model().itemFromIndex(at("/d"))->isExpanded());
}

TEST_F(TreeModel, SetDeviceThenMoveLeavesOneCopy)
{
    load("F:A,D:d");
    Device changed = namedDevice("d");
    changed.address = "10.1.1.1";
    model().setDevice(changed, at("/d"));
    model().setDevice(changed, at("/A")); // not a device: ignored
    EXPECT_EQ(model().itemAsFolder(at("/A")).getType(), ItemType::Folder);
    // The move has to carry the whole device along. The address set just before must be found at
    // the new place, and the old place must be gone.
    ASSERT_TRUE(model().moveItem(at("/d"), at("/A"), true, false).isValid());
    EXPECT_EQ(tree(), "F:A(D:d)");
    EXPECT_EQ(model().itemAsDevice(at("/A/d")).address, "10.1.1.1");
    // Asking for a folder as a device gives an invalid Device, not one filled from the folder.
    EXPECT_FALSE(model().itemAsDevice(at("/A")).isValid());
}

TEST_F(TreeModel, ForEachVisitsDepthFirstAndStops)
{
    load("F:A(D:a1,F:B(D:b1)),D:d");
    QQmlEngine engine;
    // The model needs the engine to hand its indexes to a script function in qmlForEach. The C++
    // forEach takes a plain callable.
    model().setScriptEngine(&engine);
    QStringList visited;
    EXPECT_TRUE(model().forEach(
        [&](const QModelIndex& index) {
            visited << model().itemFromIndex(index)->getName();
            // Returning true goes on to the next item. forEach itself answers true when no
            // callback has stopped it.
            return true;
        },
        QModelIndex()));
    EXPECT_EQ(visited.join(','), "A,a1,B,b1,d");

    engine.globalObject().setProperty("seen", 0);
    // The counter is raised before the comparison, so the calls return true, true and then false
    // at 3 < 3. The walk must end there, leaving two of the five items unvisited.
    const QJSValue stopAtThird = engine.evaluate("(function(index) { seen++; return seen < 3; })");
    EXPECT_FALSE(model().qmlForEach(stopAtThird));
    EXPECT_EQ(engine.globalObject().property("seen").toInt(), 3);
    // A value that is not a function is answered with false instead of being called.
    EXPECT_FALSE(model().qmlForEach(QJSValue(5)));
}

// ---- proxies

struct SortCase
{
    const char* name;
    const char* tree;
    const char* filter;
    // What the filter proxy describes once the row's filter is set, with its sorting applied.
    const char* filterShows;
    // What the folder proxy describes at the same moment. The filter text belongs to the other
    // proxy and must not affect this one.
    const char* folderShows;
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class Proxies : public TreeModel, public testing::WithParamInterface<SortCase>
{};

TEST_P(Proxies, SortAndFilterAsTheTableSays)
{
    const SortCase& c = GetParam();
    load(c.tree);
    m_manager.filterProxyModel()->setFilter(c.filter);
    EXPECT_EQ(describe(*m_manager.filterProxyModel()), c.filterShows);
    EXPECT_EQ(describe(*m_manager.folderProxyModel()), c.folderShows);
    // The check that follows counts the text "C:" in both descriptions, so names in the table must
    // not contain that text themselves.
    m_manager.filterProxyModel()->setFilter("");
    EXPECT_EQ(describe(*m_manager.viewProxyModel()).count("C:"), QString(c.tree).count("C:"))
        << "the view proxy shows every channel";
}

// Folders come first, then views, then devices, and each kind is sorted by the locale: a, ä, b, Z,
// where code points would give Z, a, b, ä. A device without a name sorts and filters by its
// address. Matching ignores case; a match keeps its ancestors visible, and a matching folder keeps
// its contents. A view can match through a channel although the channel itself gets no row. With
// no match at all, the folder proxy still shows A.
INSTANTIATE_TEST_SUITE_P(
    TreeModel, Proxies,
    testing::Values(
        SortCase{"FoldersViewsDevices", "D:b,D:A,V:y(C:c),F:z", "", "F:z,V:y,D:A,D:b", "F:z"},
        SortCase{"LocaleOrderNotCodePoints", "D:b,D:\u00e4,D:Z,D:a", "", "D:a,D:\u00e4,D:b,D:Z", ""},
        SortCase{"UnnamedDeviceByAddress", "D:m,D:@10.0.0.2,D:a", "", "D:10.0.0.2,D:a,D:m", ""},
        SortCase{"NestedFoldersSorted", "F:b(D:y,F:x),F:a", "", "F:a,F:b(F:x,D:y)", "F:a,F:b(F:x)"},
        SortCase{"FilterKeepsAncestorsOfMatch", "F:Home(F:Sub(D:Cam 1,D:Door)),D:Gate", "cam",
                 "F:Home(F:Sub(D:Cam 1))", "F:Home(F:Sub)"},
        SortCase{"FilterKeepsEverythingBelowMatchingFolder", "F:Cameras(D:x,D:y),D:Gate", "CAM",
                 "F:Cameras(D:x,D:y)", "F:Cameras"},
        SortCase{"FilterByAddressOfUnnamedDevice", "D:@10.9.9.9,D:Gate", "9.9", "D:10.9.9.9", ""},
        SortCase{"ChannelsNeverShow", "V:Wall(C:cam),D:Gate", "", "V:Wall,D:Gate", ""},
        SortCase{"ViewMatchedByChannelName", "V:Wall(C:Lobby cam),D:Gate", "lobby", "V:Wall", ""},
        SortCase{"NothingMatches", "F:A(D:x),D:y", "zzz", "", "F:A"}));

TEST_F(TreeModel, UnnamedCloudDeviceIsFoundByItsId)
{
    load("F:A");
    Device pid;
    pid.connectionType = ConnectionType::PID;
    pid.zentravoID = "ZX-771";
    pid.address = "10.0.0.3";
    model().appendDevice(pid, at("/A"));
    // The part of the ID is given in lower case, and it is enough to find and show the device,
    // with its folder kept as an ancestor.
    m_manager.filterProxyModel()->setFilter("zx-7");
    EXPECT_EQ(describe(*m_manager.filterProxyModel()), "F:A(D:ZX-771)");
    // For a device connected by its ID the address is not searched, although one is set.
    m_manager.filterProxyModel()->setFilter("10.0.0.3");
    EXPECT_EQ(describe(*m_manager.filterProxyModel()), "");
}

TEST_F(TreeModel, FilterFollowsRenames)
{
    load("F:A(D:x),D:y");
    FilterProxyModel& filter = *m_manager.filterProxyModel();
    filter.setFilter("door");
    EXPECT_EQ(describe(filter), "");
    // The new name reaches the filter as a data change. Both x and its folder A were hidden, so
    // the proxy has to bring back the parent as well as the row itself.
    model().setDevice(namedDevice("Front door"), at("/A/x"));
    EXPECT_EQ(describe(filter), "F:A(D:Front door)");
}

TEST_F(TreeModel, ProxyForwardsOnItsOwnIndexes)
{
    load("F:b(D:d2,D:d1),F:a");
    FilterProxyModel& proxy = *m_manager.filterProxyModel();
    const QModelIndex b = proxy.indexByPath("/b");
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.row(), 1) << "sorted after a";
    // Row 0 of the sorted proxy is d1, which is row 1 in the model. Passing rows on without
    // mapping them would reach d2.
    const QModelIndex d1 = proxy.index(0, 0, b);
    EXPECT_EQ(proxy.item(d1).getName(), "d1");
    proxy.setHighlighted(d1);
    EXPECT_EQ(proxy.getHighlighted(), d1);

    // A move through the proxy resets it and answers the moved item's new proxy index.
    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);
    // The reset ends the life of b and d1 as proxy indexes, so from here on the test works with
    // the returned index and with fresh lookups.
    const QModelIndex moved = proxy.moveItem(d1, proxy.indexByPath("/a"), true, false);
    EXPECT_EQ(reset.count(), 1);
    ASSERT_TRUE(moved.isValid());
    EXPECT_EQ(moved.model(), &proxy);
    EXPECT_EQ(proxy.item(moved).getName(), "d1");
    EXPECT_EQ(proxy.item(moved.parent()).getName(), "a");

    // A highlighted item the proxy hides is no index of it.
    model().setHighlighted(at("/b"));
    EXPECT_EQ(m_manager.folderProxyModel()->getHighlighted(),
              m_manager.folderProxyModel()->indexByPath("/b"));
    model().setHighlighted(at("/b/d2"));
    EXPECT_FALSE(m_manager.folderProxyModel()->getHighlighted().isValid());

    // Hidden rows reach a script as invalid indexes.
    QQmlEngine engine;
    model().setScriptEngine(&engine);
    engine.globalObject().setProperty("valid", 0);
    engine.globalObject().setProperty("invalid", 0);
    const QJSValue count =
        engine.evaluate("(function(index) { if (index.valid) valid++; else invalid++; return true; })");
    EXPECT_TRUE(m_manager.folderProxyModel()->qmlForEach(count));
    // The walk covers the four items of the model, not the proxy's rows: folders a and b arrive as
    // valid indexes, devices d1 and d2 as invalid ones.
    EXPECT_EQ(engine.globalObject().property("valid").toInt(), 2);
    EXPECT_EQ(engine.globalObject().property("invalid").toInt(), 2);
}

// ---- manager

TEST_F(TreeModel, ConfigurationAndCloudSwitchRoundTrip)
{
    EXPECT_EQ(m_manager.getRootType(), RootType::Unknown);
    // Both spies are created before the first load, because that load is part of the counts
    // checked below.
    QSignalSpy picker(&m_config, &Config::devicePickerChanged);
    QSignalSpy rootChanged(&m_manager, &Manager::rootChanged);
    const QString original = "F:Home(F:Cams(D:Door,D:Yard),V:Wall(C:c1,C:c2)),D:Gate,D:@10.0.0.7";
    load(original);
    EXPECT_EQ(m_manager.getRootType(), RootType::Config);
    EXPECT_EQ(picker.count(), 1);
    EXPECT_EQ(picker.last().at(0).toInt(), -1);
    const QString shown = tree();
    const QJsonArray stored = m_manager.toJson();

    Root cloud(RootType::Cloud);
    auto folder = std::make_unique<Folder>();
    folder->setName("Shop");
    cloud.appendChild(std::move(folder));
    // Stores the edited configuration tree before another root takes its place. The next test
    // makes the same switch without this call.
    m_manager.saveRoot();
    ASSERT_TRUE(m_manager.importCloudRoot(cloud));
    EXPECT_EQ(m_manager.getRootType(), RootType::Cloud);
    EXPECT_EQ(tree(), "F:Shop");
    model().insertDevice(namedDevice("cloud-only"), at("/Shop"), true, false);
    // toJson goes on answering with the configuration tree while the cloud tree is shown, so the
    // device just added to Shop must not appear in it.
    EXPECT_EQ(m_manager.toJson(), stored) << "cloud edits never reach config.dat";

    // Despite its name this call changes state: it puts the configuration tree back as the one
    // shown.
    m_manager.getConfigRoot();
    EXPECT_EQ(m_manager.getRootType(), RootType::Config);
    EXPECT_EQ(tree(), shown);
    EXPECT_EQ(m_manager.toJson(), stored);
    // One for the load, one for the switch to the cloud and one for the way back.
    EXPECT_EQ(rootChanged.count(), 3);
    EXPECT_EQ(picker.last().at(0).toInt(), -1);
    // The cloud tree was kept as it was left.
    ASSERT_EQ(m_manager.cloudRoot().childCount(), 1);
    EXPECT_EQ(m_manager.cloudRoot().child(0)->childCount(), 1);
}

TEST_F(TreeModel, CloudSwitchWithoutSaveRootKeepsTheConfigurationTree)
{
    load("F:A(D:a1)");
    // An edit made after loading, so the comparison fails if the switch goes back to the tree as
    // it was loaded instead of as it stood.
    model().insertFolder("/B");
    const QJsonArray stored = m_manager.toJson();
    ASSERT_TRUE(m_manager.importCloudRoot(Root(RootType::Cloud)));
    EXPECT_EQ(m_manager.toJson(), stored);
}

// Writes the calls it receives into one list of texts, so a single comparison covers which calls
// were made, their order and their window numbers.
class RecordingConnector : public ItemConnector
{
public:
    void connectDevice(const Device& device, int windowID) override
    {
        log << QString("device %1 %2").arg(device.getName()).arg(windowID);
    }
    void connectView(const View& view, int windowID) override
    {
        log << QString("view %1 %2 %3").arg(view.getName()).arg(view.childCount()).arg(windowID);
    }
    void disconnectWindow(int windowID) override { log << QString("off %1").arg(windowID); }
    QStringList log;
};

TEST_F(TreeModel, ConnectAndUpdateTheConnectedDevice)
{
    load("F:A(D:a1),V:v(C:c1,C:c2)");
    RecordingConnector connector;
    m_manager.setItemConnector(&connector);
    model().connectItem(at("/A"), 0); // a folder: nothing
    // No device is connected at this point, so there is no entry to update. The same holds after
    // the view is opened in window 1: the tree must not change.
    m_manager.updateConnectedDevice(namedDevice("ignored"));
    model().connectItem(at("/v"), 1);
    m_manager.updateConnectedDevice(namedDevice("ignored"));
    EXPECT_EQ(tree(), "F:A(D:a1),V:v(C:c1,C:c2)");

    model().connectItem(at("/A/a1"), 0);
    // Keeps the name a1 because the checks below find the item by its path.
    Device updated = namedDevice("a1");
    updated.address = "10.7.7.7";
    m_manager.updateConnectedDevice(updated);
    EXPECT_EQ(model().itemAsDevice(at("/A/a1")).address, "10.7.7.7");
    turnEventLoop();
    EXPECT_EQ(m_saves, 1);

    m_manager.disconnectItem(1); // another window going leaves the main window's device connected
    updated.address = "10.8.8.8";
    m_manager.updateConnectedDevice(updated);
    EXPECT_EQ(model().itemAsDevice(at("/A/a1")).address, "10.8.8.8");
    m_manager.disconnectItem(0); // the main window forgets it
    updated.address = "10.9.9.9";
    m_manager.updateConnectedDevice(updated);
    // The address stays at the value written before window 0 was disconnected; the later update no
    // longer has an entry to go to.
    EXPECT_EQ(model().itemAsDevice(at("/A/a1")).address, "10.8.8.8");
    EXPECT_EQ(connector.log.join(';'), "view v 2 1;device a1 0;off 1;off 0");
}

TEST_F(TreeModel, SearchModelChangesNeverSave)
{
    load("D:d");
    SearchModel& search = *m_manager.searchModel();
    for (int i = 0; i < 3; ++i)
        search.onDeviceFound(namedDevice(QString("found%1").arg(i)), i + 1);
    search.setChecked(search.index(0, 0), true);
    search.setHighlighted(search.index(1, 0));
    turnEventLoop();
    EXPECT_EQ(m_saves, 0);
    EXPECT_EQ(describe(search), "D:found0,D:found1,D:found2");
    SearchProxyModel& proxy = *m_manager.searchProxyModel();
    proxy.setFilterCheckedItems(true);
    EXPECT_EQ(describe(proxy), "D:found0");
    // The proxy has to react to the changed check mark itself; the filter is not set again before
    // the next check.
    search.setChecked(search.index(0, 0), false);
    EXPECT_EQ(describe(proxy), "") << "unchecking hides at once";
}

// ---- answers of a LAN search

struct AnswersCase
{
    const char* name;
    const char* answers;  // "mac@address" in the order they arrive, comma-separated
    int checkedRow;       // checked by the user after the first answer; -1 for none
    const char* expected; // the rows' "address" ("+" when checked), comma-separated
};

void PrintTo(const AnswersCase& c, std::ostream* os)
{
    *os << c.name;
}

class SearchAnswers : public TreeModel, public testing::WithParamInterface<AnswersCase>
{};

TEST_P(SearchAnswers, OneRowPerDeviceWithItsNewestAnswer)
{
    const AnswersCase& c = GetParam();
    load("");
    SearchModel& search = *m_manager.searchModel();
    QSignalSpy found(&search, &SearchModel::deviceFound);
    const QStringList answers = QString(c.answers).split(',');
    for (int i = 0; i < answers.size(); ++i) {
        Device device = namedDevice("", answers[i].section('@', 1));
        device.mac = answers[i].section('@', 0, 0);
        search.onDeviceFound(device, i + 1);
        // The check mark is set between the first and the second answer, so a later answer for the
        // same device has to update the row without clearing it.
        if (i == 0 && c.checkedRow >= 0)
            search.setChecked(search.index(c.checkedRow, 0), true);
    }
    QStringList rows;
    for (int row = 0; row < search.rowCount(); ++row) {
        const QModelIndex index = search.index(row, 0);
        rows << search.itemAsDevice(index).address + (search.itemFromIndex(index)->isChecked() ? "+" : "");
    }
    EXPECT_EQ(rows.join(',').toStdString(), c.expected);
    // The signal is sent for each answer, also for one that updates an existing row. In
    // TwiceBetweenOthers that makes three signals, the last one carrying a count of 2.
    ASSERT_EQ(found.size(), answers.size());
    EXPECT_EQ(found.last().at(1).toInt(), search.rowCount()) << "the count is of devices, not of answers";
    QSignalSpy finished(&search, &SearchModel::searchFinished);
    // The search reports the number of answers, and the model must pass on its number of rows
    // instead.
    search.onSearchFinished(true, answers.size());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(1).toInt(), search.rowCount());
    EXPECT_EQ(m_saves, 0);
}

// Answers belong to one device when their MACs are equal without regard to case. The newest
// address then replaces the old one in the same row, and the order of first appearance is kept.
// Devices without a MAC cannot be told to be the same, so they stay separate.
INSTANTIATE_TEST_SUITE_P(
    TreeModel, SearchAnswers,
    testing::Values(AnswersCase{"TwoDevices", "00:12:41:5a:00:01@10.0.0.1,00:12:41:5a:00:02@10.0.0.2", -1,
                                "10.0.0.1,10.0.0.2"},
                    AnswersCase{"OneDeviceTwice", "00:12:41:5a:00:55@10.0.0.5,00:12:41:5a:00:55@10.0.0.5", -1,
                                "10.0.0.5"},
                    AnswersCase{"MacInOtherCaseNewestAddress",
                                "00:12:41:5a:00:55@10.0.0.5,00:12:41:5A:00:55@10.0.0.6", -1, "10.0.0.6"},
                    AnswersCase{"CheckKeptThroughSecondAnswer",
                                "aa:bb:cc:dd:ee:01@10.0.0.1,aa:bb:cc:dd:ee:01@10.0.0.7", 0, "10.0.0.7+"},
                    AnswersCase{
                        "TwiceBetweenOthers",
                        "aa:bb:cc:dd:ee:01@10.0.0.1,aa:bb:cc:dd:ee:02@10.0.0.2,AA:BB:CC:DD:EE:01@10.0.0.1",
                        -1, "10.0.0.1,10.0.0.2"},
                    AnswersCase{"NoMacIsNeverMerged", "@10.0.0.1,@10.0.0.2", -1, "10.0.0.1,10.0.0.2"}));

TEST_F(TreeModel, EveryChangeOfABurstIsOneAtomicSaveToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.dat");
    // Links the tree to the configuration, so that saving the file asks the manager for the tree.
    m_config.setTreeStore(&m_manager);
    int fileSaves = 0;
    ConfigSaver saver([&] {
        ++fileSaves;
        return m_config.saveToFile(path);
    });
    QObject::connect(&m_manager, &Manager::saveRequested, &saver, &ConfigSaver::requestSave);
    load("F:A,D:d");
    // Saves caused by loading the tree are not part of what is counted.
    fileSaves = 0;
    for (int i = 0; i < 50; ++i)
        model().appendDevice(namedDevice(QString("n%1").arg(i)), at("/A"));
    model().setHighlighted(at("/d"));
    model().moveItem(at("/d"), at("/A"), true, false);
    EXPECT_EQ(fileSaves, 0) << "nothing is written inside the burst";
    turnEventLoop();
    EXPECT_EQ(fileSaves, 1);

    Config reader;
    Manager readBack(&reader);
    // The store has to be set before the file is loaded, since it is what receives the tree read
    // from it.
    reader.setTreeStore(&readBack);
    ASSERT_TRUE(reader.loadFromFile(path));
    // The 50 appended devices and d, which was moved into the folder.
    EXPECT_EQ(readBack.modelRoot().child(0)->childCount(), 51);

    // Leaves a save waiting for the event loop. saveNow writes at once, and the turn after it must
    // not write again, which would make the count 3.
    model().setChecked(at("/A/d"), true);
    EXPECT_TRUE(saver.saveNow()) << "the forced save at shutdown";
    turnEventLoop();
    EXPECT_EQ(fileSaves, 2) << "a forced save clears the pending one";
}

} // namespace

int main(int argc, char** argv)
{
    // Sorting follows the user's locale; the tests fix one (its collation comes with ICU, so the
    // system needs no locale data installed).
    qputenv("LC_ALL", "en_US.UTF-8");
    // Posted events and queued saves need an application object before the event loop can be
    // turned.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Tests defined further down, after main, run as well: they register themselves during static
    // initialisation, before main is entered.
    return RUN_ALL_TESTS();
}

namespace {

// A device's new account reaches every entry of that device (by its identity: the address and
// port, not the name or the place), in folders and saved views alike, and no other entry.
TEST_F(TreeModel, ANewAccountReachesEveryEntryOfThatDeviceOnly)
{
    // cam, again and the view's channel share the fixture's default address; the unnamed device
    // has its own and must keep its password.
    load("F:site(D:cam,D:@10.0.0.2),D:again,V:view(C:a)");
    Device changed = model().itemAsDevice(at("/site/cam"));
    changed.password = QStringLiteral("n3w");
    QSignalSpy shown(&model(), &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(m_manager.updateDeviceAccount(changed));

    QMap<QString, QString> passwords; // path (or address) -> password
    model().forEach(
        [&](const QModelIndex& index) {
            const Item* item = model().itemFromIndex(index);
            if (item->getType() == ItemType::Device) {
                const auto* device = static_cast<const Device*>(item);
                // The unnamed device is keyed by its address, which is how the expected map lists
                // it.
                passwords[device->getName().isEmpty() ? device->address : item->getPath()] = device->password;
            } else if (item->getType() == ItemType::ViewChannel) {
                // A view channel carries its own copy of the device, so the new password has to be
                // written there separately from the folder entries.
                passwords[item->getPath()] = static_cast<const ViewChannel*>(item)->device.password;
            }
            return true;
        },
        QModelIndex());
    const QMap<QString, QString> expected{
        {"/site/cam", "n3w"}, {"10.0.0.2", "pw"}, {"/again", "n3w"}, {"/view/a", "n3w"}};
    EXPECT_EQ(passwords, expected);
    // One change signal for each entry that was altered: two devices and one view channel. The
    // untouched device sends none.
    EXPECT_EQ(shown.count(), 3);
    // What config.dat stores follows.
    EXPECT_EQ(QJsonDocument(m_manager.toJson()).toJson().count("\"n3w\""), 3);

    // The result tells whether an entry was altered. Here the entries found already hold this
    // password; below, no entry has the address.
    EXPECT_FALSE(m_manager.updateDeviceAccount(changed)) << "nothing left to change";
    Device unknown = changed;
    unknown.address = QStringLiteral("10.0.0.77");
    EXPECT_FALSE(m_manager.updateDeviceAccount(unknown));
}

} // namespace

namespace {

// The account reaches every copy the client holds, whichever tree is shown: with a cloud tree
// shown, the configuration tree kept aside (what config.dat stores) follows; the search panel's
// found device follows too, so that pressing it again logs in with the password the device has.
TEST_F(TreeModel, ANewAccountReachesEveryCopyOfTheDeviceWhicheverTreeIsShown)
{
    const struct
    {
        const char* name;
        bool cloudShown;
    } cases[] = {{"the configuration tree shown", false}, {"a cloud tree shown", true}};
    for (const auto& c : cases) {
        load("F:site(D:cam),D:@10.0.0.2");
        Device changed = model().itemAsDevice(at("/site/cam"));
        SearchModel& found = *m_manager.searchModel();
        // The search model keeps its rows from the first case to the second, so it is emptied
        // here. endResetModel completes the reset for anything attached to the model.
        found.resetRoot();
        found.endResetModel();
        const QModelIndex foundCam = found.appendDevice(changed);
        const QModelIndex foundOther = found.appendDevice(model().itemAsDevice(model().index(1, 0)));
        ASSERT_TRUE(foundCam.isValid() && foundOther.isValid()) << c.name;
        if (c.cloudShown) {
            Root cloud(RootType::Cloud);
            // The cloud tree gets a copy made before the password is changed below, so it starts
            // out with the old one.
            cloud.appendChild(std::make_unique<Device>(changed));
            ASSERT_TRUE(m_manager.importCloudRoot(cloud)) << c.name;
        }
        // Created after the rows were appended, so the count below concerns the account update
        // alone.
        QSignalSpy foundShown(&found, &QAbstractItemModel::dataChanged);
        m_saves = 0;
        changed.password = QStringLiteral("n3w");

        EXPECT_TRUE(m_manager.updateDeviceAccount(changed)) << c.name;
        turnEventLoop();

        EXPECT_EQ(m_saves, 1) << c.name;
        // toJson describes the configuration tree in both cases, so cam is counted once and the
        // copy in the cloud tree is not.
        EXPECT_EQ(QJsonDocument(m_manager.toJson()).toJson().count("\"n3w\""), 1) << c.name;
        EXPECT_EQ(found.itemAsDevice(foundCam).password, QStringLiteral("n3w")) << c.name;
        EXPECT_EQ(found.itemAsDevice(foundOther).password, QStringLiteral("pw")) << c.name;
        EXPECT_EQ(foundShown.count(), 1) << c.name;
        if (c.cloudShown) {
            EXPECT_EQ(model().itemAsDevice(model().index(0, 0)).password, QStringLiteral("n3w")) << c.name;
            // Brings the configuration tree back so that the final check can look up "/site/cam"
            // in both cases.
            m_manager.getConfigRoot();
        }
        EXPECT_EQ(model().itemAsDevice(at("/site/cam")).password, QStringLiteral("n3w")) << c.name;
    }
}

} // namespace
