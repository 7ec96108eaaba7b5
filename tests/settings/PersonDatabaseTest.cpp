// The person database's models and operations: the table and its sorting proxy under Qt's model
// tester, the page count, the selection on a sorted proxy, the photo checks and rules, and the
// loads, adds, edits and deletes against a simulated face-recognising camera.
#include "SettingsController.h"
#include "SiteFixture.h"
#include "WaitUntil.h"
#include "zsim/Device.h"
#include "zsim/persons/PersonDatabaseService.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;

// The number goes into both the outer id and the inner PersonId. The photo is plain text rather
// than base64 of a picture, so these records suit tests that compare the field but not tests that
// decode it.
ZSDK_STD_Person person(const std::string& id, const std::string& name, int sex = 1,
                       ZSDK_STD_PersonType type = ZSDK_STD_PERSON_WHITE_LIST)
{
    ZSDK_STD_Person p;
    p.id = id;
    p.PersonType = type;
    p.PersonInfo.PersonId = id;
    p.PersonInfo.PersonName = name;
    p.PersonInfo.Sex = sex;
    p.PersonInfo.PersonPhoto = "photo-of-" + id;
    p.PersonInfo.SaveTime = "2026-01-05 09:00:00";
    return p;
}

// Five persons in device order; sorted by name descending they read E D C B A.
QVector<ZSDK_STD_Person> fivePersons()
{
    // No person stands at the same row here as in the descending order. Shown row 0 is E, which is
    // source row 2, while source row 0 is C, so a proxy row used as a source row picks the wrong
    // person and the test sees it.
    return {person("3", "C"), person("1", "A"), person("5", "E"), person("2", "B"), person("4", "D")};
}

// Reads through the proxy, so the row is the one shown after sorting; column 4 is the name.
QString nameAt(SortFilterTable& table, int row)
{
    return table.data(table.index(row, 4)).toString();
}

