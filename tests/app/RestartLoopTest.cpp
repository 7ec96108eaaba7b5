// Runs the program itself: the restart loop, the log file and the configuration it leaves.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The exit code tells failures apart: -999 remains when the program did not end in time, and -998
// means that it crashed.
struct ProgramRun
{
    int exitCode = -999;
    QString log;
    QString output;
};

// Each test gets a fresh home directory, so no log or configuration passes from one test to
// another, nor from the user's own account.
class Program : public testing::Test
{
protected:
    // Starts the real program, waits for its end and collects what it left. The two numbers reach
    // it through the environment: the delay before it closes itself and how many restarts it asks
    // for.
    ProgramRun run(const QStringList& arguments, int exitAfterMs, int restarts)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These replace the inherited values, so that the program's files land in the temporary
        // directory.
        env.insert("HOME", m_dir.path());
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("ZENTRAVO_TEST_EXIT_AFTER_MS", QString::number(exitAfterMs));
        env.insert("ZENTRAVO_TEST_RESTARTS", QString::number(restarts));
        // No update offer from a server this machine happens to run.
        env.insert("ZENTRAVO_UPDATE_URL", "http://127.0.0.1:9/Zentravo/Win/Zentravo.info");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(m_dir.path());
        // Errors and normal output share one stream, so the single readAll below gets both.
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(ZENTRAVO_PROGRAM, arguments);
        ProgramRun result;
        if (!program.waitForFinished(60000)) {
            // The second wait lets the killed process really end before its QProcess is destroyed.
            // Log and output stay empty in this case.
            program.kill();
            program.waitForFinished();
            return result;
        }
        result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -998;
        result.output = QString::fromLocal8Bit(program.readAll());
        QFile log(m_dir.filePath("zentravo.log"));
        // A missing log is no error here; it leaves an empty string, on which the tests' own
        // checks fail.
        if (log.open(QIODevice::ReadOnly))
            result.log = QString::fromLocal8Bit(log.readAll());
        return result;
    }
    QString configPath() const { return m_dir.filePath("data/Zentravo/zentravo/config.dat"); }

    // Created before the test body runs, so a test can place files here for the program to find.
    QTemporaryDir m_dir;
};

TEST_F(Program, NormalCloseEndsWithZeroAfterOneShutdown)
{
    const ProgramRun result = run({"-log"}, 500, 0);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(result.log.count("Application started"), 1);
    EXPECT_EQ(result.log.count("Application terminated. Return code: 0"), 1);
    EXPECT_TRUE(result.log.contains("argv  " ZENTRAVO_PROGRAM "\n")) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains("res  0"));
    EXPECT_TRUE(QFile::exists(configPath()));
    // Qt keeps permissions as hexadecimal digits: 0x0070 is the group and 0x0007 everybody else.
    // The result 0 means that only the owner has access.
    EXPECT_EQ(QFile::permissions(configPath()) & 0x0077, 0);
    EXPECT_FALSE(result.log.contains("zentravo-cloud-local")) << "the access text is a secret";
}

// One restart means two cycles: the first ends with -100, which asks for another, the second with
// 0. The "res" line appears once because it belongs to the whole run, not to a cycle.
TEST_F(Program, RestartCodeRunsAnotherCycle)
{
    const ProgramRun result = run({"-log"}, 500, 1);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(result.log.count("Application started"), 2);
    EXPECT_EQ(result.log.count("Application terminated. Return code: -100"), 1);
    EXPECT_EQ(result.log.count("Application terminated. Return code: 0"), 1);
    EXPECT_EQ(result.log.count("app.exec() finished"), 2);
    EXPECT_EQ(result.log.count("res  "), 1);
    // Each cycle ends with its own shutdown before the next one starts.
    EXPECT_LT(result.log.indexOf("Return code: -100"), result.log.lastIndexOf("Application started"));
}

TEST_F(Program, LanguageOfTheCommandLineIsUsedForTheRun)
{
    const ProgramRun result = run({"-log", "-lang=de"}, 500, 0);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.log.contains("Language: \"de\"")) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains("lang_de.qm"));
    // The fallback line must be absent, which shows that the German file itself was loaded. The
    // next test expects the reverse for a language without a file.
    EXPECT_FALSE(result.log.contains("EN language file:"));
    EXPECT_FALSE(result.log.contains("Error load translator"));
}

TEST_F(Program, UnknownLanguageFallsBackToEnglish)
{
    const ProgramRun result = run({"-log", "-lang=xx"}, 500, 0);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.log.contains("EN language file:"));
    EXPECT_FALSE(result.log.contains("Error load translator"));
}

// The old configuration is plain JSON and lies in place before the start, while the program's own
// directory exists but is still empty. The language "it" in the log shows that the copy was
// already read in this first run.
TEST_F(Program, PredecessorConfigurationIsCopiedOnce)
{
    QDir().mkpath(m_dir.filePath("data/Zentravo/Cirrodesk"));
    QFile predecessor(m_dir.filePath("data/Zentravo/Cirrodesk/config.dat"));
    ASSERT_TRUE(predecessor.open(QIODevice::WriteOnly));
    predecessor.write(R"({"config": {"configVersion": "0.0.4", "language": "it", "searchTime_s": 42}})");
    predecessor.close();
    QDir().mkpath(m_dir.filePath("data/Zentravo/zentravo"));

    const ProgramRun result = run({"-log"}, 500, 0);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.log.contains("Language: \"it\""));
    // The copy is scrambled by the shutdown's save; the predecessor's file is left alone.
    QFile copied(configPath());
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // A key that was readable in the source must not be found in the saved file, whose text is
    // encoded.
    EXPECT_FALSE(copied.readAll().contains("searchTime_s"));
    EXPECT_TRUE(predecessor.open(QIODevice::ReadOnly));
    EXPECT_TRUE(predecessor.readAll().contains("searchTime_s"));
}

} // namespace
