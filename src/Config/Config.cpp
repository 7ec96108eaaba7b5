/*
 * Loads the program's settings from one file and saves them back. The file is JSON text, XORed
 * with its own MD5 digest, with that digest in front and the whole in Base64. A load runs from
 * loadFromFile through readContent and loadFromDocument to fromJson, which fills the members and
 * hands the accounts, windows and device tree to their sections; a save runs back through
 * documentText and encryptConfig. A file that cannot be read is moved aside, or else its path is
 * closed to saves, so that defaults do not replace the user's data.
 */
#include "Config.h"

#include "AppVersion.h"
#include "ConfigSections.h"
#include "DeviceTree/ConfigTree.h"
#include "DeviceTree/JsonTextWriter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <cstring>

namespace {

// The length of an MD5 digest, which is both the XOR key and the prefix of the scrambled file.
constexpr int keySize = 16;
const QString nextUpdatePattern = QStringLiteral("yy.MM.dd");

// Sixteen bytes at a time: the file of a large tree is several megabytes.
void xorWithKey(const QByteArray& key, const char* data, int size, char* out)
{
    // XOR undoes itself, so this one routine both scrambles and restores. The key must hold at
    // least keySize bytes. memcpy lets the data start at an address not aligned for quint64, and
    // the byte order does not matter because words are loaded and stored the same way.
    quint64 keyWords[2];
    std::memcpy(keyWords, key.constData(), keySize);
    int i = 0;
    for (; i + keySize <= size; i += keySize) {
        quint64 words[2];
        std::memcpy(words, data + i, keySize);
        words[0] ^= keyWords[0];
        words[1] ^= keyWords[1];
        std::memcpy(out + i, words, keySize);
    }
    // The last bytes, fewer than sixteen. With size 37 the loop above covers 0 to 31, and this one
    // takes 32 to 36 with key bytes 0 to 4.
    for (; i < size; ++i)
        out[i] = static_cast<char>(data[i] ^ key[i % keySize]);
}

QByteArray xorWithKey(const QByteArray& key, const char* data, int size)
{
    // Left uninitialized because the call below writes each byte of it.
    QByteArray result(size, Qt::Uninitialized);
    xorWithKey(key, data, size, result.data());
    return result;
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

char asChar(char c)
{
    return c;
}

char asChar(QChar c)
{
    // A character outside ASCII becomes '\0', which is no Base64 character, so the text is
    // refused. A bare cast could drop the high byte and turn U+0141 into 'A'.
    return c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\0';
}

// One or more Base64 characters, then at most two "=", the whole a multiple of four long.
template <typename Text> bool isBase64Text(const Text& text)
{
    const int size = static_cast<int>(text.size());
    if (size == 0 || size % 4 != 0)
        return false;
    // The index just past the last character that is not padding: 3 for "QUI=". A third "=" is not
    // stripped and fails the character check below.
    int end = size;
    for (int padding = 0; padding < 2 && end > 0 && text[end - 1] == '='; ++padding)
        --end;
    if (end == 0)
        return false;
    for (int i = 0; i < end; ++i) {
        if (!isBase64Character(asChar(text[i])))
            return false;
    }
    return true;
}

// The scrambled document: key (its own MD5 digest) and text; empty when it does not check out.
QByteArray unscramble(const QByteArray& data)
{
    // There must be at least one byte after the key. A successful result is therefore not empty,
    // and callers can take empty as failure.
    if (data.size() <= keySize)
        return {};
    const QByteArray key = data.left(keySize);
    QByteArray text = xorWithKey(key, data.constData() + keySize, data.size() - keySize);
    // The digest serves as checksum too: plain JSON or a damaged file gives a text whose digest
    // differs from the first sixteen bytes.
    if (QCryptographicHash::hash(text, QCryptographicHash::Md5) != key)
        return {};
    return text;
}

bool hasSettingsObject(const QJsonDocument& document)
{
    // A missing "config", one that is not an object and an empty one all give false, as does a
    // document whose root is an array.
    return !document.object().value(QStringLiteral("config")).toObject().isEmpty();
}

int intOr(const QJsonValue& value, int fallback)
{
    // The fallback covers a missing key and a value of another type. A number with a fraction,
    // such as 2.5, counts as a double, but toInt gives 0 for it.
    return value.isDouble() ? value.toInt() : fallback;
}

bool boolOr(const QJsonValue& value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

// The version text becomes part of a file name: only plain characters pass.
QString safeVersionText(const QString& version)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z._-]*$"));
    // Dots are allowed for versions such as "1.0.3", so ".." needs its own check; slashes fail the
    // pattern. An empty version passes and stays empty.
    if (!plain.match(version).hasMatch() || version.contains(QStringLiteral("..")))
        return QStringLiteral("unknown");
    return version;
}

} // namespace

