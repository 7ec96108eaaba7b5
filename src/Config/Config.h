/*
 * Keeps the settings as plain members behind Qt properties, so QML can bind to them, and turns
 * them into one document and back. A load can start from a path, raw bytes, text or a parsed
 * object, while a save ends in a path. The device tree, cloud accounts and window layout are
 * reached through pointers, so the objects behind them can be exchanged by the setters. The
 * encoding helpers are static and touch no setting. A failed read is remembered in two paths: one
 * tells where the file went, the other stops later saves from replacing it.
 */
#pragma once

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <functional>

// Forward declarations are enough here because the class holds these types only through pointers;
// code that calls into a section must include ConfigSections.h itself.
class CloudAccountsSection;
class VideoWindowsSection;
namespace DeviceTree {
class ConfigTreeStore;
}

// The user's settings and the configuration file "config.dat" that holds them together with the
// cloud accounts, the user's device tree and the video window layout.
class Config : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QRect windowGeometry READ windowGeometry WRITE setWindowGeometry NOTIFY windowGeometryChanged)
    Q_PROPERTY(int windowState READ windowState WRITE setWindowState NOTIFY windowStateChanged)
    Q_PROPERTY(int searchTime_s READ searchTime_s WRITE setSearchTime_s NOTIFY searchTime_sChanged)
    Q_PROPERTY(QString snapshotsPath READ snapshotsPath WRITE setSnapshotsPath NOTIFY snapshotsPathChanged)
    Q_PROPERTY(bool showWizard READ showWizard WRITE setShowWizard NOTIFY showWizardChanged)
    Q_PROPERTY(bool showLiveView READ showLiveView WRITE setShowLiveView NOTIFY showLiveViewChanged)
    Q_PROPERTY(bool showPreview READ showPreview WRITE setShowPreview NOTIFY showPreviewChanged)
    Q_PROPERTY(bool highQuality READ highQuality WRITE setHighQuality NOTIFY highQualityChanged)
    Q_PROPERTY(bool acceleration READ acceleration WRITE setAcceleration NOTIFY accelerationChanged)
    Q_PROPERTY(int videoPageChannelLimit READ videoPageChannelLimit WRITE setVideoPageChannelLimit NOTIFY
                   videoPageChannelLimitChanged)
    Q_PROPERTY(
        bool isMainMenuCollapsed READ isMainMenuCollapsed WRITE setMainMenuCollapsed NOTIFY mainMenuChanged)
    Q_PROPERTY(bool isMyDeviceMenuCollapsed READ isMyDeviceMenuCollapsed WRITE setMyDeviceMenuCollapsed NOTIFY
                   myDeviceMenuChanged)
    Q_PROPERTY(int devicePicker READ devicePicker WRITE setDevicePicker NOTIFY devicePickerChanged)

public:
    // Being a global QString, it is built at program start in an order not fixed between source
    // files, so another global's initialiser must not read it.
    static const QString currentVersion; // "configVersion" of the files this build writes

    explicit Config(QObject* parent = nullptr);
    // Declared here and defined in the source file, because the unique_ptr members below can only
    // be destroyed where the forward-declared types are complete. Making it inline or defaulted in
    // this header would stop the build.
    ~Config() override;

    // The subsystems whose data the file carries. Without them the file's sections are kept as read.
    void setTreeStore(DeviceTree::ConfigTreeStore* store);
    void setCloudAccounts(CloudAccountsSection* accounts);
    void setVideoWindows(VideoWindowsSection* windows);
    // Dereferences without a check, so m_tree must never be null once the constructor is done.
    DeviceTree::ConfigTreeStore& treeStore() const { return *m_tree; }

    // The snapshots folder used when the file names none.
    void setDefaultSnapshotsPath(std::function<QString()> defaultPath)
    {
        // Only stored here, not called. Whatever the function captures must stay alive as long as
        // this object may call it, and calling an empty std::function throws.
        m_defaultSnapshotsPath = std::move(defaultPath);
    }

    bool loadFromFile(const QString& path);
    bool saveToFile(const QString& path);
    bool loadFromString(const QString& text);
    // A file's whole content, in either form: Base64 of the key and the scrambled text, or plain text.
    bool readContent(const QByteArray& bytes);
    // Returns finished text, while fromJson() takes a parsed object, so a round trip needs a
    // QJsonDocument parse in between.
    QByteArray toJson();
    bool fromJson(const QJsonObject& settings);
    static QByteArray encryptConfig(const QByteArray& text);
    // Takes no key argument because the key travels inside the data; the layout must therefore
    // stay in step with encryptConfig(), or files already written become unreadable.
    static QByteArray decryptConfig(const QByteArray& data);
    // The opening brace of a JSON object lies outside the Base64 alphabet, so text starting with
    // {"language" cannot be valid Base64.
    static bool isBase64(const QString& text);
    void createBackupConfig(const QString& oldVersion);
    bool importLegacySettings();

    QString language() const { return m_language; }
    void setLanguage(const QString& value);
    QRect windowGeometry() const { return m_windowGeometry; }
    void setWindowGeometry(const QRect& value);
    int windowState() const { return m_windowState; }
    void setWindowState(int value);
    int searchTime_s() const { return m_searchTime_s; }
    void setSearchTime_s(int value);
    QString snapshotsPath() const { return m_snapshotsPath; }
    void setSnapshotsPath(const QString& value);
    bool showWizard() const { return m_showWizard; }
    void setShowWizard(bool value);
    bool showLiveView() const { return m_showLiveView; }
    void setShowLiveView(bool value);
    bool showPreview() const { return m_showPreview; }
    void setShowPreview(bool value);
    bool highQuality() const { return m_highQuality; }
    void setHighQuality(bool value);
    bool acceleration() const { return m_acceleration; }
    void setAcceleration(bool value);
    int videoPageChannelLimit() const { return m_videoPageChannelLimit; }
    void setVideoPageChannelLimit(int value);
    bool isMainMenuCollapsed() const { return m_mainMenuCollapsed; }
    void setMainMenuCollapsed(bool value) { m_mainMenuCollapsed = value; }
    bool isMyDeviceMenuCollapsed() const { return m_myDeviceMenuCollapsed; }
    void setMyDeviceMenuCollapsed(bool value) { m_myDeviceMenuCollapsed = value; }
    int devicePicker() const { return m_devicePicker; }
    void setDevicePicker(int value);

    // A default QDate is null, so callers should test isValid() before comparing it with today.
    QDate nextUpdate() const { return m_nextUpdate; }
    // This setter and the next two only assign: no signal is emitted and no save is requested, so
    // the caller has to ask for one.
    void setNextUpdate(const QDate& value) { m_nextUpdate = value; }
    QString urlUpdate() const { return m_urlUpdate; }
    void setUrlUpdate(const QString& value) { m_urlUpdate = value; }
    QString serverVersion() const { return m_serverVersion; }
    void setServerVersion(const QString& value) { m_serverVersion = value; }
    bool configEncrypted() const { return m_configEncrypted; }
    QString configFilePath() const { return m_configFilePath; }

    // Where the last unreadable file was moved; empty when none was.
    QString setAsidePath() const { return m_setAsidePath; }

