/*
 * Checks the in-memory device tree and the Loader that turns it into JSON and back. The item tests
 * build trees by hand and look at rows, parents, paths, copies and equality. The loader tests
 * either save such a tree to a JSON array or import JSON text into a Root and look at what was
 * kept. Both groups take filled devices from makeDevice, whose fixed login, password and channel
 * count some expectations repeat. WarningCapture takes over Qt's process-wide message handler, so
 * it has to be constructed before the import whose log a test inspects.
 */
#include "DeviceTree/ConfigTree.h"
#include "DeviceTree/Loader.h"

#include <QJsonDocument>
#include <QVariant>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace DeviceTree;

// The caller owns the result and can hand it to appendChild or copy from it. Port 0 and NETSDK are
// the defaults, so a test names only the values it is about.
std::unique_ptr<Device> makeDevice(const QString& name, ConnectionType::Enum connection,
                                   const QString& address, int port = 0, UDID::Enum udid = UDID::NETSDK)
{
    auto device = std::make_unique<Device>();
    device->setName(name);
    device->udid = udid;
    device->deviceType = DeviceType::DVR;
    device->connectionType = connection;
    device->address = address;
    device->mediaPort = port;
    device->login = "admin";
    // The text form test searches for exactly this password, and its expected string ends in the
    // channel count 4 set below; change them together.
    device->password = "s3cret";
    device->channelCount = 4;
    return device;
}

// Malformed text gives an empty array rather than an error, so a typing mistake in a test's JSON
// shows up as missing children.
QJsonArray parseArray(const char* text)
{
    return QJsonDocument::fromJson(text).array();
}

// Collects warnings so tests can check what the log would show.
class WarningCapture
{
public:
    // The lines are shared by all captures, so they are emptied before the handler goes in;
    // otherwise messages of an earlier capture would count for this one.
    WarningCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&WarningCapture::handle); }
    // Puts back the handler that was active before, so captures must end in the reverse order of
    // their creation, as scopes ensure.
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // The message type is ignored, so debug and critical messages are recorded along with
    // warnings.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; }
    // Static because Qt takes a plain function pointer as handler, which has no object to write
    // into.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

TEST(DeviceTreeItems, ChildOperationsKeepRowsAndParents)
{
    Root root(RootType::Config);
    for (int i = 0; i < 3; ++i) {
        auto folder = std::make_unique<Folder>();
        folder->setName(QString("F%1").arg(i));
        root.appendChild(std::move(folder));
    }
    // Appending null is ignored: the count stays at the three folders F0, F1 and F2.
    root.appendChild(nullptr);
    EXPECT_EQ(root.childCount(), 3);

    // Removing F0 must move the others up: F1 goes from row 1 to row 0 and F2 from row 2 to row 1.
    root.removeChild(0);
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.child(0)->getName(), "F1");
    EXPECT_EQ(root.child(0)->row(), 0);
    EXPECT_EQ(root.child(1)->row(), 1);

    auto inserted = std::make_unique<Folder>();
    inserted->setName("X");
    // Inserting at 1 puts X between F1 and F2, so F2 is pushed back to row 2.
    root.insertChild(std::move(inserted), 1);
    EXPECT_EQ(root.child(1)->getName(), "X");
    EXPECT_EQ(root.child(2)->row(), 2);
    EXPECT_EQ(root.child(1)->parent(), &root);

    // Taking a child passes its ownership to the caller and cuts both links to the tree: the row
    // becomes -1 and the parent null. A row outside the range gives null.
    auto taken = root.takeChild(1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->row(), -1);
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(root.takeChild(5), nullptr);
    EXPECT_EQ(root.child(-1), nullptr);
    root.removeChild(7); // out of range: nothing
    EXPECT_EQ(root.childCount(), 2);
}

TEST(DeviceTreeItems, ExpansionNeedsChildren)
{
    Folder folder;
    // An item without children refuses to expand, and the refused request is not remembered: the
    // folder has to be expanded again once it has a child.
    folder.setExpanded(true);
    EXPECT_FALSE(folder.isExpanded());
    folder.appendChild(std::make_unique<Folder>());
    folder.setExpanded(true);
    EXPECT_TRUE(folder.isExpanded());
    // Losing the last child collapses the folder by itself.
    folder.removeChild(0);
    EXPECT_FALSE(folder.isExpanded());
}