// Written into each saved file and compared in fromJson. After a change of this text, the next
// load of a file saved before it makes a backup copy first.
const QString Config::currentVersion = QStringLiteral("0.0.4");

// The sections start as the object's own stand-alone ones, so m_tree, m_cloud and m_windows can be
// used before a setter below is called. They are set from the owning members, which must therefore
// be declared before them in the class.
Config::Config(QObject* parent)
    : QObject(parent), m_ownTree(std::make_unique<DeviceTree::ConfigTree>()),
      m_ownCloud(std::make_unique<KeptCloudAccounts>()), m_ownWindows(std::make_unique<KeptVideoWindows>()),
      m_tree(m_ownTree.get()), m_cloud(m_ownCloud.get()), m_windows(m_ownWindows.get())
{}

// Defined here, where the section types are complete, as the unique_ptr members need in order to
// delete them.
Config::~Config() = default;

void Config::setTreeStore(DeviceTree::ConfigTreeStore* store)
{
    // Null goes back to the own store. Only the pointer changes: no content moves from one store
    // to the other, so a store must be set before the load that is to fill it. The same holds for
    // the two setters below.
    m_tree = store ? store : m_ownTree.get();
}

void Config::setCloudAccounts(CloudAccountsSection* accounts)
{
    m_cloud = accounts ? accounts : m_ownCloud.get();
}

void Config::setVideoWindows(VideoWindowsSection* windows)
{
    m_windows = windows ? windows : m_ownWindows.get();
}

bool KeptCloudAccounts::load(const QJsonArray& accounts)
{
    // What an earlier load read belongs to an earlier file: it is never written back.
    m_accounts = QJsonArray();
    // One entry that is not an object, or is an empty one, refuses the whole list: of three
    // accounts with one "{}" none is kept. An empty list gives false as well, which fromJson takes
    // as no accounts.
    for (const QJsonValue& account : accounts) {
        if (account.toObject().isEmpty())
            return false;
    }
    if (accounts.isEmpty())
        return false;
    m_accounts = accounts;
    return true;
}

// ---- settings

#define ZENTRAVO_SETTER(Name, member, signal)                                                                \
    if (member == value)                                                                                     \
        return;                                                                                              \
    member = value;                                                                                          \
    emit signal(member);

void Config::setLanguage(const QString& value)
{
    // Setting the value it already has returns from the setter inside the macro, without a signal.
    // A load assigns the members directly and does not pass through these setters, so it does not
    // emit their signals.
    ZENTRAVO_SETTER(language, m_language, languageChanged)
}
void Config::setWindowGeometry(const QRect& value)
{
    ZENTRAVO_SETTER(windowGeometry, m_windowGeometry, windowGeometryChanged)
}
void Config::setWindowState(int value)
{
    ZENTRAVO_SETTER(windowState, m_windowState, windowStateChanged)
}
void Config::setSearchTime_s(int value)
{
    ZENTRAVO_SETTER(searchTime_s, m_searchTime_s, searchTime_sChanged)
}
void Config::setSnapshotsPath(const QString& value)
{
    ZENTRAVO_SETTER(snapshotsPath, m_snapshotsPath, snapshotsPathChanged)
}
void Config::setShowWizard(bool value)
{
    ZENTRAVO_SETTER(showWizard, m_showWizard, showWizardChanged)
}
void Config::setShowLiveView(bool value)
{
    ZENTRAVO_SETTER(showLiveView, m_showLiveView, showLiveViewChanged)
}
void Config::setShowPreview(bool value)
{
    ZENTRAVO_SETTER(showPreview, m_showPreview, showPreviewChanged)
}
void Config::setHighQuality(bool value)
{
    ZENTRAVO_SETTER(highQuality, m_highQuality, highQualityChanged)
}
void Config::setAcceleration(bool value)
{
    ZENTRAVO_SETTER(acceleration, m_acceleration, accelerationChanged)
}
void Config::setVideoPageChannelLimit(int value)
{
    ZENTRAVO_SETTER(videoPageChannelLimit, m_videoPageChannelLimit, videoPageChannelLimitChanged)
}

