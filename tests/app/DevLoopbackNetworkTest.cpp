// The development setting's stand-ins for the PC network and the pinger: the /24 of a loopback
// address as the PC network, and "taken" for exactly the addresses on which a TCP socket listens.
#include "platform/DevLoopbackNetwork.h"

#include "UserNetConfig.h"
#include "Utils.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DevLoopbackNetwork, ThePcNetworkIsTheLoopbackAddresses24)
{
    const platform::LoopbackNetworkSource source("127.0.0.1");
    UserNetConfig config;
    EXPECT_TRUE(config.initSettings(source));
    // The source's one address serves as both gateway and DNS server, and the /24 gives the mask
    // 255.255.255.0.
    EXPECT_EQ(Utils::ipNumberToString(config.getGateway(), true), "127.0.0.1");
    EXPECT_EQ(Utils::ipNumberToString(config.getMask(), true), "255.255.255.0");
    EXPECT_EQ(Utils::ipNumberToString(config.getDns1(), true), "127.0.0.1");
    // The whole 127 block counts as loopback, while an empty text, three octets or a host name
    // does not.
    EXPECT_TRUE(platform::LoopbackNetworkSource::isLoopbackAddress("127.4.5.6"));
    for (const char* other : {"10.0.0.1", "", "127.0.0", "localhost"})
        EXPECT_FALSE(platform::LoopbackNetworkSource::isLoopbackAddress(other)) << other;
}

TEST(DevLoopbackNetwork, AnAddressIsTakenWhileSomethingListensOnIt)
{
    const QString taken = QStringLiteral("127.83.17.2");
    QTcpServer server;
    // Without a port argument Qt lets the system pick a free one, so the test can't clash with a
    // port in use; ping is given only the address.
    ASSERT_TRUE(server.listen(QHostAddress(taken)));
    const platform::ListeningAddressPinger pinger;
    EXPECT_TRUE(pinger.ping(taken.toStdString(), 1000));
    EXPECT_FALSE(pinger.ping("127.83.17.3", 1000));
    EXPECT_FALSE(pinger.ping("not an address", 1000));
    server.close();
    // The same pinger now answers differently, so its answer must not be fixed at construction.
    EXPECT_FALSE(pinger.ping(taken.toStdString(), 1000));
}

TEST(DevLoopbackNetwork, OnlyListeningSocketsOfTheTableCount)
{
    QTemporaryDir dir;
    QFile table(dir.filePath("tcp"));
    // Addresses in the table are hex with the bytes reversed: 0500007F reads backwards as
    // 7F.00.00.05, which is 127.0.0.5.
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // 127.0.0.5 listening (0A), 127.0.0.6 only connected (01).
    table.write("  sl  local_address rem_address   st tx_queue rx_queue\n"
                "   0: 0500007F:8707 00000000:0000 0A 00000000:00000000\n"
                "   1: 0600007F:9C40 0500007F:8707 01 00000000:00000000\n");
    // Closing flushes the buffered rows, which the pinger reads through the path.
    table.close();
    const platform::ListeningAddressPinger pinger(dir.filePath("tcp").toStdString());
    EXPECT_TRUE(pinger.ping("127.0.0.5", 1000));
    // This address has a row, so only its state 01 makes the answer false.
    EXPECT_FALSE(pinger.ping("127.0.0.6", 1000));
}

} // namespace