TEST(DeviceTreeItems, PathsAndDescendants)
{
    Root root;
    auto home = std::make_unique<Folder>();
    home->setName("Home");
    // The raw pointer stays valid after the move below, because moving a unique_ptr changes the
    // owner and not the address of the folder.
    Folder* homePtr = home.get();
    // This unnamed folder takes row 0, so that Home lands on row 1 and the numeric path cannot be
    // right by chance.
    root.appendChild(std::make_unique<Folder>());
    root.appendChild(std::move(home));
    for (int i = 0; i < 3; ++i)
        homePtr->appendChild(makeDevice("", ConnectionType::IP, "10.0.0.1"));
    homePtr->appendChild(makeDevice("Cam", ConnectionType::IP, "10.0.0.2"));
    const Item* cam = homePtr->child(3);

    EXPECT_EQ(root.getPath(), "/");
    EXPECT_EQ(cam->getPath(), "/Home/Cam");
    // Numeric paths are made of rows: Home is row 1 of the root and Cam is row 3 of Home, after
    // three unnamed devices.
    EXPECT_EQ(cam->getNumericPath(), "/1/3");
    EXPECT_EQ(homePtr->child(0)->getPath(), "/Home"); // an unnamed device adds nothing
    EXPECT_TRUE(cam->isDescendantOf(&root));
    EXPECT_TRUE(cam->isDescendantOf(homePtr));
    // An item does not count as its own descendant.
    EXPECT_FALSE(cam->isDescendantOf(cam));
}

TEST(DeviceTreeItems, IsSameTable)
{
    struct Case
    {
        const char* name;
        ConnectionType::Enum connection;
        const char* addressA;
        int portA;
        UDID::Enum udidA;
        const char* addressB;
        int portB;
        UDID::Enum udidB;
        bool same;
    };
    // For IP, blanks around the address are ignored, the port counts, and an undefined udid
    // matches a defined one while two different defined ones do not. For MAC, letter case and the
    // port (0 against 9) are ignored. With an Unknown connection even equal values do not make two
    // devices the same.
    const Case cases[] = {
        {"trailing blank, one udid 0", ConnectionType::IP, "10.0.0.1 ", 80, UDID::UNDEFINED, "10.0.0.1", 80,
         UDID::NETSDK, true},
        {"ports differ", ConnectionType::IP, "10.0.0.1", 80, UDID::NETSDK, "10.0.0.1", 81, UDID::NETSDK,
         false},
        {"udids differ", ConnectionType::IP, "10.0.0.1", 80, UDID::NETSDK, "10.0.0.1", 80, UDID::RSSDK,
         false},
        {"mac case", ConnectionType::MAC, "00:1A:2B:3C:4D:5E", 0, UDID::NETSDK, "00:1a:2b:3c:4d:5e", 9,
         UDID::NETSDK, true},
        {"unknown never", ConnectionType::Unknown, "a", 0, UDID::NETSDK, "a", 0, UDID::NETSDK, false},
    };
    for (const auto& c : cases) {
        // The two names differ in every case, so a true result also shows that the name plays no
        // part.
        auto a = makeDevice("a", c.connection, c.addressA, c.portA, c.udidA);
        auto b = makeDevice("b", c.connection, c.addressB, c.portB, c.udidB);
        EXPECT_EQ(a->isSame(*b), c.same) << c.name;
    }
    // For PID connections the ID decides, and unlike a MAC address it is compared with letter
    // case: "AbC" and "abc" are two devices.
    auto a = makeDevice("a", ConnectionType::PID, "");
    auto b = makeDevice("b", ConnectionType::PID, "");
    a->zentravoID = "AbC";
    b->zentravoID = "abc";
    EXPECT_FALSE(a->isSame(*b));
    b->zentravoID = "AbC";
    EXPECT_TRUE(a->isSame(*b));

    ViewChannel first, second;
    // The channel holds its device by value, so this copies the device and later changes to it
    // would not reach the channel.
    first.device = *a;
    second.device = *b;
    first.position = 1;
    EXPECT_TRUE(first.isSame(second)); // position does not count
    second.channelID = 2;
    EXPECT_FALSE(first.isSame(second));
}

