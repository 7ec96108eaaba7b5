// The checked download of firmware packages into the cache, against a loopback HTTP server that
// the test scripts: whole answers, error statuses, stalled and cut transfers.
#include "FirmwarePackageDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// GoogleTest finds this by argument-dependent lookup, so it must stand in QString's own namespace,
// outside the unnamed one below. Failed comparisons then show readable text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Outcome = FirmwarePackageResult::Outcome;

// Answers every request with one scripted answer: a status, a body and what happens to the body.
class ScriptedHttpServer
{
public:
    // The headers announce the full length in each mode. The two partial modes send a tenth of the
    // body and then either keep the connection open and silent or close it.
    enum class Delivery
    {
        Whole,
        StallAfterPart,
        CloseAfterPart
    };

    ScriptedHttpServer(int status, QByteArray body, Delivery delivery)
        : m_status(status), m_body(std::move(body)), m_delivery(delivery)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        // Without a port argument the system picks a free one, which address() reads back. The
        // server has no thread of its own, so it answers only while fetch lets this thread's
        // events run.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString address(const QString& packageName) const
    {
        return QStringLiteral("http://127.0.0.1:%1/download?name=%2")
            .arg(m_server.serverPort())
            .arg(packageName);
    }
    int requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Keeping the sockets here holds them open after a partial answer, which is what makes
            // a stall last until the client gives up.
            m_sockets.emplace_back(socket);
            // Each connection has its own buffer, shared with the lambda so that it outlives this
            // function.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, request] {
                request->append(socket->readAll());
                // A request may arrive in pieces, so the answer waits for the blank line that ends
                // the headers. Clearing the buffer lets a further request on the same connection
                // be counted and answered too.
                if (request->contains("\r\n\r\n") && !request->isEmpty()) {
                    request->clear();
                    answer(socket);
                }
            });
        }
    }

    void answer(QTcpSocket* socket)
    {
        ++m_requests;
        const QByteArray head =
            "HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\n" +
            "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(m_body.size()) +
            "\r\n\r\n";
        socket->write(head);
        if (m_delivery == Delivery::Whole) {
            socket->write(m_body);
            return;
        }
        // For kPackage, 17 characters repeated 400 times make 6800 bytes, so the client is
        // promised 6800 and gets 680.
        socket->write(m_body.left(m_body.size() / 10));
        if (m_delivery == Delivery::CloseAfterPart) {
            socket->flush();
            // This closes only after the pending bytes are written, so the client sees a started
            // transfer break off rather than an empty answer.
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    // Declared after m_server and so destroyed before it. Each socket is also a child of the
    // server, and deleting it first takes it off the server's list, which avoids a second
    // deletion.
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    int m_status;
    QByteArray m_body;
    Delivery m_delivery;
    int m_requests = 0;
};

// Points the firmware cache at a folder of the test's own.
class CacheHome
{
public:
    // The variable applies to the whole process and must be set before a fetch works out its
    // folder, so tests create this object first. The temporary folder goes away with it, and each
    // test starts with an empty cache.
    CacheHome() { qputenv("XDG_DATA_HOME", m_home.path().toUtf8()); }
    ~CacheHome() { qunsetenv("XDG_DATA_HOME"); }

private:
    QTemporaryDir m_home;
};

QString md5Of(const QByteArray& bytes)
{
    // toHex gives lower-case digits; tests that need the other form call toUpper themselves.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed as well, so a partial download left under a dotted name would be
    // noticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

const QByteArray kPackage = QByteArray("FIRMWARE-PACKAGE-").repeated(400);

struct DownloadCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    int status;
    QByteArray body;
    ScriptedHttpServer::Delivery delivery;
    QString md5;
    Outcome outcome;
};

class Download : public testing::TestWithParam<DownloadCase>
{};

TEST_P(Download, KeepsOnlyACheckedPackage)
{
    const DownloadCase& c = GetParam();
    CacheHome home;
    ScriptedHttpServer server(c.status, c.body, c.delivery);
    FirmwarePackageDownload download;
    if (c.delivery == ScriptedHttpServer::Delivery::StallAfterPart)
        download.setTransferTimeout(300); // a short wait for the stall; the others keep the default
    // The spy has to be connected before the fetch, which returns only when the download is over.
    QSignalSpy progress(&download, &FirmwarePackageDownload::downloadProgress);

    const FirmwarePackageResult result = download.fetch(c.md5, server.address("fw1.bin.zip.v1"));
    EXPECT_EQ(result.outcome, c.outcome) << result.reason.toStdString();
    // One request shows that a failed transfer is not tried again, and that the failure came after
    // the server was reached.
    EXPECT_EQ(server.requests(), 1);
    // The folder is reported for failures too. The test stops if it is empty, because QDir would
    // then list the working directory instead of the cache.
    ASSERT_FALSE(result.folder.isEmpty());
    if (result.ok()) {
        EXPECT_TRUE(result.reason.isEmpty());
        // "fw1.bin.zip.v1" in the address is stored as "fw1.pbi", and nothing else may remain
        // beside it.
        EXPECT_EQ(filesIn(result.folder), QStringList{"fw1.pbi"});
        QFile file(result.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.body);
        ASSERT_GT(progress.count(), 0);
        // The last progress signal must carry the full size as its first argument, 6800 for
        // kPackage.
        EXPECT_EQ(progress.last()[0].toLongLong(), c.body.size());
    } else {
        EXPECT_FALSE(result.reason.isEmpty());
        EXPECT_EQ(filesIn(result.folder), QStringList()) << "a failed download leaves nothing in the cache";
    }
}

using D = ScriptedHttpServer::Delivery;

// Except in WrongDigest, the digest belongs to the scripted body, so each other failure has one
// cause: the status, the empty body or the broken transfer. An empty body is refused even though
// its digest matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, Download,
    testing::Values(
        DownloadCase{"MatchingDigest", 200, kPackage, D::Whole, md5Of(kPackage), Outcome::Downloaded},
        DownloadCase{"DigestInUpperCase", 200, kPackage, D::Whole, md5Of(kPackage).toUpper(),
                     Outcome::Downloaded},
        DownloadCase{"OtherSuccessStatus", 203, kPackage, D::Whole, md5Of(kPackage), Outcome::Downloaded},
        // The body's own digest: only the status can refuse it.
        DownloadCase{"NotFoundWithABody", 404, "<html>no such package</html>", D::Whole,
                     md5Of("<html>no such package</html>"), Outcome::HttpError},
        DownloadCase{"ServerError", 503, "busy", D::Whole, md5Of("busy"), Outcome::HttpError},
        DownloadCase{"WrongDigest", 200, kPackage, D::Whole, md5Of("another package"),
                     Outcome::DigestMismatch},
        DownloadCase{"EmptyBody", 200, "", D::Whole, md5Of(""), Outcome::EmptyPackage},
        DownloadCase{"StalledAfterTheHeaders", 200, kPackage, D::StallAfterPart, md5Of(kPackage),
                     Outcome::TimedOut},
        DownloadCase{"ConnectionCutShort", 200, kPackage, D::CloseAfterPart, md5Of(kPackage),
                     Outcome::NetworkError}),
    [](const testing::TestParamInfo<DownloadCase>& info) { return info.param.name; });

