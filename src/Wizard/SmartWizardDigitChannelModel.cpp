/*
 * Lets the user assign checked cameras to a recorder's digital channels and name the channels. A
 * read logs in to the recorder, builds a complete table and queues it to the model's thread, where
 * a reset replaces the old one. Dialog edits change that table, and assignment() copies it for the
 * write-back, which updates the recorder and starts a naming task for each other checked device.
 * Both directions report progress by posting changed row copies to the task frame. Previews use
 * the same table to find the device behind a channel.
 */
#include "SmartWizardDigitChannelModel.h"

#include "SmartWizardDeviceModel.h"
#include "SmartWizardRowLogin.h"
#include "SmartWizardSettingPort.h"
#include "SmartWizardTaskFrame.h"

#include <QDebug>
#include <algorithm>
#include <map>

using Status = SmartWizardDeviceModel::SmartWizardDeviceStatusCode;

namespace {

constexpr int kPreviewWindow = 0;
constexpr int kRecorderType = 1;
constexpr int kOnvifPortOfProtocol1 = 8899;
constexpr int kOnvifPortOfProtocol7 = 80;

QString connectText(const SmartWizardDeviceModelItem& row)
{
    return QStringLiteral("%1:%2").arg(row.ip).arg(row.port);
}

// Turns dotted text into four octets. The cast keeps the low eight bits, so each part has to lie
// within 0 to 255. Parts beyond the fourth are ignored, and missing ones leave their octets as
// ZSDK_IPv4 initialises them.
ZSDK_IPv4 addressOf(const QString& text)
{
    ZSDK_IPv4 address;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        address.octets[i] = static_cast<uint8_t>(parts.at(i).toUInt()); // not a number: 0
    return address;
}

} // namespace

// Either port may be left null, and the library's own is used instead, so the settings calls and
// the previews can be replaced independently.
SmartWizardDigitChannelModel::SmartWizardDigitChannelModel(Options options, QObject* parent)
    : QAbstractTableModel(parent),
      m_port(options.port ? std::move(options.port) : SmartWizardSettingPort::library()),
      m_loginAttempts(options.loginAttempts),
      m_previews(options.previewPort ? options.previewPort : DevicePort::library())
{}

SmartWizardDigitChannelModel::~SmartWizardDigitChannelModel()
{
    // The registry stops the cameras and ends their logins before it goes.
    m_previews.stopAll();
}

// --- item model ---

int SmartWizardDigitChannelModel::rowCount(const QModelIndex& parent) const
{
    // Analog channels come first, then digital ones. With 4 analog and 8 digital channels, rows 0
    // to 3 are analog and rows 4 to 11 digital; the other methods rely on this layout when they
    // subtract analogChannels from a row.
    return parent.isValid() ? 0 : m_table.analogChannels + m_table.digitalChannels;
}

int SmartWizardDigitChannelModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant SmartWizardDigitChannelModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case ChannelNumberRole:
        return QString::number(row + 1);
    case CameraIpRole:
        // Each row gets the full list of addresses to choose from. The camera chosen for the row
        // comes from getDigitalCameraIndex().
        return QVariant(QVariantList(getDigitalCameralist()));
    case ChannelNameRole:
        // The device may report fewer names than channels, so a row past the end of the list shows
        // an empty name.
        return row < int(m_table.channelNames.size())
                   ? QString::fromStdString(m_table.channelNames[std::size_t(row)])
                   : QString();
    case IsAnalogChannelRole:
        return row < m_table.analogChannels;
    default:
        return {};
    }
}

bool SmartWizardDigitChannelModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only names can be edited through the item interface; a camera is assigned with
    // setDigitalCameraIndex().
    if (!index.isValid() || role != ChannelNameRole)
        return false;
    return setChannelName(index.row(), value.toString());
}

QHash<int, QByteArray> SmartWizardDigitChannelModel::roleNames() const
{
    return {{ChannelNumberRole, "channelNumber"},
            {CameraIpRole, "cameraIProle"},
            {ChannelNameRole, "channelName"},
            {IsAnalogChannelRole, "isAnalogChannel"}};
}

// --- dialog invokables ---