// What QML is handed of a tree item is a plain item value; it tells whether the item is expanded.
TEST(DeviceTreeItems, PlainItemValueKeepsTheExpansion)
{
    auto folder = std::make_unique<Folder>();
    folder->appendChild(makeDevice("D", ConnectionType::IP, "10.0.0.1"));
    folder->setExpanded(true);
    const Item value = folder->basePart();
    const Item copied(value);
    EXPECT_TRUE(copied.expandedFlag());
    // Assignment is checked apart from copy construction, since either of them could drop the flag
    // without the other.
    Item assigned;
    assigned = value;
    EXPECT_TRUE(assigned.expandedFlag());
    folder->setExpanded(false);
    // A new value has to be taken after collapsing, because the earlier ones are copies that keep
    // the state they were made with.
    EXPECT_FALSE(Item(folder->basePart()).expandedFlag());
}

TEST(DeviceTreeItems, CopiesAreDeepAndIndependent)
{
    auto folder = std::make_unique<Folder>();
    folder->setName("F");
    folder->appendChild(makeDevice("D", ConnectionType::IP, "10.0.0.1"));
    folder->setExpanded(true);
    Folder copy(*folder);
    // The copy starts collapsed although its source is expanded and it has a child, unlike the
    // plain item value in the test above.
    EXPECT_FALSE(copy.isExpanded());
    ASSERT_EQ(copy.childCount(), 1);
    EXPECT_NE(copy.child(0), folder->child(0));
    // A copied child must point to the copy; a parent pointer taken over from the source would
    // dangle after the reset below.
    EXPECT_EQ(copy.child(0)->parent(), &copy);
    folder.reset(); // the copy's children survive the source
    EXPECT_EQ(copy.child(0)->getName(), "D");

    // A value through a variant, as QML and queued signals pass it.
    const QVariant value = QVariant::fromValue(copy);
    const Folder back = value.value<Folder>();
    EXPECT_EQ(back.childCount(), 1);

    Device target;
    // The temporary device lives until the end of this statement, so the target must have its own
    // copies of the values by then.
    target.copyProperties(*makeDevice("Other", ConnectionType::MAC, "00:11:22:33:44:55"));
    EXPECT_EQ(target.getName(), "Other");
    EXPECT_EQ(target.address, "00:11:22:33:44:55");
    EXPECT_EQ(target.getType(), ItemType::Device);
}

TEST(DeviceTreeItems, TextFormLeavesPasswordOut)
{
    const auto device = makeDevice("NVR", ConnectionType::IP, "10.0.0.1", 34567);
    const QString text = device->toString(";");
    // The order of the fields is fixed and empty ones keep their separators, so each value is
    // found by position: the port 34567 is the eighth field and the channel count 4 the last.
    EXPECT_EQ(text, "NVR;Device;NETSDK;DVR;IP;10.0.0.1;;34567;admin;;0;;;;;1;1;1;4");
    EXPECT_FALSE(text.contains("s3cret"));
    Device back;
    ASSERT_TRUE(back.fromString(text, ";"));
    EXPECT_EQ(back.address, "10.0.0.1");
    EXPECT_EQ(back.mediaPort, 34567);
    EXPECT_EQ(back.channelCount, 4);
    // Three fields are too few for a device, and the text is refused.
    EXPECT_FALSE(back.fromString("NVR;Device;NETSDK", ";"));
    Folder folder;
    folder.setName("Home");
    EXPECT_EQ(folder.toString("|"), "Home|Folder");
}

TEST(DeviceTreeItems, ViewChannelExtDefaultsAndConversion)
{
    // Only the range 0 to 1 is checked for x, over several fresh channels, so the test holds for
    // whichever default inside it is chosen. The window width has the exact default -1.
    for (int i = 0; i < 20; ++i) {
        const ViewChannelExt channel;
        EXPECT_GE(channel.x, 0.0f);
        EXPECT_LE(channel.x, 1.0f);
        EXPECT_EQ(channel.videoWindowW, -1.0f);
    }
    ViewChannel plain;
    plain.setName("C");
    plain.position = 3;
    plain.device.address = "10.1.1.1";
    // Converting takes over the position and the device but not the type, and the video window
    // starts hidden.
    const ViewChannelExt converted(plain);
    EXPECT_EQ(converted.getType(), ItemType::ViewChannelExt);
    EXPECT_EQ(converted.position, 3);
    EXPECT_EQ(converted.device.address, "10.1.1.1");
    EXPECT_FALSE(converted.videoWindowVisible);
}

