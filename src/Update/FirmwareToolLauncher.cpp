/*
 * Starts the firmware tool detached and watches it from a timer. start() checks the program, sends
 * its output to a file and records the process id, and a non-zero m_pid marks the wait. Each
 * poll() reads what was added to the file and ends the wait through finish() on the ready text,
 * the tool's end or the time limit.
 */
#include "FirmwareToolLauncher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <signal.h>

FirmwareToolLauncher::FirmwareToolLauncher(QObject* parent) : QObject(parent)
{
    // Lets the outcome travel through queued connections.
    qRegisterMetaType<FirmwareToolLauncher::Outcome>();
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &FirmwareToolLauncher::poll);
}

FirmwareToolLauncher::~FirmwareToolLauncher() = default;

FirmwareToolLauncher::Outcome FirmwareToolLauncher::start(const QString& language)
{
    if (isWaiting())
        return Outcome::Busy;
    const QFileInfo program(m_program);
    if (!program.exists() || !program.isFile() || !program.isExecutable()) {
        qDebug() << "Firmware tool not found:" << m_program;
        return Outcome::Missing;
    }
    const QStringList arguments{QStringLiteral("-lang=%1").arg(language)};
    qDebug() << "Starting" << m_program;
    qDebug() << "Arguments:" << arguments;

    const QString folder = m_outputFolder.isEmpty() ? QDir::tempPath() : m_outputFolder;
    // The counter gives each start its own file, so a tool left from an earlier start cannot write
    // into the new one's output.
    m_outputPath = QDir(folder).filePath(
        QStringLiteral("fwtool-%1-%2.out").arg(QCoreApplication::applicationPid()).arg(++m_starts));
    QFile::remove(m_outputPath);
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(m_outputPath);
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0) {
        qDebug() << "Firmware tool not started:" << m_program;
        return Outcome::NotStarted;
    }
    m_pid = pid;
    m_lastPid = pid;
    m_readOffset = 0;
    m_seen.clear();
    m_clock.start();
    m_timer.start();
    return Outcome::Started;
}

bool FirmwareToolLauncher::toolRunning() const
{
    // The detached tool is not our child; /proc tells whether it still runs (a zombie has ended).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return ::kill(static_cast<pid_t>(m_pid), 0) == 0;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may contain some itself, so the last one counts.
    // In "42 (tool) Z 1" it is at 8 and the state letter at 10.
    const int close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

void FirmwareToolLauncher::poll()
{
    // Sampled before the output is read: a tool that prints its text and exits in between is still
    // reported as Started.
    const bool running = toolRunning();
    QFile output(m_outputPath);
    if (output.open(QIODevice::ReadOnly) && output.seek(m_readOffset)) {
        const QByteArray fresh = output.readAll();
        m_readOffset += fresh.size();
        // The text may arrive in pieces: what came before is kept, as much as the text needs.
        m_seen += fresh;
        if (m_seen.contains(readyText)) {
            qDebug() << "Started" << m_program;
            finish(Outcome::Started);
            return;
        }
        // One byte less than the text, 18 of 19, is the most an unfinished match can hold.
        const int keep = int(qstrlen(readyText)) - 1;
        if (m_seen.size() > keep)
            m_seen = m_seen.right(keep);
    }
    if (!running) {
        finish(Outcome::Ended);
        return;
    }
    if (m_clock.elapsed() >= m_waitLimitMs)
        finish(Outcome::TimedOut);
}

void FirmwareToolLauncher::abandonWait()
{
    m_timer.stop();
    m_pid = 0;
}

void FirmwareToolLauncher::finish(Outcome outcome)
{
    // The wait is cleared before the signal, so a directly connected slot can call start() again
    // without getting Busy.
    m_timer.stop();
    m_pid = 0;
    emit finished(outcome);
}