// The model testers do most of the checking: they listen to each model's signals and, in Fatal
// mode, abort the run at the first inconsistency. The order of calls therefore matters more than
// the two expectations at the end, since it mixes sorting, selecting, clearing and appending on
// live models.
TEST(PersonTable, ModelTesterAcceptsBothModelsThroughLoadsSortsSelectionsAndClears)
{
    SortFilterTable table;
    QAbstractItemModelTester sourceTester(table.model(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.setUserDatabase(fivePersons(), 1);
    table.sort(4, Qt::DescendingOrder);
    table.selectItem(0);
    table.selectItem(3);
    // With the second argument true, this row replaces the two selected before it, so the proxy
    // has to announce changes in several rows.
    table.selectItem(1, true);
    table.sort(0, Qt::AscendingOrder);
    table.clearUserDatabase();
    table.setUserDatabase({person("9", "Z")}, 1);
    table.model()->appendPersons(fivePersons());
    // One person set after the clear plus five appended make 6; the five loaded first are gone.
    // Columns run from 0 to 16.
    EXPECT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.columnCount(), 17);
}

// QObject::moveToThread takes children along but not objects that are merely members, so the inner
// model has to be a child or be moved explicitly. The thread is never started, because the
// affinity alone is checked.
TEST(PersonTable, AWorkerMovedToAThreadTakesItsPageAlong)
{
    QThread thread;
    SortFilterTable worker;
    worker.moveToThread(&thread);
    EXPECT_EQ(worker.model()->thread(), &thread);
}

TEST(PersonTable, CellsTypesHeadersAndFlags)
{
    SortFilterTable table;
    // A sex and a list kind outside the known values, to show that such cells stay blank instead
    // of showing a number or another kind's text.
    ZSDK_STD_Person odd = person("7", "Odd", 3, ZSDK_STD_PersonType(4));
    odd.PersonInfo.PersonExtension.PersonParam5 = -12;
    odd.PersonInfo.PersonExtension.PersonData1 = "Town";
    odd.PersonInfo.PersonExtension.PersonData4 = "A note";
    table.setUserDatabase({person("1", "Anna", 2, ZSDK_STD_PERSON_VIP), odd}, 1);
    // The cells are read from the source model, so rows are in the order given above, whatever the
    // proxy would do.
    DatabaseUser& model = *table.model();
    // The extension fields land far apart: PersonParam5 in column 2, PersonData1 in column 14 and
    // PersonData4 in column 16. Column 0 is the selection mark, a real bool and not a text.
    const struct
    {
        int row, column;
        QVariant display;
        QString type;
    } cells[] = {
        {0, 0, false, "bool"},
        {0, 1, "1", "string"},
        {0, 3, qtTrId("devices.settings.std.lists.vip"), "string"},
        {0, 5, "1", "string"},
        {0, 6, qtTrId("user.gender.female"), "string"},
        {0, 7, "photo-of-1", "image"},
        {1, 2, "-12", "string"},
        {1, 3, "", "string"}, // a list kind of 4 shows nothing
        {1, 6, "", "string"}, // nor a sex of 3
        {1, 10, "", "string"},
        {1, 14, "Town", "string"},
        {1, 16, "A note", "string"},
    };
    for (const auto& c : cells) {
        const QModelIndex index = model.index(c.row, c.column);
        EXPECT_EQ(model.data(index, Qt::DisplayRole), c.display) << c.row << "," << c.column;
        EXPECT_EQ(model.data(index, DatabaseUser::TypeRole).toString(), c.type) << c.row << "," << c.column;
        EXPECT_FALSE(model.data(index, Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), qtTrId("devices.settings.std.name"));
    EXPECT_FALSE(model.headerData(17, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(4, Qt::Vertical).isValid());
    // Column 0 alone is compared for the editable flag. The name cell must have exactly
    // ItemIsEnabled, so Qt's own item selection is not offered there; the selection lives in
    // column 0's value.
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.flags(model.index(0, 4)), Qt::ItemIsEnabled);
    // An editable cell still refuses a write through the display role.
    EXPECT_FALSE(model.setData(model.index(0, 0), true, Qt::DisplayRole));
    EXPECT_EQ(model.roleNames().value(DatabaseUser::TypeRole), "type");
}

TEST(PersonTable, ColumnWidthIsTheHeaderOnAnEmptyPageAndAtMostAHundredWithRows)
{
    SortFilterTable table;
    QFont font;
    font.setPixelSize(40); // a header wider than 100 pixels
    // The expected width is the header text with room for the sort mark, plus 8 pixels. The
    // assertion below keeps it apart from the cap of 100, or the two expectations could not be
    // told from each other.
    const int header = QFontMetrics(font).horizontalAdvance(qtTrId("devices.settings.std.name") + " ^") + 8;
    ASSERT_GT(header, 100);
    EXPECT_EQ(table.columnWidth(4, &font), header);
    // 150 letters at 40 pixels are far wider than 100, and so is the header, so the cap decides
    // the result.
    table.setUserDatabase({person("1", std::string(150, 'x'))}, 1);
    EXPECT_EQ(table.columnWidth(4, &font), 100);
    // Columns outside 0 to 16 have no width: 17 is one past the last, -1 one before the first.
    EXPECT_EQ(table.columnWidth(17), 0);
    EXPECT_EQ(table.columnWidth(-1), 0);
}

TEST(PersonTable, EditRecordTextsAndNumbers)
{
    SortFilterTable table;
    // One table serves all cases, so the last one also shows that an empty text after "42" resets
    // the number to 0 instead of keeping 42.
    const struct
    {
        QString given, stored;
    } ic[] = {{"abc", "0"}, {"-12", "-12"}, {"42", "42"}, {"", "0"}};
    for (const auto& c : ic) {
        table.setPersonIC(c.given);
        EXPECT_EQ(table.personIC(), c.stored) << c.given.toStdString();
    }
    // The card number is the record's outer id, the key the device files the person under.
    table.setPersonControlCard("77");
    EXPECT_EQ(table.editedPerson().id, "77");
    // A certificate type given as a word is not kept and reads back empty.
    table.setPersonCertType("passport");
    EXPECT_EQ(table.personCertType(), QString());
    table.setPersonName(QString::fromUtf8("Åsa"));
    EXPECT_EQ(table.personName(), QString::fromUtf8("Åsa"));
}

// One click and what it must lead to. The steps share a table, so each starts from the selection
// the step before left behind, and a step can't be moved or dropped without changing the ones
// after it.
struct SelectionStep
{
    int row;
    bool editPanelOpen;
    const char* signal; // "single", "multiple", "none" or "" (nothing)
    // Compared only when the single signal came; -1 stands in the other steps.
    int singleRow;
    // In shown order from the top, not in the order of the clicks: selecting row 0 after row 1
    // reads E, D.
    QStringList selectedNames;
};

TEST(PersonSelection, SequencesOnAProxySortedDescendingActOnTheShownPersons)
{
    SortFilterTable table;
    table.setUserDatabase(fivePersons(), 1);
    table.sort(4, Qt::DescendingOrder);
    ASSERT_EQ(nameAt(table, 0), "E");
    ASSERT_EQ(nameAt(table, 4), "A");
    QSignalSpy single(&table, &SortFilterTable::singleSelected);
    QSignalSpy multiple(&table, &SortFilterTable::multipleSelected);
    QSignalSpy none(&table, &SortFilterTable::notSelected);
    // A click toggles its row. With rows 1 and 3 selected, a second click on 3 leaves D, and the
    // signal then carries row 1, the row that remains, not row 3 that was clicked. Rows 5 and -1
    // don't exist and change nothing, even with the edit panel open.
    const SelectionStep steps[] = {
        {1, false, "single", 1, {"D"}}, {1, false, "none", -1, {}},
        {1, false, "single", 1, {"D"}}, {3, false, "multiple", -1, {"D", "B"}},
        {3, false, "single", 1, {"D"}}, {0, false, "multiple", -1, {"E", "D"}},
        {4, true, "single", 4, {"A"}}, // the edit panel open: that row alone
        {4, true, "single", 4, {"A"}}, // again: still that row alone (a double click)
        {5, false, "", -1, {"A"}},      {-1, true, "", -1, {"A"}},
    };
    for (const SelectionStep& step : steps) {
        single.clear();
        multiple.clear();
        none.clear();
        table.selectItem(step.row, step.editPanelOpen);
        const QString what = QString::number(step.row);
        // The three counts together demand exactly the named signal, once, and none of the others.
        // An empty name matches none of them, so all three must then be 0.
        EXPECT_EQ(single.size(), std::string(step.signal) == "single" ? 1 : 0) << what.toStdString();
        EXPECT_EQ(multiple.size(), std::string(step.signal) == "multiple" ? 1 : 0) << what.toStdString();
        EXPECT_EQ(none.size(), std::string(step.signal) == "none" ? 1 : 0) << what.toStdString();
        if (single.size() == 1) {
            EXPECT_EQ(single.at(0).at(0).toInt(), step.singleRow) << what.toStdString();
        }
        QStringList selected;
        for (int row = 0; row < table.rowCount(); ++row)
            if (table.data(table.index(row, 0)).toBool())
                selected << nameAt(table, row);
        EXPECT_EQ(selected, step.selectedNames) << what.toStdString();
    }
    // The details are those of the shown row.
    table.detailedUserInformation(4);
    EXPECT_EQ(table.personName(), "A");
    EXPECT_EQ(table.personControlCard(), "1");
    table.detailedUserInformation(0);
    EXPECT_EQ(table.personName(), "E");
    // There is no row 9, so the record keeps the person it had, E.
    table.detailedUserInformation(9);
    EXPECT_EQ(table.personName(), "E");
}

// Pictures the test makes itself.
class PhotoFiles : public testing::Test
{
protected:
    // Saves a one-colour picture and, if padTo is given, lengthens the file to exactly that many
    // bytes. The padding goes after the encoded picture, where the JPEG decoder no longer looks,
    // so the size limit can be tested without changing the picture.
    QString picture(int width, int height, const char* format = "JPEG", qint64 padTo = 0)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        // padTo is part of the name, so two pictures of equal dimensions but different file sizes
        // don't overwrite each other.
        const QString path = dir.filePath(QStringLiteral("%1x%2-%3.%4")
                                              .arg(width)
                                              .arg(height)
                                              .arg(padTo)
                                              .arg(QString::fromLatin1(format).toLower()));
        EXPECT_TRUE(image.save(path, format));
        if (padTo > 0) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::Append));
            // The padding below is padTo minus the encoded size, which must not be negative.
            EXPECT_LT(file.size(), padTo);
            file.write(QByteArray(int(padTo - file.size()), '\0'));
        }
        return path;
    }
    // Named like a photo but holding ten digits, so the refusal has to come from the contents and
    // not from the suffix.
    QString textFile()
    {
        const QString path = dir.filePath(QStringLiteral("notes.jpg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        return path;
    }
    // The dimensions of a photo as it would be sent. Text that doesn't decode gives a null image
    // of 0 x 0, which matches none of the expected sizes.
    static QSize sentSize(const std::string& base64)
    {
        QImage image;
        image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(base64)), "JPEG");
        return image.size();
    }

    QTemporaryDir dir;
};