TEST(DeviceTreeLoader, RoundTripOfEveryKind)
{
    Root root;
    auto folder = std::make_unique<Folder>();
    folder->setName("Home");
    folder->appendChild(makeDevice("NVR", ConnectionType::IP, "192.168.1.10", 34567));
    auto view = std::make_unique<View>();
    view->setName("Lobby");
    view->viewType = 4;
    auto channel = std::make_unique<ViewChannel>();
    channel->setName("Cam1");
    channel->channelID = 2;
    channel->position = 1;
    channel->device = *makeDevice("NVR", ConnectionType::IP, "192.168.1.10", 34567);
    auto ext = std::make_unique<ViewChannelExt>();
    ext->setName("Cam2");
    // 0.25 and 0.5 have exact binary forms, so the way from float to JSON number and back cannot
    // change them.
    ext->x = 0.25f;
    ext->y = 0.5f;
    ext->videoWindowW = 320;
    ext->videoWindowVisible = true;
    ext->device = *makeDevice("Cam", ConnectionType::MAC, "00:1A:2B:3C:4D:5E");
    view->appendChild(std::move(channel));
    view->appendChild(std::move(ext));
    folder->appendChild(std::move(view));
    root.appendChild(std::move(folder));

    QJsonArray saved;
    Loader(&root).save(saved);
    // Each item is an object with one member named after its kind, and its children are a nested
    // array of such objects.
    const QJsonArray folderChildren = saved[0].toObject()["Folder"].toObject()["children"].toArray();
    const QJsonObject device = folderChildren[0].toObject()["Device"].toObject();
    // QJsonObject returns its keys sorted, so the expected list must be in alphabetical order. The
    // password is part of the saved form, although the text form leaves it out.
    EXPECT_EQ(device.keys(), (QStringList{"address", "channelCount", "connectionType", "deviceType", "login",
                                          "mediaPort", "name", "password", "udid", "zentravoID"}));
    EXPECT_EQ(device["connectionType"].toString(), "IP");
    const QJsonArray viewChildren = folderChildren[1].toObject()["View"].toObject()["children"].toArray();
    const QJsonObject extJson = viewChildren[1].toObject()["ViewChannelExt"].toObject();
    // The stored key is spelt differently from the C++ member. Saving and loading share this
    // spelling, and changing it on one side alone would lose the flag in a round trip.
    EXPECT_TRUE(extJson["videoWindowVisisble"].toBool());
    EXPECT_FALSE(extJson.contains("videoWindowVisible"));

    Root back;
    ASSERT_TRUE(Loader(&back).importArray(saved));
    QJsonArray again;
    Loader(&back).save(again);
    // Comparing two saves covers every stored value at once, but a value that is neither saved nor
    // loaded would go unnoticed; hence the direct checks of loaded members below.
    EXPECT_EQ(again, saved);
    // The path follows the rows built above: Home, then the view after the device, then the second
    // channel.
    const auto* backExt = static_cast<const ViewChannelExt*>(back.child(0)->child(1)->child(1));
    EXPECT_FLOAT_EQ(backExt->x, 0.25f);
    EXPECT_EQ(backExt->device.connectionType, ConnectionType::MAC);
}