#undef ZENTRAVO_SETTER

void Config::setDevicePicker(int value)
{
    // Unlike the setters above, this one signals even when the value is the same, so choosing the
    // same entry again still reaches the listeners.
    m_devicePicker = value;
    emit devicePickerChanged(m_devicePicker);
}

// ---- the file

bool Config::saveToFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Compared as QFileInfo rather than as text, so another spelling of the same location is
    // refused too. Saving to a different path stays possible.
    if (!m_saveBlockedPath.isEmpty() && QFileInfo(path) == QFileInfo(m_saveBlockedPath)) {
        qWarning() << "Save file error." << path << "the file there could not be read and is kept";
        return false;
    }
    // Built while the lock is held, so a load cannot change the settings halfway through.
    const QByteArray content = toJson();

    // Written beside the old file and renamed over it only when complete: a crash or a full disk
    // leaves the previous file, never a truncated one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "Save file error." << path << file.errorString();
        return false;
    }
    // The file holds device and account passwords: readable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content) != content.size()) {
        qWarning() << "Save file error." << path << file.errorString();
        // Discards the temporary file, for instance when the disk took only part of the content;
        // the old file stays as it was.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning() << "Save file error." << path << file.errorString();
        return false;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool Config::loadFromFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // This and m_saveBlockedPath describe the latest load only, so both are emptied before each
    // attempt; setAside fills one of them again when the file cannot be used.
    m_setAsidePath.clear();
    bool result = false;
    m_saveBlockedPath.clear();
    QFile file(path);
    // Asked before opening, because a failed open alone does not tell a missing file from one that
    // may not be read, and only the latter must be kept.
    if (!QFileInfo::exists(path)) {
        // A first start: nothing went wrong, the defaults (or a predecessor's settings) apply.
        qInfo() << "No configuration file yet; starting with the default settings." << path;
        result = importLegacySettings();
    } else if (!file.open(QIODevice::ReadOnly)) {
        // There but not readable (permissions): the user's data may be in it. It is kept like a
        // file that cannot be decoded, never replaced by the next save.
        qWarning() << "Open file error." << path << file.errorString();
        m_configFilePath = path;
        setAside(path);
        m_configEncrypted = false;
    } else {
        const QByteArray bytes = file.readAll();
        // Read before close, which resets the error state. The file is closed before its content
        // is used because setAside may rename it, and Windows does not rename a file that is held
        // open.
        const bool readFailed = file.error() != QFileDevice::NoError;
        file.close();
        // Must be set before readContent: fromJson may call createBackupConfig, which copies the
        // file at this path.
        m_configFilePath = path;
        // After a read error the bytes may be only part of the file, so they are not even tried.
        result = !readFailed && readContent(bytes);
        if (!result) {
            // Nothing of it was taken; keep it for the user instead of saving defaults over it.
            setAside(path);
            // loadFromDocument may have taken a true flag from the refused file. Left in place, it
            // would go into the next save, and the load after that would refuse the new file too.
            m_configEncrypted = false;
        }
    }
    // Runs after each outcome, so a first start, a failed load and a file with an empty path all
    // get the default folder, provided a function for it was set.
    if (m_snapshotsPath.isEmpty() && m_defaultSnapshotsPath)
        m_snapshotsPath = m_defaultSnapshotsPath();
    return result;
}

// Accepts three forms of content: scrambled in Base64, scrambled as raw bytes, and plain JSON.
// Each step that fails leads on to the plain reading at the end.
bool Config::readContent(const QByteArray& bytes)
{
    QByteArray data = bytes;
    // Plain JSON does not pass as Base64, since its opening brace is not in the alphabet, so its
    // bytes go on unchanged.
    if (isBase64Text(bytes))
        data = QByteArray::fromBase64(bytes);
    const QByteArray text = unscramble(data);
    if (!text.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error == QJsonParseError::NoError && hasSettingsObject(document))
            return loadFromDocument(document);
        if (error.error != QJsonParseError::NoError)
            qDebug() << "JSON parsing error:" << error.errorString();
    }
    qDebug() << "Decrypt error";
    // A plain JSON file gets here because its digest does not match, so the message above is
    // normal for it. Scrambled bytes that could not be used fail to parse as JSON here, which
    // makes the load fail.
    return loadFromString(QString::fromUtf8(data));
}