// Exactly 2000000 bytes pass and one more is refused. 400 x 300 grows by 1.25 to 500 x 375, while
// 1200 x 800 shrinks by 0.8 to 960 x 640. 400 x 1200 shrinks to 320 x 960, and its narrow side is
// then left below 500. 600 x 600 lies between the limits and keeps its size.
TEST_F(PhotoFiles, SizesAndScalingRules)
{
    const struct
    {
        QString path;
        bool accepted;
        QSize sent;
        QString refusal;
    } cases[] = {
        {picture(600, 600, "JPEG", 2000000), true, {600, 600}, ""},
        {picture(600, 600, "JPEG", 2000001), false, {}, "devices.settings.std.photo_file_too_large"},
        {picture(400, 300), true, {500, 375}, ""},
        {picture(1200, 800), true, {960, 640}, ""},
        {picture(400, 1200), true, {320, 960}, ""},
        {picture(600, 600, "PNG"), true, {600, 600}, ""},
        {textFile(), false, {}, "devices.settings.std.photo_not_a_picture"},
        {dir.filePath("missing.jpg"), false, {}, "devices.settings.std.photo_not_a_picture"},
    };
    for (const auto& c : cases) {
        SortFilterTable table;
        // Without a photo accepted first, the check that a refusal keeps the earlier one would
        // compare two empty texts.
        table.validateImage(picture(700, 700)); // an earlier photo
        const std::string earlier = table.pendingPhoto();
        EXPECT_EQ(table.validateImage(c.path), c.accepted) << c.path.toStdString();
        EXPECT_EQ(table.photoRefusal(), c.refusal) << c.path.toStdString();
        if (c.accepted) {
            EXPECT_EQ(sentSize(table.pendingPhoto()), c.sent) << c.path.toStdString();
        } else {
            EXPECT_EQ(table.pendingPhoto(), earlier) << c.path.toStdString(); // a refusal keeps it
        }
    }
}

