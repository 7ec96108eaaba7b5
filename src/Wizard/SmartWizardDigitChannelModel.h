#pragma once

#include "PreviewRegistry.h"
#include "SmartWizardDeviceModelItem.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <string>
#include <vector>
#include <zsdk/zsdk.h>

class DevicePort;
class SmartWizardTaskFrame;
class SmartWizardDeviceModel;
class SmartWizardSettingPort;

// The digital-channel step of the wizard: one table row per channel of the checked recorder
// (analog channels first), the checked cameras offered for its digital channels, the channel
// names, and a live preview of the selected channel.
//
// The read and the write-back run on pool tasks of the stage and change no member the view reads:
// the read hands what it found to the GUI thread, where the table is replaced in one model reset;
// the write-back works on a copy of the operator's choices taken on the GUI thread.
class SmartWizardDigitChannelModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles
    {
        ChannelNumberRole = Qt::UserRole + 1, // 257
        CameraIpRole,
        ChannelNameRole,
        IsAnalogChannelRole,
    };

    // What a read found.
    enum class ReadOutcome
    {
        ShowDialog,  // the recorder's channels are in the table
        NothingToDo, // no checked recorder, or one without digital channels: the stage passes
        Failed,      // the recorder could not be read; its row has its reason already
    };

    // The operator's choices, copied on the GUI thread for the write-back.
    struct Assignment
    {
        int recorderRow = -1;
        int analogChannels = 0;
        QList<int> cameraIndexes; // one per digital channel: index into cameras, -1 none
        QStringList cameras;      // addresses of the candidate cameras
        std::vector<std::string> channelNames;
    };

    struct Options
    {
        std::shared_ptr<SmartWizardSettingPort> port;
        std::shared_ptr<DevicePort> previewPort; // null: the layer's
        int loginAttempts = 10;
    };

    explicit SmartWizardDigitChannelModel(Options options, QObject* parent = nullptr);
    // Stops every preview and waits for their device work.
    ~SmartWizardDigitChannelModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QHash<int, QByteArray> roleNames() const override;

    // --- the stage's entry points ---
    // GUI thread.
    void setDeviceModel(SmartWizardDeviceModel* model) { m_deviceModel = model; }
    // Pool task: reads the checked recorder; statuses go to the frame's rows of `generation`.
    ReadOutcome getDigitalChannelSettings(SmartWizardTaskFrame* frame, quint64 generation);
    // GUI thread: the choices as the dialog shows them (an untouched digital channel d keeps the
    // camera d it shows).
    Assignment assignment() const;
    // Pool task: writes the channels and names to the recorder, then the cameras' names; each
    // camera's outcome comes after the recorder's channel write.
    void setDigitalChannelSettingsThread(SmartWizardTaskFrame* frame, quint64 generation,
                                         const Assignment& assignment);

    // --- the dialog's invokables, GUI thread ---
    Q_INVOKABLE void setDigitalCameraIndex(int row, int cameraIndex);
    Q_INVOKABLE int getDigitalCameraIndex(int row) const;
    Q_INVOKABLE void play(int channel, const QVariantList& views, int videoType);
    Q_INVOKABLE void stopAllVideo();
    Q_INVOKABLE QVariantList getDigitalCameralist() const;
    Q_INVOKABLE bool setChannelName(int modelIndex, const QString& newChannelName);

    // The previews' registry; for checks of what they play.
    PreviewRegistry& previews() { return m_previews; }
    // The record a digital channel is written with for camera `camera` on `recorder`.
    static void fillChannel(ZSDK_DigitalChannelSettings& channel, const SmartWizardDeviceModelItem& camera,
                            const SmartWizardDeviceModelItem& recorder);

private:
    struct Table
    {
        int recorderRow = -1;
        int analogChannels = 0;
        int digitalChannels = 0;
        QList<int> cameraIndexes;
        QStringList cameras;
        std::vector<std::string> channelNames;
    };
    void applyTable(const Table& table);
    void setChannelNameThread(SmartWizardTaskFrame* frame, quint64 generation, SmartWizardDeviceModelItem row,
                              const QString& name);
    std::vector<SmartWizardDeviceModelItem> checkedRows() const;

    const std::shared_ptr<SmartWizardSettingPort> m_port;
    const int m_loginAttempts;
    SmartWizardDeviceModel* m_deviceModel = nullptr; // set on the GUI thread before each task
    Table m_table;                                   // GUI thread only
    PreviewRegistry m_previews;
};
