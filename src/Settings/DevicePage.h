#pragma once

#include "ConnectedDevice.h"

#include <QDebug>
#include <QObject>
#include <functional>
#include <zsdk/result.h>

// The frame of a settings page whose values are a record read from the connected device. The
// values belong to that device and that read: a device change or a failed read empties the page
// (a failed read says so), the wait shows while the read runs, and a write is refused unless the
// last read of the current device succeeded ("loaded", which the page's Save button follows).
class DevicePage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit DevicePage(ConnectedDevice& device, QObject* parent = nullptr);

    bool loaded() const { return m_loaded; }

signals:
    // After the page's values are in place (a page whose texts show only while loaded announces
    // them again on it).
    void loadedChanged();

protected:
    template <typename Record> using Reader = std::function<bool(ZSDK_LoginId, Record*, ZSDK_Result*)>;
    template <typename Record> using Writer = std::function<bool(ZSDK_LoginId, const Record*, ZSDK_Result*)>;
    // Whether a failed read's result is the page's own business (a device that does not offer the
    // page): no error message then.
    using QuietFailure = std::function<bool(const ZSDK_Result&)>;

    // Reads the record behind the wait; `store` takes it on the GUI thread.
    template <typename Record>
    void read(const char* callName, Reader<Record> reader, std::function<void(const Record&)> store,
              QuietFailure quiet = {});
    // Writes the record (a copy taken now) behind the wait and says how it went (a success only
    // when the page's success is news). Refused, with the write error, while nothing of this device
    // is loaded.
    enum class Success
    {
        Said,
        Silent
    };
    template <typename Record>
    bool write(const char* callName, Writer<Record> writer, const Record& record,
               Success success = Success::Said);

    // Empties the page's values (and tells the view so).
    virtual void forget() = 0;
    ConnectedDevice& device() { return m_device; }

private:
    template <typename Record> struct Answer
    {
        bool ok = false;
        Record record;
        ZSDK_Result result;
    };

    void setLoaded(bool loaded);
    void readFailed(const char* callName, const ZSDK_Result& result, const QuietFailure& quiet);
    void written(const char* callName, bool ok, const ZSDK_Result& result, Success success);

    ConnectedDevice& m_device;
    bool m_loaded = false;
};

template <typename Record>
void DevicePage::read(const char* callName, Reader<Record> reader, std::function<void(const Record&)> store,
                      QuietFailure quiet)
{
    // No device, nothing to read (and no error to show): the page stays empty.
    if (!m_device.login())
        return;
    // What the page holds is not this read's until it answers.
    setLoaded(false);
    m_device.call<Answer<Record>>(
        [reader = std::move(reader)](ZSDK_LoginId login) {
            Answer<Record> answer;
            answer.ok = reader(login, &answer.record, &answer.result) && answer.result.code == ZSDK_OK;
            return answer;
        },
        [this, callName, store = std::move(store), quiet = std::move(quiet)](const Answer<Record>& answer) {
            if (!answer.ok) {
                readFailed(callName, answer.result, quiet);
                return;
            }
            store(answer.record);
            setLoaded(true);
        });
}

template <typename Record>
bool DevicePage::write(const char* callName, Writer<Record> writer, const Record& record, Success success)
{
    if (!m_loaded) {
        qDebug() << callName << "refused: nothing of the connected device is loaded";
        emit m_device.showMessage(qtTrId("devices.settings.config.write_config_error"));
        return false;
    }
    using Outcome = std::pair<bool, ZSDK_Result>;
    m_device.call<Outcome>(
        [writer = std::move(writer), record](ZSDK_LoginId login) {
            Outcome outcome;
            outcome.first = writer(login, &record, &outcome.second) && outcome.second.code == ZSDK_OK;
            return outcome;
        },
        [this, callName, success](const Outcome& outcome) {
            written(callName, outcome.first, outcome.second, success);
        });
    return true;
}