signals:
    void languageChanged(const QString& language);
    void windowGeometryChanged(const QRect& windowGeometry);
    void windowStateChanged(int windowState);
    void searchTime_sChanged(int searchTime_s);
    void snapshotsPathChanged(const QString& snapshotsPath);
    void showWizardChanged(bool showWizard);
    void showLiveViewChanged(bool showLiveView);
    void showPreviewChanged(bool showPreview);
    void highQualityChanged(bool highQuality);
    void accelerationChanged(bool acceleration);
    void videoPageChannelLimitChanged(int videoPageChannelLimit);
    void mainMenuChanged(bool isMainMenuCollapsed);
    void myDeviceMenuChanged(bool isMyDeviceMenuCollapsed);
    void devicePickerChanged(int devicePicker);

private:
    // Every setting but the device tree, which is written straight from its items.
    QJsonObject buildSettings();
    QByteArray documentText();
    bool loadFromDocument(const QJsonDocument& document);
    void setAside(const QString& path);

    QString m_language;
    // A default QRect is null, with width 0 and height 0, so isValid() is false until a real
    // geometry is stored.
    QRect m_windowGeometry;
    int m_windowState = 0;
    int m_searchTime_s = 6;
    QString m_snapshotsPath;
    bool m_showWizard = true;
    bool m_showLiveView = true;
    bool m_showPreview = false;
    bool m_highQuality = false;
    bool m_acceleration = true;
    int m_videoPageChannelLimit = 4;
    bool m_mainMenuCollapsed = true;
    bool m_myDeviceMenuCollapsed = true;
    int m_devicePicker = -1;

    QDate m_nextUpdate;
    QString m_urlUpdate;
    QString m_serverVersion;
    bool m_configEncrypted = false;
    QString m_configFilePath;
    QString m_setAsidePath;
    // A file that could not be read nor moved aside; saves never replace it.
    QString m_saveBlockedPath;
    // The size of the last text written: the next buffer is reserved at once.
    int m_lastDocumentSize = 0;
    // A QMutex is not recursive: a method holding it must not call another one that locks it, or
    // the thread blocks itself. The inline getters read their members without it.
    QMutex m_mutex;

    std::unique_ptr<DeviceTree::ConfigTreeStore> m_ownTree;
    // Deletion through the base type works for this and the windows section because both declare a
    // virtual destructor.
    std::unique_ptr<CloudAccountsSection> m_ownCloud;
    std::unique_ptr<VideoWindowsSection> m_ownWindows;
    // These three delete nothing; ownership lies with the unique_ptr members above or with whoever
    // passed the object in. They have no initialiser, so the constructor must set them before any
    // use.
    DeviceTree::ConfigTreeStore* m_tree;
    CloudAccountsSection* m_cloud;
    VideoWindowsSection* m_windows;
    std::function<QString()> m_defaultSnapshotsPath;
};