void Config::setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // Looks for a free name, since the stamp counts whole seconds: a second file set aside within
    // the same second ends in "-1", the next in "-2". Earlier copies are not overwritten.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(path, target)) {
        m_setAsidePath = target;
        qWarning() << "Configuration file could not be read; kept as" << target;
    } else {
        // Saving would replace it: no save goes to this path until a load succeeds.
        m_saveBlockedPath = path;
        qWarning() << "Configuration file could not be read nor moved aside:" << path;
    }
}

bool Config::loadFromString(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "JSON parsing error:" << error.errorString();
        return false;
    }
    return loadFromDocument(document);
}

bool Config::loadFromDocument(const QJsonDocument& document)
{
    if (document.isArray()) {
        qDebug() << "Invalid root object";
        return false;
    }
    const QJsonObject outer = document.object();
    m_configEncrypted = outer.value(QStringLiteral("config_encrypted")).toBool(false);
    const QJsonObject inner = outer.value(QStringLiteral("config")).toObject();
    // A document flagged as encrypted is refused before a setting is read from it. The flag is
    // false when the key is missing or is not a boolean.
    if (m_configEncrypted)
        return false;
    // Without a filled "config" object the outer object is taken as the settings themselves, so a
    // file with the keys at its top level loads too.
    return fromJson(inner.isEmpty() ? outer : inner);
}

bool Config::fromJson(const QJsonObject& settings)
{
    const QString version = settings.value(QStringLiteral("configVersion")).toString();
    // The copy is made before the settings are taken, while the file on disk is still as the other
    // version wrote it. A file without a version differs as well and is copied.
    if (version != currentVersion)
        createBackupConfig(version);

    m_language = settings.value(QStringLiteral("language")).toString();
    const QJsonObject geometry = settings.value(QStringLiteral("windowGeometry")).toObject();
    m_windowGeometry = QRect(
        geometry.value(QStringLiteral("x")).toInt(), geometry.value(QStringLiteral("y")).toInt(),
        geometry.value(QStringLiteral("width")).toInt(), geometry.value(QStringLiteral("height")).toInt());
    // From here on each setting has its own default for a key that is missing or of the wrong
    // type, so one bad value does not spoil the load.
    m_windowState = intOr(settings.value(QStringLiteral("windowState")), 2);
    m_searchTime_s = intOr(settings.value(QStringLiteral("searchTime_s")), 6);
    // Qt reads a two-digit year as 19yy: "21" comes out as 1921 and is moved to 2021 below. A text
    // that does not fit the pattern gives a null date, which is saved as an empty string.
    const QDate nextUpdate =
        QDate::fromString(settings.value(QStringLiteral("nextUpdate")).toString(), nextUpdatePattern);
    // Two-digit years mean 2000 to 2099.
    m_nextUpdate = nextUpdate.isValid() ? nextUpdate.addYears(100) : QDate();
    m_urlUpdate = settings.value(QStringLiteral("urlUpdate")).toString();
    const QJsonValue serverVersion = settings.value(QStringLiteral("serverVersion"));
    m_serverVersion = serverVersion.isString() ? serverVersion.toString() : appVersion();
    m_mainMenuCollapsed = boolOr(settings.value(QStringLiteral("mainMenu")), false);
    m_myDeviceMenuCollapsed = boolOr(settings.value(QStringLiteral("myDevicesMenu")), false);
    m_snapshotsPath = settings.value(QStringLiteral("snapshotsPath")).toString();
    m_showWizard = boolOr(settings.value(QStringLiteral("showWizard")), true);
    m_showLiveView = boolOr(settings.value(QStringLiteral("showLiveView")), true);
    m_showPreview = boolOr(settings.value(QStringLiteral("showPreview")), false);
    m_highQuality = boolOr(settings.value(QStringLiteral("highQuality")), false);
    m_acceleration = boolOr(settings.value(QStringLiteral("acceleration")), true);
    m_videoPageChannelLimit = intOr(settings.value(QStringLiteral("videoPageChannelLimit")), 4);

    const bool accountsRead = m_cloud->load(settings.value(QStringLiteral("cloudAccounts")).toArray());
    // The number refers to the accounts, so without them it is -1. With accounts but no number in
    // the file it is 0.
    const int picker = accountsRead ? settings.value(QStringLiteral("devicePickerNumber")).toInt(0) : -1;
    m_devicePicker = picker;

    m_windows->load(settings.value(QStringLiteral("videoWindows")).toArray());

    // Imported before initCloudDeviceTree is called, and also when its result does not decide the
    // outcome: with accounts and a picker of 0 or more the load counts as successful either way.
    const bool treeRead = m_tree->importConfigRoot(settings.value(QStringLiteral("deviceTree")).toArray());
    if (picker >= 0) {
        m_cloud->initCloudDeviceTree(picker);
        // Whatever initCloudDeviceTree does to the member, the number from the file stands
        // afterwards.
        m_devicePicker = picker;
        return true;
    }
    return treeRead;
}