TEST(FirmwarePackageDownload, ACachedPackageIsNotFetchedAgain)
{
    CacheHome home;
    ScriptedHttpServer server(200, kPackage, D::Whole);
    FirmwarePackageDownload download;
    const QString address = server.address("fw2.bin.zip.v3");
    ASSERT_EQ(download.fetch(md5Of(kPackage).toUpper(), address).outcome, Outcome::Downloaded);
    // The upper-case digest must match the cached file as well, or a second request would be made.
    const FirmwarePackageResult again = download.fetch(md5Of(kPackage).toUpper(), address);
    EXPECT_EQ(again.outcome, Outcome::Cached);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(again.path.endsWith("/fw2.pbi"));
}

TEST(FirmwarePackageDownload, AStaleCachedFileIsReplacedOnlyByAGoodPackage)
{
    CacheHome home;
    ScriptedHttpServer broken(404, "gone", D::Whole);
    FirmwarePackageDownload download;
    // This first failure serves to learn the cache path, which the result carries even when
    // nothing was stored.
    const FirmwarePackageResult failed = download.fetch(md5Of(kPackage), broken.address("fw3.bin.zip.v1"));
    ASSERT_EQ(failed.outcome, Outcome::HttpError);
    {
        // The enclosing block closes the file, so its content is on disk before the next fetch
        // reads it.
        QFile stale(failed.path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("an older package");
    }
    // The old content does not match the digest, so the server is asked again; its 404 must leave
    // the old file untouched.
    EXPECT_EQ(download.fetch(md5Of(kPackage), broken.address("fw3.bin.zip.v1")).outcome, Outcome::HttpError);
    QFile kept(failed.path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "an older package");
    // Closed so that the open further down looks the path up anew and reads the replacement.
    kept.close();

    // This server has another port but the package name is the same, so the fetch aims at the same
    // cached file.
    ScriptedHttpServer good(200, kPackage, D::Whole);
    EXPECT_EQ(download.fetch(md5Of(kPackage), good.address("fw3.bin.zip.v1")).outcome, Outcome::Downloaded);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), kPackage);
    EXPECT_EQ(filesIn(failed.folder), QStringList{"fw3.pbi"});
}

TEST(FirmwarePackageDownload, RefusedConnectionAndBadAddress)
{
    CacheHome home;
    quint16 closedPort = 0;
    {
        // The probe borrows a free port and gives it back at the end of the block, which leaves a
        // port where nobody listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    FirmwarePackageDownload download;
    const FirmwarePackageResult refused =
        download.fetch(md5Of(kPackage), QStringLiteral("http://127.0.0.1:%1/fw4.bin.zip.v1").arg(closedPort));
    EXPECT_EQ(refused.outcome, Outcome::NetworkError);
    // The status stays 0 because no HTTP answer arrived; this tells a refused connection from an
    // error status.
    EXPECT_EQ(refused.httpStatus, 0);
    EXPECT_EQ(filesIn(refused.folder), QStringList());

    // A name that would leave the cache folder is no package name.
    const FirmwarePackageResult bad = download.fetch(md5Of(kPackage), "http://127.0.0.1:1/...x.y.z");
    EXPECT_EQ(bad.outcome, Outcome::BadAddress);
    EXPECT_FALSE(bad.ok());
}

} // namespace