void SmartWizardDigitChannelModel::setDigitalCameraIndex(int row, int cameraIndex)
{
    // Position among the digital channels: with 4 analog channels, row 6 is digital channel 2.
    // Analog rows come out negative and are ignored. No dataChanged follows a change, since no
    // role carries the chosen index.
    const int d = row - m_table.analogChannels;
    if (d < 0 || d >= m_table.cameraIndexes.size())
        return;
    // An index that names no camera means "none", as the write-back will read it.
    m_table.cameraIndexes[d] = cameraIndex >= 0 && cameraIndex < m_table.cameras.size() ? cameraIndex : -1;
}

int SmartWizardDigitChannelModel::getDigitalCameraIndex(int row) const
{
    // The result -1 stands for an analog row, a row out of range and a digital channel without a
    // camera alike.
    const int d = row - m_table.analogChannels;
    if (d < 0 || d >= m_table.cameraIndexes.size())
        return -1;
    return m_table.cameraIndexes.at(d);
}

QVariantList SmartWizardDigitChannelModel::getDigitalCameralist() const
{
    QVariantList list;
    for (const QString& address : m_table.cameras)
        list << address;
    return list;
}

bool SmartWizardDigitChannelModel::setChannelName(int modelIndex, const QString& newChannelName)
{
    // The limit is the number of names read, not the number of rows, so a channel for which the
    // device gave no name cannot be renamed.
    if (modelIndex < 0 || modelIndex >= int(m_table.channelNames.size()))
        return false;
    // Names are kept as UTF-8, the form in which the write-back hands them to the port.
    m_table.channelNames[std::size_t(modelIndex)] = newChannelName.toUtf8().toStdString();
    const QModelIndex changed = index(modelIndex, 0);
    emit dataChanged(changed, changed, {ChannelNameRole});
    return true;
}

// --- read ---

std::vector<SmartWizardDeviceModelItem> SmartWizardDigitChannelModel::checkedRows() const
{
    // Each item() call locks on its own, so the list may change between two calls. If it shrinks,
    // item() returns a default row, which is unchecked and therefore skipped. The device model
    // must be set before this is called.
    std::vector<SmartWizardDeviceModelItem> rows;
    for (int i = 0; i < m_deviceModel->rowCount(); ++i) {
        const SmartWizardDeviceModelItem row = m_deviceModel->item(i);
        if (row.checked)
            rows.push_back(row);
    }
    return rows;
}