QJsonObject Config::buildSettings()
{
    const QJsonObject geometry{{QStringLiteral("x"), m_windowGeometry.x()},
                               {QStringLiteral("y"), m_windowGeometry.y()},
                               {QStringLiteral("width"), m_windowGeometry.width()},
                               {QStringLiteral("height"), m_windowGeometry.height()}};
    // The order here does not matter, as QJsonObject keeps its keys sorted. "deviceTree" is left
    // out because documentText writes it straight from the store; a key added here needs its
    // counterpart in fromJson to survive a restart.
    const QJsonObject settings{
        {QStringLiteral("configVersion"), currentVersion},
        {QStringLiteral("language"), m_language},
        {QStringLiteral("windowGeometry"), geometry},
        {QStringLiteral("windowState"), m_windowState},
        {QStringLiteral("searchTime_s"), m_searchTime_s},
        {QStringLiteral("snapshotsPath"), m_snapshotsPath},
        {QStringLiteral("showWizard"), m_showWizard},
        {QStringLiteral("showLiveView"), m_showLiveView},
        {QStringLiteral("showPreview"), m_showPreview},
        {QStringLiteral("highQuality"), m_highQuality},
        {QStringLiteral("acceleration"), m_acceleration},
        {QStringLiteral("videoPageChannelLimit"), m_videoPageChannelLimit},
        {QStringLiteral("nextUpdate"),
         m_nextUpdate.isValid() ? m_nextUpdate.toString(nextUpdatePattern) : QString()},
        {QStringLiteral("serverVersion"), m_serverVersion},
        {QStringLiteral("urlUpdate"), m_urlUpdate},
        {QStringLiteral("mainMenu"), m_mainMenuCollapsed},
        {QStringLiteral("myDevicesMenu"), m_myDeviceMenuCollapsed},
        {QStringLiteral("devicePickerNumber"), m_devicePicker},
        {QStringLiteral("cloudAccounts"), m_cloud->save()},
        {QStringLiteral("videoWindows"), m_windows->save()},
    };
    return settings;
}

QByteArray Config::documentText()
{
    // The text QJsonDocument would give for {"config": {...settings, "deviceTree": [...]},
    // "config_encrypted": ...}, with the tree written straight from its items.
    QByteArray text;
    // Room for the previous size and an eighth more, so that a tree that grew a little does not
    // make the buffer move: after 8000 bytes, 9000 are reserved.
    text.reserve(m_lastDocumentSize + m_lastDocumentSize / 8);
    JsonTextWriter writer(text);
    const QJsonObject settings = buildSettings();
    const QString treeKey = QStringLiteral("deviceTree");
    bool treeWritten = false;
    writer.beginObject();
    writer.key(QLatin1String("config"));
    writer.beginObject();
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        // Puts the tree at its sorted place among the keys. "devicePickerNumber" comes before
        // "deviceTree" because 'P' sorts before 'T', so the tree is written just ahead of
        // "highQuality".
        if (!treeWritten && treeKey < it.key()) {
            writer.key(treeKey);
            m_tree->writeJson(writer);
            treeWritten = true;
        }
        writer.key(it.key());
        writer.value(it.value());
    }
    // Covers a set of keys in which none sorts after "deviceTree"; without it the tree would be
    // missing from the file.
    if (!treeWritten) {
        writer.key(treeKey);
        m_tree->writeJson(writer);
    }
    writer.endObject();
    writer.key(QLatin1String("config_encrypted"));
    writer.value(m_configEncrypted);
    writer.endObject();
    writer.finish();
    m_lastDocumentSize = text.size();
    return text;
}

