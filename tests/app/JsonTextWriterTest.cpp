// The configuration's JSON text is written without QJsonDocument; it must stay byte for byte what
// QJsonDocument::toJson(Indented) gives, so that the file format does not change.
#include "DeviceTree/JsonTextWriter.h"

#include "Config.h"
#include "DeviceTree/ConfigTree.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The reference side of the comparisons: whatever Qt writes for the object is by definition right,
// so no expected text is spelled out in this test.
QByteArray qtText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The candidate side. The writer appends to the buffer it was given, so the text is returned only
// after finish has closed the document.
QByteArray writerText(const QJsonObject& object)
{
    QByteArray text;
    JsonTextWriter writer(text);
    writer.value(QJsonValue(object));
    writer.finish();
    return text;
}

// One input of the comparison. The name also becomes the test's suffix, so two entries must not
// share one.
struct Document
{
    const char* name;
    QJsonObject object;
};

// A high surrogate with no low surrogate after it has no valid UTF-8 form, so the writer must pick
// the same replacement bytes as Qt. It has to stay above the documents array, which copies it:
// variables at namespace scope are initialised in the order they stand.
const QString loneSurrogate = QString(QChar(0xd800)) + QStringLiteral("x");

const Document documents[] = {
    {"empty", {}},
    {"scalars", {{"b", true}, {"f", false}, {"n", QJsonValue::Null}, {"i", 34567}, {"neg", -1}}},
    {"doubles",
     {{"quarter", 0.25},
      {"whole", -1.0},
      {"tiny", 1.5e-7},
      {"huge", 1e20},
      {"float", double(0.1f)},
      {"big", 1e16}}},
    {"integers", {{"max", qint64(9007199254740993LL)}, {"min", qint64(-4000000000LL)}}},
    {"strings",
     {{"quote", "say \"hi\"\\"},
      {"control", QStringLiteral("a\tb\nc\rd\be\ff\x01g\x1f")},
      {"unicode", QStringLiteral("Grüße – 東京 \U0001F600")},
      {"delete", QStringLiteral("\x7f")},
      {"lone", loneSurrogate}}},
    {"nesting",
     {{"emptyArray", QJsonArray{}},
      {"emptyObject", QJsonObject{}},
      {"deep", QJsonArray{QJsonArray{1, QJsonObject{{"k", QJsonArray{}}}}, QJsonObject{}}}}},
    {"key order", {{"Zeta", 1}, {"alpha", 2}, {"videoWindowVisisble", true}, {"videoWindowH", 1.5}}},
};

class EachDocument : public ::testing::TestWithParam<Document>
{};

TEST_P(EachDocument, MatchesQJsonDocument)
{
    EXPECT_EQ(writerText(GetParam().object), qtText(GetParam().object));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the space in
// "key order" becomes an underscore and the test is named key_order.
INSTANTIATE_TEST_SUITE_P(Documents, EachDocument, ::testing::ValuesIn(documents), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        c = c == ' ' ? '_' : c;
    return name;
});

// The record that each channel and device entry of the sample tree carries. The quote in the
// password is a character that JSON has to escape.
QJsonObject device(const QString& name)
{
    return QJsonObject{{"name", name},          {"udid", 4},
                       {"deviceType", "IPC"},   {"connectionType", "MAC"},
                       {"address", "10.0.0.5"}, {"zentravoID", "ZX-1"},
                       {"mediaPort", 8000},     {"login", "admin"},
                       {"password", "p\"w"},    {"channelCount", 2}};
}