TEST(DeviceTreeLoader, BadElementsAreSkippedWithoutSecrets)
{
    const QJsonArray array = parseArray(R"([
        {"DeviceChannel": {"name": "x"}},
        {"Root": {"name": "x"}},
        {"Junk": {"name": "x"}},
        {},
        {"Folder": {}},
        {"Device": {"name": "NoUdid", "deviceType": "DVR", "connectionType": "IP", "address": "a",
                    "zentravoID": "", "mediaPort": 1, "login": "u", "password": "topsecret"}},
        {"View": {"name": "V", "viewType": 1, "children": [
            {"ViewChannel": {"name": "c", "channelID": 0, "position": 0,
                             "device": {"name": "d", "password": "innersecret"}}},
            {"ViewChannel": {"name": "c", "channelID": 0,
                             "device": {"name": "d", "password": "channelsecret"}}}]}},
        {"Folder": {"name": "Kept", "children": []}},
        {"Folder": {"name": "Z", "children": []}, "Device": {"name": "D", "udid": 1, "deviceType": "Camera",
                    "connectionType": "Nope", "address": "a", "zentravoID": "", "mediaPort": "x",
                    "login": "", "password": ""}}
    ])");
    Root root;
    WarningCapture capture;
    // The import reports success although six of the nine elements are dropped; a bad element
    // costs only itself.
    EXPECT_TRUE(Loader(&root).importArray(array));
    ASSERT_EQ(root.childCount(), 3);
    EXPECT_EQ(root.child(0)->getName(), "V");
    EXPECT_EQ(root.child(0)->childCount(), 0); // its rejected channel is left out
    EXPECT_EQ(root.child(1)->getName(), "Kept");
    const auto* device = static_cast<const Device*>(root.child(2)); // "Device" comes before "Folder"
    EXPECT_EQ(device->getType(), ItemType::Device);
    // Unrecognised names such as "Camera" and "Nope" become Unknown, and the text "x" for a port
    // becomes 0. Such values do not reject the device, whereas the missing udid further up does.
    EXPECT_EQ(device->deviceType, DeviceType::Unknown);
    EXPECT_EQ(device->connectionType, ConnectionType::Unknown);
    EXPECT_EQ(device->mediaPort, 0);
    EXPECT_EQ(device->channelCount, 0); // absent

    const QString log = capture.lines().join('\n');
    EXPECT_EQ(capture.lines().filter("Invalid item type.").size(), 3);
    EXPECT_TRUE(log.contains("Invalid device item."));
    EXPECT_TRUE(log.contains("Invalid view item."));
    // Each password is different, so a failure tells which one leaked: that of a top-level device,
    // of a device in a channel with a position, or of one in a channel without.
    EXPECT_FALSE(log.contains("topsecret"));
    EXPECT_FALSE(log.contains("innersecret"));
    EXPECT_FALSE(log.contains("channelsecret"));
    // The mask must appear, otherwise a loader that logged no elements at all would pass the three
    // checks above.
    EXPECT_TRUE(log.contains("***"));
}

TEST(DeviceTreeLoader, LegacyImportAcceptsDevicesWithoutUdid)
{
    const QString text = QString::fromUtf8(R"([{"Device": {"name": "Камера", "deviceType": "IPC",
        "connectionType": "PID", "address": "", "zentravoID": "ID1", "mediaPort": 0, "login": "a",
        "password": "b"}}])");
    Root root;
    // The loader needs a name here because legacyFormat is asked about the import it has just
    // done.
    Loader loader(&root);
    ASSERT_TRUE(loader.import(text));
    EXPECT_TRUE(loader.legacyFormat());
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_EQ(root.child(0)->getName(), QString::fromUtf8("Камера"));
    EXPECT_EQ(static_cast<const Device*>(root.child(0))->udid, UDID::UNDEFINED);

    // The same text through importArray loses its device: only import accepts a missing udid.
    Root strict;
    Loader(&strict).importArray(QJsonDocument::fromJson(text.toUtf8()).array());
    EXPECT_EQ(strict.childCount(), 0);

    // Text that is not JSON and JSON whose top level is an object instead of an array are both
    // refused.
    EXPECT_FALSE(Loader(&root).import("{not json"));
    EXPECT_FALSE(Loader(&root).import(R"({"Folder": {}})"));
}

TEST(DeviceTreeLoader, ViewOverTheChannelLimit)
{
    Root root;
    auto view = std::make_unique<View>();
    view->setName("Big");
    // The "<=" makes one channel more than the limit.
    for (int i = 0; i <= Loader::maxViewChannels; ++i) {
        auto channel = std::make_unique<ViewChannel>();
        channel->device = *makeDevice("d", ConnectionType::IP, "10.0.0.1");
        view->appendChild(std::move(channel));
    }
    root.appendChild(std::move(view));
    QJsonArray saved;
    Loader(&root).save(saved);
    ASSERT_EQ(saved.size(), 1);
    // The view is not written, but its place in the array remains as an empty object.
    EXPECT_TRUE(saved[0].toObject().isEmpty());

    // A stored view of 1025 channels is skipped and the read still succeeds.
    QJsonArray children;
    // These channels have no device, which alone would merely leave them out and keep the view, as
    // with "V" in the bad elements test. That the whole view is missing is therefore due to their
    // number.
    for (int i = 0; i <= Loader::maxViewChannels; ++i)
        children.append(QJsonObject{{"ViewChannel", QJsonObject{{"name", "c"}}}});
    const QJsonArray stored{
        QJsonObject{{"View", QJsonObject{{"name", "Big"}, {"viewType", 64}, {"children", children}}}}};
    Root back;
    EXPECT_TRUE(Loader(&back).importArray(stored));
    EXPECT_EQ(back.childCount(), 0);
}