SmartWizardDigitChannelModel::ReadOutcome
SmartWizardDigitChannelModel::getDigitalChannelSettings(SmartWizardTaskFrame* frame, quint64 generation)
{
    // The table is built locally and published only when every read has succeeded, so a failed run
    // leaves the shown table untouched. Failed is returned after an error status was posted for
    // the recorder; NothingToDo posts no status beyond the GET_DIGITAL_SETTINGS of the checked
    // rows.
    Table table;
    int recorderRow = -1;
    for (int i = 0; i < m_deviceModel->rowCount(); ++i) {
        SmartWizardDeviceModelItem row = m_deviceModel->item(i);
        if (!row.checked)
            continue;
        row.status = Status::GET_DIGITAL_SETTINGS;
        frame->postUpdate(row, generation);
        // Should several type 1 rows be checked, the last one becomes the recorder. Cameras are
        // collected in row order, and that order decides which channel each one gets by default.
        if (row.deviceType == kRecorderType)
            recorderRow = i;
        else
            table.cameras << row.ip; // a type-5 device is offered as a camera
    }
    if (recorderRow < 0) {
        // Cameras only: nothing to assign, and no device was asked anything.
        qDebug() << "Do not found NVR";
        return ReadOutcome::NothingToDo;
    }
    table.recorderRow = recorderRow;

    SmartWizardDeviceModelItem recorder = m_deviceModel->item(recorderRow);
    const QString conn = connectText(recorder);
    qDebug().noquote() << "ZSDK_login"
                       << " connectionString " << conn;
    std::unique_ptr<DeviceTasks::DeviceLogin> login;
    // At least one try is made even if the configured count is 0 or negative. A count of 3 runs
    // with left at 3, 2 and 1, and the first successful login ends the loop.
    for (int left = std::max(1, m_loginAttempts); left >= 1; --left) {
        login = std::make_unique<DeviceTasks::DeviceLogin>(*m_port, rowLoginRecord(recorder));
        qDebug().noquote() << "ZSDK_login try"
                           << " connectionString " << conn;
        qDebug() << "ZSDK_login connTry" << left;
        qDebug() << "res.error " << login->result().code;
        if (login->ok())
            break;
    }
    if (!login || !login->ok()) {
        qDebug().noquote() << "connectionString " << conn << "ZSDK_login error " << login->result().code
                           << " sdk " << login->result().vendorCode;
        recorder.status = Status::CONNECTION_TIMEOUT;
        frame->postUpdate(recorder, generation);
        return ReadOutcome::Failed;
    }

    ZSDK_DeviceInfo info;
    ZSDK_Result infoResult;
    m_port->getDeviceInfo(login->id(), &info, &infoResult);
    // The type reported by the device, not the row's, decides whether the next two failures count.
    // Any other type continues past them and ends as NothingToDo if its channel list is empty.
    const bool isRecorder = info.deviceType == 1 || info.deviceType == 5;
    qDebug().noquote() << "ZSDK_getSupported"
                       << " connectionString " << conn;
    if (!m_port->getSupported(login->id(), ZSDK_FEATURE_DIGITAL_CHANNELS) && isRecorder) {
        // A recorder without digital channels has nothing to set up here: it passes the stage.
        qDebug().noquote() << "connectionString " << conn << "Do not support";
        return ReadOutcome::NothingToDo;
    }
    qDebug().noquote() << "ZSDK_getDigitalChannelSettings"
                       << " connectionString " << conn;
    ZSDK_DigitalChannelList channels;
    ZSDK_Result channelsResult;
    if (!m_port->getDigitalChannels(login->id(), &channels, &channelsResult) && isRecorder) {
        qDebug() << "ZSDK_getDigitalChannelSettings error";
        recorder.status = Status::WRITE_CONFIG_ERROR;
        frame->postUpdate(recorder, generation);
        return ReadOutcome::Failed;
    }
    if (channels.channels.empty())
        return ReadOutcome::NothingToDo;
    table.analogChannels = channels.analogChannelCount;
    table.digitalChannels = int(channels.channels.size());
    // Digital channel d shows camera d while there is one: what it shows is what it stores.
    for (int d = 0; d < table.digitalChannels; ++d)
        table.cameraIndexes << (d < table.cameras.size() ? d : -1);

    ZSDK_Result namesResult;
    if (!m_port->getChannelNames(login->id(), &table.channelNames, &namesResult)) {
        qDebug().noquote() << "connectionString " << conn << "ZSDK_getChannelsInfo error";
        recorder.status = Status::WRITE_CONFIG_ERROR;
        frame->postUpdate(recorder, generation);
        return ReadOutcome::Failed;
    }
    login->logout();
    // The table changes on the GUI thread, before the dialog that shows it is opened.
    QMetaObject::invokeMethod(
        this, [this, table] { applyTable(table); }, Qt::QueuedConnection);
    // The table may not be applied yet at this point. Qt delivers queued calls of equal priority
    // to one thread in order, so a request to open the dialog that is queued to that thread after
    // this return comes later than the table.
    return ReadOutcome::ShowDialog;
}

void SmartWizardDigitChannelModel::applyTable(const Table& table)
{
    // A full reset is needed because the row count can change along with the contents. Edits made
    // to the previous table are lost.
    beginResetModel();
    m_table = table;
    endResetModel();
}

// --- write-back ---

SmartWizardDigitChannelModel::Assignment SmartWizardDigitChannelModel::assignment() const
{
    // A copy by value, so edits made after it do not reach a write-back that is already running.
    Assignment result;
    result.recorderRow = m_table.recorderRow;
    result.analogChannels = m_table.analogChannels;
    result.cameras = m_table.cameras;
    result.channelNames = m_table.channelNames;
    result.cameraIndexes = m_table.cameraIndexes;
    return result;
}