// Four root entries: a folder with a device and an empty folder, a view with both kinds of
// channel, an oversized view, and a device. The import drops the oversized one, which is why the
// last test counts three.
QJsonArray sampleTree()
{
    QJsonArray channels;
    for (int i = 0; i < 3; ++i) {
        channels.append(QJsonObject{{"ViewChannelExt", QJsonObject{{"name", QString("Cam %1").arg(i)},
                                                                   {"channelID", i},
                                                                   {"position", i},
                                                                   {"device", device("NVR")},
                                                                   {"x", 0.1 * i},
                                                                   {"y", 0.5},
                                                                   {"videoWindowX", -1},
                                                                   {"videoWindowY", 12.75},
                                                                   {"videoWindowW", 640},
                                                                   {"videoWindowH", 360},
                                                                   {"videoWindowVisisble", i == 1}}}});
    }
    channels.append(QJsonObject{
        {"ViewChannel",
         QJsonObject{{"name", "Plain"}, {"channelID", 7}, {"position", 3}, {"device", device("DVR")}}}});
    // 1025 channels is the smallest number over the limit, so a limit that is off by one would let
    // this view in and change the count of roots.
    QJsonArray tooMany;
    for (int i = 0; i < 1025; ++i)
        tooMany.append(QJsonObject{
            {"ViewChannel",
             QJsonObject{{"name", "c"}, {"channelID", 0}, {"position", i}, {"device", device("d")}}}});
    return QJsonArray{
        QJsonObject{
            {"Folder",
             QJsonObject{{"name", "Home \u00e9"},
                         {"children",
                          QJsonArray{QJsonObject{{"Device", device("Front \"door\"")}},
                                     QJsonObject{{"Folder", QJsonObject{{"name", "Empty"},
                                                                        {"children", QJsonArray{}}}}}}}}}},
        QJsonObject{{"View", QJsonObject{{"name", "Lobby"}, {"viewType", 4}, {"children", channels}}}},
        QJsonObject{{"View", QJsonObject{{"name", "Huge"}, {"viewType", 64}, {"children", tooMany}}}},
        QJsonObject{{"Device", device("Alone")}},
    };
}

// Both texts come from the same imported tree, one streamed item by item, the other through
// QJsonObject. After key the writer expects exactly one value, which writeJson supplies as the
// array of roots.
TEST(TreeText, WrittenFromItemsMatchesTheJsonObjects)
{
    DeviceTree::ConfigTree tree;
    ASSERT_TRUE(tree.importConfigRoot(sampleTree()));
    QByteArray text;
    JsonTextWriter writer(text);
    writer.beginObject();
    writer.key(QLatin1String("deviceTree"));
    tree.writeJson(writer);
    writer.endObject();
    writer.finish();
    EXPECT_EQ(text, qtText(QJsonObject{{"deviceTree", tree.toJson()}}));
}

// Undoes the file encoding by hand rather than trusting the program's own reader, then checks that
// reader against the result.
TEST(ConfigText, FileTextIsTheIndentedDocument)
{
    Config config;
    ASSERT_TRUE(config.treeStore().importConfigRoot(sampleTree()));
    config.setLanguage(QStringLiteral("de"));
    config.setSnapshotsPath(QStringLiteral("/home/u/Pictures"));
    const QByteArray file = config.toJson();
    // Behind the Base64 lie 16 mask bytes followed by the text XORed with them. The mask repeats
    // every 16 bytes: text byte 17 is scrambled[33] ^ scrambled[1].
    const QByteArray scrambled = QByteArray::fromBase64(file);
    ASSERT_GT(scrambled.size(), 16);
    QByteArray text = scrambled.mid(16);
    for (int i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(text[i] ^ scrambled[i % 16]);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    ASSERT_TRUE(document.isObject());
    // Parsing the text and letting Qt write it again must change nothing, neither order,
    // indentation nor number format.
    EXPECT_EQ(text, document.toJson(QJsonDocument::Indented))
        << "the text Qt would write for the same document";
    // The view beyond the format's 1024 channels is not read in.
    EXPECT_EQ(document.object().value("config").toObject().value("deviceTree").toArray().size(), 3);
    // The reader takes the bytes after Base64 decoding, not the file's own text.
    EXPECT_EQ(Config::decryptConfig(scrambled), text);
}

} // namespace