// Percent codes are decoded as UTF-8. The last case has no scheme; QUrl::toLocalFile gives an
// empty text for such a URL, so a plain path needs its own treatment to come through unchanged.
TEST(PhotoPaths, ChosenFileUrlsBecomeLocalPaths)
{
    const struct
    {
        const char* url;
        const char* path;
    } cases[] = {{"file:///home/u/a.jpg", "/home/u/a.jpg"},
                 {"file:///home/u/my%20face%C3%A9.jpg", "/home/u/my face\xC3\xA9.jpg"},
                 {"/tmp/plain.jpg", "/tmp/plain.jpg"}};
    for (const auto& c : cases)
        EXPECT_EQ(SortFilterTable::localFile(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.path))
            << c.url;
}

// A simulated face-recognising camera whose person database the tests read and change.
json personSite()
{
    // The numbers are "10" and the initial: Cleo 10C, Anna 10A, Ben 10B. They stand out of
    // alphabetical order, so tests that count on a row sort first.
    json cam = zsim::testing::smallDevice("face", 4, "camera", 1, 3);
    json white = json::array();
    for (const char* name : {"Cleo", "Anna", "Ben"})
        white.push_back({{"PersonId", std::string("10") + name[0]},
                         {"PersonName", name},
                         {"Sex", 1},
                         {"IDCard", ""},
                         {"Nation", ""},
                         {"Birthday", ""},
                         {"Phone", ""},
                         {"Address", ""},
                         {"LimitTime", 0},
                         {"StartTime", ""},
                         {"EndTime", ""},
                         {"Label", ""},
                         {"photo", true}});
    // In the calls below, list kind 2 is white and 3 is vip. 41 persons fill two pages of 20 and
    // leave one over.
    cam["persons"] = {{"white", white}, {"generated", {{"vip", 41}}}};
    // Despite its name this device holds 40 persons in its white list, two full pages with no
    // remainder; its vip list is the one without persons.
    json empty = zsim::testing::smallDevice("empty", 4, "camera", 1, 4);
    empty["persons"] = {{"generated", {{"white", 40}}}};
    return {{"devices", json::array({cam, empty})}};
}

// Joins a controller, the table it fills and the simulated cameras. Tests act through the
// controller and the table, then compare three views: the signals in events, the requests the
// camera received, and the lists the camera holds. connect comes first, then load; settle follows
// each change before its result is read.
class PersonDatabaseDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZSDK_init(nullptr));
        controller = std::make_unique<SettingsController>();
        // The controller works on the fixture's table from here on, so it must know it before the
        // first load.
        controller->setUserDatabase(&table);
        QObject::connect(controller.get(), &SettingsController::showWait,
                         [this](const QString& t) { events << "wait " + t; });
        QObject::connect(controller.get(), &SettingsController::showMessage,
                         [this](const QString& t) { events << "message " + t; });
        QObject::connect(controller.get(), &SettingsController::closeWait, [this] { events << "close"; });
        QObject::connect(controller.get(), &SettingsController::stdDataFilled,
                         [this] { events << "filled"; });
    }
    // The order matters: the worker threads stop before the controller goes, the controller goes
    // before its logins end, and the SDK is cleaned up when no login is left.
    void TearDown() override
    {
        controller->stopThreads();
        controller.reset();
        for (ZSDK_LoginId id : logins)
            ZSDK_logout(id, nullptr);
        ZSDK_cleanup(nullptr);
    }
    // Logs in and makes the device the controller's current one. Earlier logins stay open until
    // TearDown, so a test can go back to one with setLoginId.
    ZSDK_LoginId connect(const std::string& id)
    {
        ZSDK_LoginInfo info;
        info.protocol = 4;
        info.connectString = sim.host(id) + ":" + std::to_string(sim.port(id));
        info.user = "admin";
        info.password = "secret";
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and don't
        // compile in a function that returns one.
        EXPECT_TRUE(ZSDK_login(&info, nullptr)) << id;
        logins << info.loginId;
        DeviceTree::Device device;
        device.setName(QString::fromStdString(id));
        device.udid = DeviceTree::UDID::Enum(4);
        device.deviceType = DeviceTree::DeviceType::IPC;
        device.address = QString::fromStdString(sim.host(id));
        controller->setDevice(device);
        controller->setLoginId(info.loginId);
        // Changing the device may start calls of its own; they end here and don't mix with what
        // the test does next.
        controller->waitForDeviceCalls();
        return info.loginId;
    }
    // The person changes asked so far have reached the device and their answers arrived.
    void settle()
    {
        // First the calls end, then the answers they queued for this thread are delivered. The
        // other way round, an answer could still be waiting when the test looks.
        controller->waitForDeviceCalls();
        QCoreApplication::processEvents();
    }
    // Loads a page through the controller and waits for its end.
    void load(uint page, int type, uint perPage = 20)
    {
        // A "filled" left from an earlier load would end the wait below at once. It also means
        // that after load, events holds this load's signals and nothing older.
        events.clear();
        controller->getUserDatabase(page, type, perPage);
        // A timeout here leaves load but not the calling test, which goes on with the failure
        // recorded.
        ASSERT_TRUE(waitUntil([this] { return events.contains("filled"); }, 20000));
    }
    // The device's list of that kind, as its state shows it.
    json list(const std::string& device, int kind)
    {
        // Read from the simulator's own state, past the controller and the table, so it shows what
        // was really stored. The key is the kind's number as text, such as "2".
        return sim.device(device).section("persons")["lists"][std::to_string(kind)];
    }
    json findIn(const json& persons, const std::string& id)
    {
        for (const json& p : persons)
            if (p["PersonId"] == id)
                return p;
        // A person who isn't there gives a null value: is_null finds it, and a field taken from it
        // equals no text.
        return nullptr;
    }
    // The names of the person requests the device received, in the order the service lists them.
    // Loads are requests too, so a test calls clearRequests between its load and the change it
    // looks at.
    std::vector<std::string> actions(const std::string& device)
    {
        std::vector<std::string> names;
        auto* service = static_cast<zsim::persons::PersonDatabaseService*>(sim.site().service("persons"));
        for (const std::string& raw : service->requests(device)) {
            // The body starts after the blank line that ends the HTTP headers, 4 characters long.
            // Parsing with exceptions off turns a malformed body into a value that is no object,
            // listed as "?" instead of ending the test.
            const json body = json::parse(raw.substr(raw.find("\r\n\r\n") + 4), nullptr, false);
            names.push_back(body.is_object() ? body["Data"].value("Action", std::string("?")) : "?");
        }
        return names;
    }
    void clearRequests(const std::string& device)
    {
        static_cast<zsim::persons::PersonDatabaseService*>(sim.site().service("persons"))
            ->clearRequests(device);
    }

    // Declared first and so destroyed last: the simulated devices outlive the table and the
    // controller.
    zsim::testing::RunningSite sim{personSite(), {zsim::persons::makePersonDatabaseService}};
    SortFilterTable table;
    std::unique_ptr<SettingsController> controller;
    QList<ZSDK_LoginId> logins;
    // Signals in the order they came: "wait " and "message " with their text, "close" and "filled"
    // alone. Tests compare the whole list, so an extra or misplaced signal fails them.
    QStringList events;
};