void SmartWizardDigitChannelModel::fillChannel(ZSDK_DigitalChannelSettings& channel,
                                               const SmartWizardDeviceModelItem& camera,
                                               const SmartWizardDeviceModelItem& recorder)
{
    channel.enabled = 1;
    channel.configName.clear();
    channel.user = camera.login.toUtf8().toStdString();
    channel.password = camera.password.toUtf8().toStdString();
    channel.streamType = 0;
    // Protocol 0 marks a camera that speaks the recorder's own protocol, and 1 selects ONVIF.
    // Under a recorder of protocol 1, a camera of protocol 7 gets port 80, while one of protocol 3
    // found at port 554 keeps 554.
    if (camera.protocol == recorder.protocol) {
        channel.protocol = 0;
        channel.port = recorder.port;
    } else {
        channel.protocol = 1;
        // The usual ONVIF ports of the families that have one; any other camera is reached at
        // the port it was found at.
        if (camera.protocol == 1)
            channel.port = kOnvifPortOfProtocol1;
        else if (camera.protocol == 7)
            channel.port = kOnvifPortOfProtocol7;
        else
            channel.port = camera.port;
    }
    channel.address = addressOf(camera.ip);
}

void SmartWizardDigitChannelModel::setDigitalChannelSettingsThread(SmartWizardTaskFrame* frame,
                                                                   quint64 generation,
                                                                   const Assignment& assignment)
{
    if (assignment.recorderRow < 0)
        return;
    // The rows are read afresh, since the selection may have changed after the table was built;
    // cameras are matched to it by address further down.
    const std::vector<SmartWizardDeviceModelItem> checked = checkedRows();
    SmartWizardDeviceModelItem recorder = m_deviceModel->item(assignment.recorderRow);

    // Every camera's name: that of the first digital channel that shows it, else none.
    std::vector<std::pair<SmartWizardDeviceModelItem, QString>> names;
    for (const SmartWizardDeviceModelItem& row : checked) {
        // The recorder gets its names together with its channels, so it needs no naming task.
        if (row.mac.compare(recorder.mac, Qt::CaseInsensitive) == 0)
            continue;
        QString name;
        for (int d = 0; d < assignment.cameraIndexes.size(); ++d) {
            const int camera = assignment.cameraIndexes.at(d);
            if (camera >= 0 && camera < assignment.cameras.size() &&
                assignment.cameras.at(camera) == row.ip) {
                // The name list follows the row layout, analog channels first. With 4 analog
                // channels, a camera shown on digital channels 2 and 5 takes the name at index 6,
                // because the search stops at the first match.
                const std::size_t entry = std::size_t(assignment.analogChannels + d);
                if (entry < assignment.channelNames.size())
                    name = QString::fromStdString(assignment.channelNames[entry]);
                break;
            }
        }
        names.emplace_back(row, name);
    }
    // Called on each path except a failed channel write, so a recorder that cannot be reached or
    // read does not keep the other devices from being named. The tasks hold copies of row and name
    // because they can outlive this call; the model and the frame are held by pointer and must
    // outlive the tasks.
    const auto startNameTasks = [&] {
        for (const auto& [row, name] : names)
            frame->runTask([this, frame, generation, row = row, name = name] {
                setChannelNameThread(frame, generation, row, name);
            });
    };

    DeviceTasks::DeviceLogin login(*m_port, rowLoginRecord(recorder));
    if (!login.ok()) {
        recorder.status = Status::CONNECTION_TIMEOUT;
        frame->postUpdate(recorder, generation);
        startNameTasks();
        return;
    }
    // The records written back are the recorder's present ones.
    ZSDK_DigitalChannelList channels;
    ZSDK_Result readResult;
    if (!m_port->getDigitalChannels(login.id(), &channels, &readResult)) {
        qDebug() << "ZSDK_getDigitalChannelSettings error";
        login.logout();
        recorder.status = Status::WRITE_CONFIG_ERROR;
        frame->postUpdate(recorder, generation);
        startNameTasks();
        return;
    }
    // The assignment stores addresses, so the current rows are looked up by IP to get login,
    // password and protocol. If two checked cameras share an address, the later row wins.
    std::map<QString, SmartWizardDeviceModelItem> byAddress;
    for (const SmartWizardDeviceModelItem& row : checked)
        if (row.deviceType != kRecorderType)
            byAddress[row.ip] = row;
    for (std::size_t d = 0; d < channels.channels.size(); ++d) {
        ZSDK_DigitalChannelSettings& channel = channels.channels[d];
        // Every channel starts switched off and only fillChannel() turns it on again, so each
        // early continue below leaves it off.
        channel.enabled = 0;
        const int camera =
            int(d) < assignment.cameraIndexes.size() ? assignment.cameraIndexes.at(int(d)) : -1;
        if (camera < 0 || camera >= assignment.cameras.size())
            continue; // switched off, its other fields as read
        const auto found = byAddress.find(assignment.cameras.at(camera));
        if (found == byAddress.end())
            continue; // no longer a checked camera: switched off
        fillChannel(channel, found->second, recorder);
    }
    ZSDK_Result writeResult;
    if (!m_port->setDigitalChannels(login.id(), &channels, &writeResult)) {
        qDebug() << "ZSDK_setDigitalChannelSettings error";
        login.logout();
        // The assignment did not happen: no camera reports success for it.
        for (SmartWizardDeviceModelItem row : checked) {
            // The checked rows include the recorder while it is still checked. No naming tasks are
            // started on this path, so none can overwrite the error with a success.
            row.status = Status::WRITE_CONFIG_ERROR;
            frame->postUpdate(row, generation);
        }
        return;
    }
    ZSDK_Result namesResult;
    // Names are written only after the channels were accepted. If this step alone fails, the
    // recorder reports WRITE_CONFIG_ERROR, yet the assignment stands and the naming tasks still
    // run.
    const bool named = m_port->setChannelNames(login.id(), &assignment.channelNames, &namesResult);
    login.logout();
    recorder.status = named ? Status::NO_ERRORS : Status::WRITE_CONFIG_ERROR;
    frame->postUpdate(recorder, generation);
    startNameTasks();
}