TEST(DeviceTreeLoader, ViewChannelExtWithoutPlaceReadsZero)
{
    const QJsonArray array = parseArray(R"([{"View": {"name": "V", "viewType": 1, "children": [
        {"ViewChannelExt": {"name": "c", "channelID": 1, "position": 0, "videoWindowVisible": true,
            "device": {"name": "d", "udid": 1, "deviceType": "DVR", "connectionType": "IP", "address": "a",
                       "zentravoID": "", "mediaPort": 1, "login": "", "password": ""}}}]}}])");
    Root root;
    Loader(&root).importArray(array);
    ASSERT_EQ(root.childCount(), 1);
    const auto* channel = static_cast<const ViewChannelExt*>(root.child(0)->child(0));
    // Members missing from the JSON read as 0, not as the constructor's defaults; the width would
    // otherwise be -1.
    EXPECT_EQ(channel->x, 0.0f);
    EXPECT_EQ(channel->y, 0.0f);
    EXPECT_EQ(channel->videoWindowW, 0.0f);
    EXPECT_FALSE(channel->videoWindowVisible); // only the misspelt member is read
}

TEST(DeviceTreeLoader, SaveItemRejectsKindsWithoutJsonForm)
{
    Root root;
    QJsonObject object;
    // A Root and a DeviceChannel cannot be saved as items: the call returns false and leaves the
    // object as it was.
    EXPECT_FALSE(Loader(&root).saveItem(object, &root));
    DeviceChannel channel;
    EXPECT_FALSE(Loader(&root).saveItem(object, &channel));
    EXPECT_TRUE(object.isEmpty());
}

struct UdidCase
{
    // Raw JSON text put into the document as it stands, so a quoted entry becomes a JSON string
    // and not a number.
    const char* udid;
    UDID::Enum stored;
    bool warned;
};

// A "udid" is checked against the enumeration on load: a number outside it keeps the device, with
// its family unknown and a warning, instead of storing an invalid enumeration value.
TEST(DeviceTreeLoader, UdidOutsideTheEnumerationIsKeptAsUndefined)
{
    // 8 lies below the valid 9 and is still refused, so membership counts and not a range. 0 is
    // itself a member and gives no warning. A number too large for an int, or a string, also ends
    // as undefined, but without a warning.
    const UdidCase cases[] = {
        {"1", UDID::NETSDK, false},       {"9", UDID::HSSDK, false},         {"0", UDID::UNDEFINED, false},
        {"8", UDID::UNDEFINED, true},     {"99", UDID::UNDEFINED, true},     {"-1", UDID::UNDEFINED, true},
        {"1e10", UDID::UNDEFINED, false}, {"\"1\"", UDID::UNDEFINED, false},
    };
    for (const UdidCase& c : cases) {
        const QByteArray text =
            QStringLiteral(
                R"([{"Device": {"name": "D", "udid": %1, "deviceType": "DVR", "connectionType": "IP",
                "address": "a", "zentravoID": "", "mediaPort": 1, "login": "u", "password": "p"}}])")
                .arg(QLatin1String(c.udid))
                .toUtf8();
        const QJsonArray array = parseArray(text.constData());
        Root root;
        // A new capture for each case empties the lines, so a warning from the previous case
        // cannot count for this one.
        WarningCapture capture;
        Loader(&root).importArray(array);
        ASSERT_EQ(root.childCount(), 1) << c.udid;
        EXPECT_EQ(static_cast<const Device*>(root.child(0))->udid, c.stored) << c.udid;
        EXPECT_EQ(!capture.lines().filter("Invalid device udid").isEmpty(), c.warned) << c.udid;
    }
}

} // namespace