// The page count rounds up: 40 persons at 20 a page make 2 pages, 41 make 3.
TEST_F(PersonDatabaseDevice, PageCountsOfListsAndPageSizes)
{
    const ZSDK_LoginId face = connect("face");
    const struct
    {
        const char* device;
        int type;
        uint perPage;
        int pages, rows;
    } cases[] = {
        {"empty", 3, 20, 0, 0},  // no person
        {"empty", 2, 20, 2, 20}, // 40 persons
        {"face", 3, 20, 3, 20},  // 41 persons
        {"face", 3, 0, 0, 0},    // no page size: no pages, nothing divided
    };
    for (const auto& c : cases) {
        // The camera with the 41 persons is logged in once and returned to by its login; the other
        // gets a new login for each of its cases.
        if (std::string(c.device) == "empty")
            connect("empty");
        else
            controller->setLoginId(face);
        load(1, c.type, c.perPage);
        EXPECT_EQ(table.numberOfPagesUsers(), c.pages) << c.device << " " << c.type << " " << c.perPage;
        EXPECT_EQ(table.rowCount(), c.rows) << c.device << " " << c.type << " " << c.perPage;
        // The wait closes before the page is reported filled, also when the page has no rows.
        EXPECT_EQ(events, (QStringList{"wait " + qtTrId("devices.getUserDatabase"), "close", "filled"}));
    }
    // The last page of 41 holds one person; a page past the end none, with the count kept.
    controller->setLoginId(face);
    // Pages count from 1, so page 3 starts after 40 persons.
    load(3, 3);
    EXPECT_EQ(table.rowCount(), 1);
    load(4, 3);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.numberOfPagesUsers(), 3);
}