QByteArray Config::toJson()
{
    return encryptConfig(documentText());
}

QByteArray Config::encryptConfig(const QByteArray& text)
{
    const QByteArray key = QCryptographicHash::hash(text, QCryptographicHash::Md5);
    // Key and scrambled text in one buffer, then Base64: the text of a large tree is megabytes.
    QByteArray scrambled(keySize + text.size(), Qt::Uninitialized);
    // The layout unscramble expects: sixteen key bytes, then the text.
    std::memcpy(scrambled.data(), key.constData(), keySize);
    xorWithKey(key, text.constData(), text.size(), scrambled.data() + keySize);
    // Base64 turns each three bytes into four characters: a text of 100 bytes makes 116 with the
    // key and 156 characters in the file. The length is a multiple of four, as isBase64Text
    // requires.
    return scrambled.toBase64();
}

QByteArray Config::decryptConfig(const QByteArray& data)
{
    // Takes the raw scrambled bytes, not Base64, and has no plain JSON fallback as readContent
    // has. The text is returned only if the digest matches, it parses and it holds a filled
    // "config" object; otherwise the result is empty.
    const QByteArray text = unscramble(data);
    if (text.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "JSON parsing error:" << error.errorString();
        return {};
    }
    return hasSettingsObject(document) ? text : QByteArray();
}

bool Config::isBase64(const QString& text)
{
    return isBase64Text(text);
}

void Config::createBackupConfig(const QString& oldVersion)
{
    const QString path = m_configFilePath;
    // Either kind of slash may end the folder. A path without a folder, or a file name without a
    // dot, gets no backup, and the load goes on without one.
    const int separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (separator < 0)
        return;
    const QString folder = path.left(separator);
    // The name keeps its leading separator, so the parts join without adding one. "/data/app.cfg"
    // with version "0.0.3" splits into "/data", "/app" and ".cfg" and gives "/data/app_0.0.3.cfg".
    // Looking for the dot in the name alone keeps a dot in a folder out of it.
    const QString name = path.mid(separator);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const QString stem = name.left(dot);
    const QString extension = name.mid(dot);
    const QString version = safeVersionText(oldVersion);
    qDebug() << "backup " << stem + QLatin1Char('_') + version + extension;
    const QString backup = folder + stem + QLatin1Char('_') + version + extension;
    // The first backup for a version stays; loading another file of that version does not replace
    // it.
    if (!QFileInfo::exists(backup))
        QFile::copy(path, backup);
}

bool Config::importLegacySettings()
{
    // NativeFormat means the registry on Windows, a property list on macOS and an ini file
    // elsewhere. The values are only read, and a missing one gives the default named in its call,
    // so a machine without such settings needs no special case.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zentravo"),
                       QStringLiteral("Quillbrook"));
    settings.beginGroup(QStringLiteral("qb"));
    m_language = settings.value(QStringLiteral("lang"), QString()).toString();
    // The stored number has the opposite sense: 0 or a missing value shows the wizard, any other
    // number hides it. The key must keep its spelling to be found.
    m_showWizard = settings.value(QStringLiteral("wizzard"), 0).toInt() == 0;
    m_showLiveView = settings.value(QStringLiteral("SettAutoStartLiveView"), true).toBool();
    m_showPreview = settings.value(QStringLiteral("ShowVideoPreview"), false).toBool();
    m_highQuality = settings.value(QStringLiteral("SettPreferQualityHigh"), false).toBool();
    m_acceleration = settings.value(QStringLiteral("SettAcceleration"), true).toBool();
    m_videoPageChannelLimit = settings.value(QStringLiteral("VideoPageChannelLimit"), 4).toInt();
    // The tree is stored as JSON text, with an empty list when there is none. Its import alone
    // decides the result, whatever the settings above gave.
    return m_tree->importLegacyRoot(
        settings.value(QStringLiteral("DeviceTree"), QStringLiteral("[]")).toString());
}