// Names the first channel of one device over its own login. Each path posts exactly one settled
// status, which ends the work on the row.
void SmartWizardDigitChannelModel::setChannelNameThread(SmartWizardTaskFrame* frame, quint64 generation,
                                                        SmartWizardDeviceModelItem row, const QString& name)
{
    DeviceTasks::DeviceLogin login(*m_port, rowLoginRecord(row));
    if (!login.ok()) {
        row.status = Status::CONNECTION_TIMEOUT;
        frame->postUpdate(row, generation);
        return;
    }
    // A device with several channels keeps the names of the others: its first one is replaced.
    std::vector<std::string> names;
    ZSDK_Result readResult;
    // After a failed or empty read the list is set to one entry, since front() on an empty vector
    // is undefined. In that case only a single name is written.
    if (!m_port->getChannelNames(login.id(), &names, &readResult) || names.empty())
        names.assign(1, std::string());
    names.front() = name.toUtf8().toStdString();
    ZSDK_Result result;
    const bool ok = m_port->setChannelNames(login.id(), &names, &result);
    login.logout();
    row.status = ok ? Status::NO_ERRORS : Status::WRITE_CONFIG_ERROR;
    frame->postUpdate(row, generation);
}

// --- previews ---

void SmartWizardDigitChannelModel::play(int channel, const QVariantList& views, int videoType)
{
    Q_UNUSED(videoType) // both kinds of video item are fed through the same interface
    QList<QObject*> items;
    for (const QVariant& view : views)
        items << view.value<QObject*>();
    // A view that is not a QObject converts to null and is dropped here. If none is left, nothing
    // is played.
    items.removeAll(nullptr);
    if (items.isEmpty() || !m_deviceModel || channel < 0 || channel >= rowCount())
        return;

    SmartWizardDeviceModelItem source;
    int deviceChannel = 0;
    // With 4 analog channels, channel 2 plays the recorder's channel 2. Channel 5 is digital
    // channel 1 and plays channel 0 of the camera assigned to it, directly from that camera.
    if (channel < m_table.analogChannels) {
        source = m_deviceModel->item(m_table.recorderRow);
        deviceChannel = channel;
    } else {
        // A channel without a camera has nothing to show.
        const int camera = getDigitalCameraIndex(channel);
        if (camera < 0 || camera >= m_table.cameras.size())
            return;
        bool found = false;
        // The table holds only the address, so the login data comes from the rows checked now. A
        // camera unchecked since the read is not played.
        for (const SmartWizardDeviceModelItem& row : checkedRows()) {
            if (row.ip == m_table.cameras.at(camera)) {
                source = row;
                found = true;
                break;
            }
        }
        if (!found)
            return;
    }
    qDebug().noquote() << "item.ip = " << source.ip;
    m_previews.play(kPreviewWindow, channel, rowPreviewConnection(source, deviceChannel), items);
}

void SmartWizardDigitChannelModel::stopAllVideo()
{
    m_previews.stopAll();
}