TEST_F(PersonDatabaseDevice, APageWithPhotosThenAddEditAndDeleteRoundTrips)
{
    connect("face");
    load(1, 2);
    ASSERT_EQ(table.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QImage photo;
        // Column 7 holds the photo as base64 text, here a real picture from the device.
        ASSERT_TRUE(
            photo.loadFromData(QByteArray::fromBase64(table.data(table.index(row, 7)).toByteArray())));
        EXPECT_GT(photo.width(), 0);
    }

    // Add with a photo of 1200 x 800: the device stores 960 x 640, the key inside and out.
    QTemporaryDir dir;
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString file = dir.filePath("new.jpg");
    ASSERT_TRUE(picture.save(file));
    table.clearEditedPerson();
    // Checking the file also makes the scaled photo the pending one; the path handed to
    // setPersonAvatar below merely names it.
    ASSERT_TRUE(table.validateImage(file));
    table.setPersonControlCard("5001");
    table.setPersonName("Dora");
    table.setPersonType(2);
    table.setPersonAvatar(file);
    controller->addPersonToUserDatabase();
    settle();
    const json added = findIn(list("face", 2), "5001");
    ASSERT_TRUE(added.is_object());
    EXPECT_EQ(added["PersonName"], "Dora");
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(added["PersonPhoto"]))));
    EXPECT_EQ(stored.size(), QSize(960, 640));
    // The add itself filled in the inner identifier and today's date; the test set neither.
    EXPECT_EQ(table.editedPerson().PersonInfo.PersonId, "5001");
    EXPECT_EQ(table.editedPerson().PersonInfo.SaveTime,
              QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    // The add used the photo up, so it can't go out again with the next person.
    EXPECT_TRUE(table.pendingPhoto().empty());

    // Edit Ben without touching the photo: the photo stays, the name changes.
    load(1, 2);
    table.sort(4, Qt::AscendingOrder); // Anna Ben Cleo Dora
    ASSERT_EQ(nameAt(table, 1), "Ben");
    const std::string bensPhoto = findIn(list("face", 2), "10B")["PersonPhoto"];
    table.selectItem(1);
    table.detailedUserInformation(1);
    table.setPersonName("Benno");
    // The form hands the avatar back as it got it, which must count as no new photo.
    table.setPersonAvatar(table.personAvatar());
    controller->editPersonInUserDatabase();
    settle();
    EXPECT_EQ(findIn(list("face", 2), "10B")["PersonName"], "Benno");
    // Compared as base64, so even decoding and encoding the same picture again would show.
    EXPECT_EQ(findIn(list("face", 2), "10B")["PersonPhoto"], bensPhoto);

    // Delete Anna and Cleo (two selected): one request with both.
    load(1, 2);
    // Dora and the new name are in the page now: Anna is at row 0 and Cleo at row 2.
    table.sort(4, Qt::AscendingOrder); // Anna Benno Cleo Dora
    table.selectItem(0);
    table.selectItem(2);
    clearRequests("face");
    controller->deletePersonFromUserDatabase();
    settle();
    EXPECT_EQ(actions("face"), std::vector<std::string>{"deletePersonListPart"});
    EXPECT_TRUE(findIn(list("face", 2), "10A").is_null());
    EXPECT_TRUE(findIn(list("face", 2), "10C").is_null());
    // Three persons plus Dora, less the two deleted: Benno and Dora are left.
    EXPECT_EQ(list("face", 2).size(), 2u);
    EXPECT_FALSE(events.contains("message " + qtTrId("devices.deletePersonFromUserDatabase.error")));
}

TEST_F(PersonDatabaseDevice, AnotherDeviceEmptiesThePageAndADeleteSendsNothingToIt)
{
    connect("face");
    load(1, 3);
    ASSERT_GT(table.rowCount(), 0);
    table.selectItem(0);
    // The selection must go with the rows. Card numbers picked on one camera mean other persons,
    // or nobody, on the next.
    connect("empty");
    EXPECT_EQ(table.rowCount(), 0) << "the previous device's persons are still shown";
    clearRequests("empty");
    controller->deletePersonFromUserDatabase();
    settle();
    EXPECT_TRUE(actions("empty").empty());
}

// One selected person goes out as deletePerson, several as a single deletePersonListPart, none as
// no request. The cases work on one list, which shrinks from 41 to 40 and then to 37, so each page
// still shows 20 rows.
TEST_F(PersonDatabaseDevice, DeletesOfNoneOneAndThreeSelectedPersons)
{
    connect("face");
    const struct
    {
        QList<int> rows; // proxy rows, sorted by name descending
        std::vector<std::string> requests;
    } cases[] = {
        {{}, {}},
        {{0}, {"deletePerson"}},
        {{0, 3, 5}, {"deletePersonListPart"}},
    };
    for (const auto& c : cases) {
        load(1, 3);
        table.sort(4, Qt::DescendingOrder);
        QStringList names;
        for (int row : c.rows) {
            table.selectItem(row);
            names << nameAt(table, row);
        }
        // As the page does for a single selection, the edit record is filled with that person.
        if (c.rows.size() == 1)
            table.detailedUserInformation(c.rows.front());
        const size_t before = list("face", 3).size();
        clearRequests("face");
        controller->deletePersonFromUserDatabase();
        settle();
        EXPECT_EQ(actions("face"), c.requests);
        EXPECT_EQ(list("face", 3).size(), before - c.rows.size());
        // The count alone would also fit if the wrong persons were deleted, for instance by taking
        // sorted rows as source rows; the names rule that out.
        for (const QString& name : names) {
            bool present = false;
            for (const json& p : list("face", 3))
                present = present || p["PersonName"] == name.toStdString();
            EXPECT_FALSE(present) << name.toStdString();
        }
    }
}

