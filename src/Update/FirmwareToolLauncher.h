#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// Starts the separate firmware tool and waits, without blocking, until it says it is up. The
// tool is started detached: it outlives the client, so quitting never ends a firmware upgrade
// the tool is running. Its standard output goes to a file that is read for the ready text.
class FirmwareToolLauncher : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Missing,    // no such program
        NotStarted, // it could not be started
        Started,    // it printed its ready text
        Ended,      // it ended before printing it
        TimedOut,   // it did not print it in time
        Busy        // a start is already waiting
    };
    Q_ENUM(Outcome)

    static constexpr const char* readyText = "#fwtool_is_started#";

    explicit FirmwareToolLauncher(QObject* parent = nullptr);
    ~FirmwareToolLauncher() override;

    void setProgram(const QString& path) { m_program = path; }
    QString program() const { return m_program; }
    // Where the tool's output files go (a private folder).
    void setOutputFolder(const QString& folder) { m_outputFolder = folder; }
    void setWaitLimit(int msecs) { m_waitLimitMs = msecs; }

    // Starts the tool with "-lang=<code>". Missing, NotStarted and Busy are answered at once;
    // otherwise the answer is Started and `finished` follows with how the wait ended.
    Outcome start(const QString& language);
    bool isWaiting() const { return m_pid != 0; }
    // Stops waiting without an answer (the client ends); the tool runs on.
    void abandonWait();
    qint64 lastPid() const { return m_lastPid; }

signals:
    void finished(FirmwareToolLauncher::Outcome outcome);

private:
    void poll();
    void finish(Outcome outcome);
    bool toolRunning() const;

    QString m_program;
    QString m_outputFolder;
    int m_waitLimitMs = 30000;
    int m_starts = 0;
    qint64 m_pid = 0;
    qint64 m_lastPid = 0;
    QString m_outputPath;
    qint64 m_readOffset = 0;
    QByteArray m_seen;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