TEST_F(PersonDatabaseDevice, PhotoRulesSendNoStalePhoto)
{
    connect("face");
    QTemporaryDir dir;
    QImage picture(600, 600, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.filePath("first.jpg");
    ASSERT_TRUE(picture.save(file));

    // Added with a photo; then a new person without one after a selection: no photo at all.
    table.clearEditedPerson();
    ASSERT_TRUE(table.validateImage(file));
    // No list kind is set here or below, and the person lands in list 2.
    table.setPersonControlCard("6001");
    table.setPersonAvatar(file);
    controller->addPersonToUserDatabase();
    settle();
    ASSERT_NE(findIn(list("face", 2), "6001")["PersonPhoto"], "");
    load(1, 2);
    table.selectItem(0);
    table.detailedUserInformation(0);
    // Clears the selected person's photo out of the record along with the rest; otherwise the new
    // person would be stored with somebody else's face.
    table.clearEditedPerson();
    table.setPersonControlCard("6002");
    table.setPersonAvatar("");
    controller->addPersonToUserDatabase();
    settle();
    EXPECT_EQ(findIn(list("face", 2), "6002")["PersonPhoto"], "");

    // A photo chosen and then a selection: the selection forgets it, even if a form names the file.
    ASSERT_TRUE(table.validateImage(file));
    load(1, 2);
    table.selectItem(0);
    table.detailedUserInformation(0);
    EXPECT_TRUE(table.pendingPhoto().empty());
    table.clearEditedPerson();
    table.setPersonControlCard("6003");
    // The path alone sends nothing: what goes out is the pending photo, and the selection has
    // emptied that.
    table.setPersonAvatar(file);
    controller->addPersonToUserDatabase();
    settle();
    EXPECT_EQ(findIn(list("face", 2), "6003")["PersonPhoto"], "");

    // An edit with a new photo: the record's photo field goes empty, the new photo goes out.
    load(1, 2);
    table.sort(4, Qt::AscendingOrder);
    // The persons added above were given no names and may sort before Anna, so her row is looked
    // up.
    int anna = 0;
    while (nameAt(table, anna) != "Anna")
        ++anna;
    const std::string old = findIn(list("face", 2), "10A")["PersonPhoto"];
    table.selectItem(anna);
    table.detailedUserInformation(anna);
    ASSERT_TRUE(table.validateImage(file));
    // Hands back the number as read. An edit with a different one would be refused.
    table.setPersonControlCard(table.personControlCard());
    table.setPersonAvatar(file);
    EXPECT_EQ(table.editedPerson().PersonInfo.PersonPhoto, "");
    controller->editPersonInUserDatabase();
    settle();
    const std::string now = findIn(list("face", 2), "10A")["PersonPhoto"];
    EXPECT_NE(now, old);
    EXPECT_NE(now, "");
}

TEST_F(PersonDatabaseDevice, EditNeedsOneSelectedPersonAndAKey)
{
    connect("face");
    load(1, 2);
    clearRequests("face");
    // There is a key now, so the missing selection is the reason nothing is sent.
    table.setPersonControlCard("10A");
    controller->editPersonInUserDatabase(); // nothing selected
    settle();
    table.selectItem(0);
    table.selectItem(1);
    controller->editPersonInUserDatabase(); // two selected
    settle();
    // A second click takes row 1 out again and leaves row 0, so this time only the key is missing.
    table.selectItem(1);
    table.detailedUserInformation(0);
    table.setPersonControlCard("");
    controller->editPersonInUserDatabase(); // no key
    settle();
    EXPECT_TRUE(actions("face").empty());
    // The selected person's own identifier restores the key, and the same selection now goes
    // through. It shows that the three silent attempts failed for their own reasons.
    table.setPersonControlCard(table.personID());
    controller->editPersonInUserDatabase();
    settle();
    EXPECT_EQ(actions("face"), std::vector<std::string>{"editPerson"});
}

// The card number is the device's key of a person: an edit that changed it would overwrite whoever
// holds the new number, or add a person. It is refused, and nothing reaches the device.
TEST_F(PersonDatabaseDevice, AnEditWithAChangedCardNumberIsRefused)
{
    connect("face");
    load(1, 2);
    table.sort(4, Qt::AscendingOrder); // Anna Ben Cleo
    ASSERT_EQ(nameAt(table, 1), "Ben");
    // Who holds which number (the photos unchanged with them).
    const auto holders = [this] {
        std::vector<std::string> seen;
        for (const json& p : list("face", 2))
            seen.push_back(p.value("PersonId", "") + "=" + p.value("PersonName", "") + "/" +
                           std::to_string(std::hash<std::string>()(p.value("PersonPhoto", ""))));
        return seen;
    };
    const std::vector<std::string> before = holders();
    for (const char* number : {"10A", "9999"}) { // Anna's number, and nobody's
        // With true the row is selected alone in both rounds; a plain click would deselect it in
        // the second.
        table.selectItem(1, true);
        table.detailedUserInformation(1);
        table.setPersonControlCard(QString::fromLatin1(number));
        table.setPersonName("Mallory");
        clearRequests("face");
        events.clear();
        controller->editPersonInUserDatabase();
        settle();
        EXPECT_TRUE(actions("face").empty()) << number;
        // The message is the sole event: no wait opens, because the refusal comes before any
        // device call.
        EXPECT_EQ(events, QStringList{"message " + qtTrId("devices.settings.std.card_number_changed")})
            << number << ": " << events.join(", ").toStdString();
        EXPECT_EQ(holders(), before) << number;
    }
    // The selected person's own number goes out as before.
    table.setPersonControlCard(QStringLiteral("10B"));
    controller->editPersonInUserDatabase();
    settle();
    EXPECT_EQ(findIn(list("face", 2), "10B")["PersonName"], "Mallory");
    EXPECT_EQ(findIn(list("face", 2), "10A")["PersonName"], "Anna");
}

TEST_F(PersonDatabaseDevice, AddAndEditSendTheKeyAsTheInnerIdentifier)
{
    connect("face");
    load(1, 2);
    // The edit record still holds a selected person's identifiers when a new key is typed.
    table.selectItem(0);
    table.detailedUserInformation(0);
    // Kept to check below that this person was not renamed by the add.
    const std::string selected = table.editedPerson().PersonInfo.PersonId;
    ASSERT_FALSE(selected.empty());
    table.setPersonControlCard("8001");
    table.setPersonName("Kim");
    controller->addPersonToUserDatabase();
    settle();
    // After the add, both identifiers are the typed number. With the old inner one left in place,
    // the request would name two different persons.
    EXPECT_EQ(table.editedPerson().PersonInfo.PersonId, "8001");
    EXPECT_EQ(table.personID(), "8001");
    EXPECT_EQ(findIn(list("face", 2), "8001")["PersonName"], "Kim");
    EXPECT_NE(findIn(list("face", 2), selected)["PersonName"], "Kim");
}

TEST_F(PersonDatabaseDevice, RefusalsAreToldAndAFailedLoadStillEnds)
{
    connect("face");
    load(1, 2);
    zsim::OperationFault refuse;
    refuse.vendorError = 4;
    // The fault stays on, so the add, the edit, the delete and the last load are all refused.
    sim.device("face").faults().setOperation("persons", refuse);
    table.clearEditedPerson();
    table.setPersonControlCard("7001");
    events.clear();
    controller->addPersonToUserDatabase();
    settle();
    controller->deletePersonFromUserDatabase(); // nothing selected: no message
    settle();
    table.selectItem(0);
    table.detailedUserInformation(0);
    controller->editPersonInUserDatabase();
    settle();
    controller->deletePersonFromUserDatabase();
    settle();
    // Each change behind its wait, and each refusal told.
    EXPECT_EQ(
        events,
        (QStringList{"wait ", "close", "message " + qtTrId("devices.addPersonToUserDatabase.error"), "wait ",
                     "close", "message " + qtTrId("devices.editPersonInUserDatabase.error"), "wait ", "close",
                     "message " + qtTrId("devices.deletePersonFromUserDatabase.error")}));
    load(1, 2);
    // A failed load still ends with "filled", after its message; whoever waits for that signal is
    // released.
    EXPECT_EQ(events, (QStringList{"wait " + qtTrId("devices.getUserDatabase"), "close",
                                   "message " + qtTrId("devices.getUserDatabase.error"), "filled"}));
    // The rows of the earlier load are not kept on a failure.
    EXPECT_EQ(table.rowCount(), 0);
}

TEST_F(PersonDatabaseDevice, ANewerLoadSupersedesAnOlderOne)
{
    connect("face");
    // The first load's requests stall; the second load answers at once and wins.
    zsim::OperationFault slow;
    slow.delayMs = 1500;
    // Just one request is delayed, so the second load is answered without delay.
    slow.count = 1;
    sim.device("face").faults().setOperation("persons", slow);
    events.clear();
    controller->getUserDatabase(1, 2, 20);
    // Wait for the first load's request to reach the device, or the second load might run into the
    // delay instead.
    ASSERT_TRUE(waitUntil([&] { return !actions("face").empty(); }, 5000)); // the first one is stalled
    controller->getUserDatabase(1, 3, 20);
    ASSERT_TRUE(waitUntil([this] { return events.count("filled") == 1; }, 20000));
    // The two loads can be told apart: the vip list gives 3 pages and 20 rows, the white list has
    // 3 persons.
    EXPECT_EQ(table.numberOfPagesUsers(), 3);
    EXPECT_EQ(table.rowCount(), 20);
    controller->stopThreads(); // the first load ends too
    // Delivers whatever the older load still queued, so the counts below would show it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // Two loads were started but one wait is closed and one page reported; the superseded load
    // ends silently.
    EXPECT_EQ(events.count("close"), 1);
    EXPECT_EQ(events.count("filled"), 1);
    EXPECT_EQ(table.rowCount(), 20); // the older page did not come back
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object exists, since that picks the platform plugin. The
    // tests then run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and font metrics, used for the column widths, need a GUI application and not just a
    // core one.
    QGuiApplication app(argc, argv);
    // Qt passes a queued signal's arguments between threads by registered type name; an
    // unregistered type makes it drop the call, and pages loaded on a worker thread would not
    // arrive.
    qRegisterMetaType<ZSDK_STD_PersonType>("ZSDK_STD_PersonType");
    qRegisterMetaType<QVector<ZSDK_STD_Person>>("QVector<ZSDK_STD_Person>");
    qRegisterMetaType<ZSDK_LoginId>("ZSDK_LoginId");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
