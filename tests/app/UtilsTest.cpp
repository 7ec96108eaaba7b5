/*
 * Checks the text and number helpers of Utils, the parsers for route tables and resolver files,
 * the PC's network settings and the search for a free address. The validators are run from tables,
 * one row per test through GetParam(). For the network tests, fixture text goes through the
 * platform parsers into a FakeNetwork, which UserNetConfig and Utils then read in place of the
 * system source. The address search gets a ScriptedPinger instead, whose log lets a test check
 * which addresses were tried and in what order. A few tests use the real machine: its adapters, a
 * ping to loopback and a temporary data folder.
 */
#include "Utils.h"

#include "UserNetConfig.h"
#include "platform/NetworkSource.h"
#include "platform/Pinger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

// Copies the whole file through its stream buffer, so line breaks and spacing reach the parsers
// untouched. A file that cannot be opened gives an empty string rather than an error, so a wrong
// name shows up as a failed expectation in the caller.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(ZENTRAVO_FIXTURES) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TextCase
{
    const char* text;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing row would be printed as raw bytes instead of its text.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" -> " << c.expected;
}

// GoogleTest binds a table to a fixture class, so the two values of the port flag need a class
// each although both share TextCase.
class ValidateIPv4WithPort : public testing::TestWithParam<TextCase>
{};
TEST_P(ValidateIPv4WithPort, Table)
{
    EXPECT_EQ(Utils::validateIPv4(GetParam().text, true), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Utils, ValidateIPv4WithPort,
                         testing::Values(TextCase{"192.168.1.10", true}, TextCase{"192.168.1.10:8000", true},
                                         TextCase{"0.0.0.0:0", true}, TextCase{"255.255.255.255:65535", true},
                                         TextCase{"192.168.1.10:70000", false},
                                         TextCase{"192.168.1.10:", false}, TextCase{"192.168.1", false},
                                         TextCase{"192.168.1.256", false}, TextCase{" 192.168.1.10", false},
                                         TextCase{"192.168.1.10 ", false}, TextCase{"+1.2.3.4", false},
                                         TextCase{"1.2.3.4:+80", false}, TextCase{"1.2.3.-4", false},
                                         TextCase{"1..3.4", false}, TextCase{"1.2.3.4:80:90", false},
                                         TextCase{"", false}));

class ValidateIPv4NoPort : public testing::TestWithParam<TextCase>
{};
TEST_P(ValidateIPv4NoPort, Table)
{
    EXPECT_EQ(Utils::validateIPv4(GetParam().text, false), GetParam().expected);
}
// The same address that passes with a port above is refused here: the flag false makes a port an
// error, not something to ignore.
INSTANTIATE_TEST_SUITE_P(Utils, ValidateIPv4NoPort,
                         testing::Values(TextCase{"10.0.0.1", true}, TextCase{"192.168.1.10:8000", false},
                                         TextCase{"a.b.c.d", false}));

class ValidateUrl : public testing::TestWithParam<TextCase>
{};
TEST_P(ValidateUrl, Table)
{
    EXPECT_EQ(Utils::validateUrl(GetParam().text, true), GetParam().expected);
}
// A host name needs a dot, no empty label, no hyphen at either end of a label and a last part of
// more than one letter: "ab.cd" passes, "ab.c" does not. A dotted number is refused too, so an
// IPv4 address never counts as a URL here.
INSTANTIATE_TEST_SUITE_P(Utils, ValidateUrl,
                         testing::Values(TextCase{"ab-1.cd", true}, TextCase{"AB.CD", true},
                                         TextCase{"cam.example.org:8080", true}, TextCase{"-ab.cd", false},
                                         TextCase{"ab..cd", false}, TextCase{"ab.c", false},
                                         TextCase{"10.0.0.1", false}, TextCase{"abcd", false},
                                         TextCase{"localhost", false}, TextCase{"ab.cd:99999", false},
                                         TextCase{"ab-.cd", false}));

class ValidatePort : public testing::TestWithParam<TextCase>
{};
TEST_P(ValidatePort, Table)
{
    EXPECT_EQ(Utils::validatePort(GetParam().text), GetParam().expected);
}
// The twenty-digit row is larger than 64 bits can hold, so it checks that overflow is refused and
// does not wrap round into the valid range.
INSTANTIATE_TEST_SUITE_P(Utils, ValidatePort,
                         testing::Values(TextCase{"0", true}, TextCase{"65535", true},
                                         TextCase{"65536", false}, TextCase{"-1", false}, TextCase{"", false},
                                         TextCase{"+80", false}, TextCase{" 80", false},
                                         TextCase{"8 0", false}, TextCase{"99999999999999999999", false}));

class ValidateMac : public testing::TestWithParam<TextCase>
{};
TEST_P(ValidateMac, Table)
{
    EXPECT_EQ(Utils::validateMac(GetParam().text), GetParam().expected);
}
// Colons, hyphens or no separator are accepted, in either letter case, but there must be exactly
// six pairs of hex digits. "+E" has the right length and would pass a lenient hex parser as 14,
// hence its own row.
INSTANTIATE_TEST_SUITE_P(Utils, ValidateMac,
                         testing::Values(TextCase{"00:1a:2B:3c:4D:5e", true},
                                         TextCase{"00-1A-2B-3C-4D-5E", true}, TextCase{"001A2B3C4D5E", true},
                                         TextCase{"00:1A:2B:3C:4D", false},
                                         TextCase{"00:1A:2B:3C:4D:5E:6F", false},
                                         TextCase{"0:1A:2B:3C:4D:5E", false},
                                         TextCase{"00:1A:2B:3C:4D:5G", false},
                                         TextCase{"00:1A:2B:3C:4D:+E", false}, TextCase{"", false}));

TEST(Utils, NormalizeAndSplit)
{
    EXPECT_EQ(Utils::normalizeMac("00-1a-2b-3c-4d-5e"), "00:1A:2B:3C:4D:5E");
    // Text that is no MAC address comes back unchanged, so a caller cannot tell from the result
    // alone whether it was valid.
    EXPECT_EQ(Utils::normalizeMac("abc"), "abc");
    EXPECT_EQ(Utils::splitMac("001A2B3C4D5E"), QStringList({"00", "1A", "2B", "3C", "4D", "5E"}));
    // An incomplete address gives an empty list, not the two pieces that could be read.
    EXPECT_TRUE(Utils::splitMac("00:1A").isEmpty());

    struct SplitCase
    {
        const char* text;
        const char* address;
        int port;
    };
    const SplitCase cases[] = {{"ab.cd:34567", "ab.cd", 34567},
                               {"10.0.0.5", "10.0.0.5", 0},
                               {"10.0.0.5:80", "10.0.0.5", 80},
                               {"not an address", "", 0},
                               {"10.0.0.5:70000", "", 0}};
    for (const auto& c : cases) {
        const AddressAndPort split = Utils::splitAddress(c.text);
        EXPECT_EQ(split.address, c.address) << c.text;
        EXPECT_EQ(split.port, c.port) << c.text;
    }
    // The second argument decides whether a MAC address counts as an address. Host names with a
    // port pass even when it is false.
    EXPECT_TRUE(Utils::validateAddress("00:1A:2B:3C:4D:5E", true));
    EXPECT_FALSE(Utils::validateAddress("00:1A:2B:3C:4D:5E", false));
    EXPECT_TRUE(Utils::validateAddress("cam.example.org:80", false));
}

TEST(Utils, IpConversions)
{
    const quint32 number = 0xC0A8010A; // 192.168.1.10 in host order
    EXPECT_EQ(Utils::ipNumberToString(number, false), "192.168.1.10");
    // The flag true prints the lowest byte first: 0xC0A8010A ends in 0A, 01, A8, C0, which gives
    // 10.1.168.192. It is the form to use for numbers held in network order on a little-endian
    // machine.
    EXPECT_EQ(Utils::ipNumberToString(number, true), "10.1.168.192");
    EXPECT_EQ(Utils::ipToString(number), Utils::ipNumberToString(number, false));
    EXPECT_EQ(Utils::ipFromString("192.168.1.10"), number);
    // Each piece shifts the result by eight bits, with no padding to four pieces: "1.2" is 1 * 256
    // + 2 = 0x0102. A piece that is no number counts as 0 but still shifts, so "1.x.3" becomes
    // 0x010003.
    EXPECT_EQ(Utils::ipFromString("1.2"), 0x0102u);
    EXPECT_EQ(Utils::ipFromString("1.x.3"), 0x010003u);
    EXPECT_EQ(Utils::ipOctetsToNumber("192.168.1.10"), number);
    // 300 is 0x12C, and its low byte 0x2C is what remains in the top octet.
    EXPECT_EQ(Utils::ipOctetsToNumber("300.1.1.1"), 0x2C010101u); // each piece cut to 8 bits
    // Here the first octet goes into the lowest byte: 192 is 0xC0 and ends up last in 0x0A01A8C0.
    // So "10.x" is simply 10, its unreadable second octet adding nothing.
    EXPECT_EQ(Utils::ipToNetworkOrder("192.168.1.10"), 0x0A01A8C0u);
    EXPECT_EQ(Utils::ipToNetworkOrder("10.x"), 10u);
    EXPECT_EQ(Utils::ipToNetworkOrder(""), 0u);
}

TEST(Utils, MacConversions)
{
    // Zero means "no address" and gives an empty string, not six pairs of zeros.
    EXPECT_EQ(Utils::macFromNumber(0), "");
    // Short numbers are padded on the left to twelve hex digits. A larger one is not cut: the
    // thirteen digits of the next case are paired from the left, and the last digit stands alone.
    EXPECT_EQ(Utils::macFromNumber(0x1A2B3C4D5EULL), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(Utils::macFromNumber(0x1234567890ABCULL), "12:34:56:78:90:AB:C");
    EXPECT_EQ(Utils::macToNumber("00:1A:2B:3C:4D:5E"), 0x1A2B3C4D5EULL);
    EXPECT_EQ(Utils::macToNumber("1A2B"), 0x1A2BULL); // one piece
    // A piece that is not hex counts as 0 and the rest is still read, so this parser does not
    // replace validateMac.
    EXPECT_EQ(Utils::macToNumber("zz:01"), 0x01ULL);
    EXPECT_EQ(Utils::macToNumber(Utils::macFromNumber(0xAABBCCDDEEFFULL)), 0xAABBCCDDEEFFULL);
}

TEST(Utils, FirmwareDownloadName)
{
    struct Case
    {
        const char* address;
        const char* name;
    };
    // The last three dot-separated pieces are dropped and ".pbi" is added:
    // "Model_X.2.1.bin.zip.v5" keeps "Model_X.2.1". With three pieces, as in "a.b.c", nothing is
    // left and the name is empty. A stem with a space is refused as well.
    const Case cases[] = {{"http://host/fw/download?name=a.b.c.d", "a.pbi"},
                          {"http://host/fw/a.b.c", ""},
                          {"http://host/fw/Model_X.2.1.bin.zip.v5", "Model_X.2.1.pbi"},
                          {"http://host/fw/...x.y.z", ""}, // stem ".." would leave the cache folder
                          {"http://host/fw/a b.x.y.z", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Utils::firmwareDownloadName(c.address), c.name) << c.address;
}

TEST(Utils, CheckFirmwareFile)
{
    QTemporaryDir home;
    // On Linux QStandardPaths takes the data location from this variable, so the firmware folder
    // is made under the temporary directory and goes away with it. It must be set before the first
    // call.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString address = "http://host/download?name=fw1.bin.zip.v1";
    // Both are outputs, filled even when the check returns false. The test depends on that, since
    // it writes the firmware to the path it was given.
    QString folder, path;
    EXPECT_FALSE(Utils::checkFirmwareFile("00", address, folder, path)); // creates the folder
    EXPECT_TRUE(folder.startsWith(home.path()));
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(path.endsWith("/fw1/fw1.pbi"));
    EXPECT_FALSE(Utils::checkFirmwareFile("00", address, folder, path)); // no file yet

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("firmware");
    // The bytes may still sit in the QFile buffer until it is closed, and the check reads the file
    // by its path.
    file.close();
    const QString md5 = QCryptographicHash::hash("firmware", QCryptographicHash::Md5).toHex();
    EXPECT_TRUE(Utils::checkFirmwareFile(md5, address, folder, path));
    // toHex() gives lower-case digits and the sums are compared exactly, so the same sum in upper
    // case is a mismatch.
    EXPECT_FALSE(Utils::checkFirmwareFile(md5.toUpper(), address, folder, path));
    EXPECT_TRUE(QFile::exists(path)); // a mismatch leaves the file
}

// ---- the PC's network settings through fake and fixture sources

class FakeNetwork : public platform::NetworkSource
{
public:
    // An unset optional means the source could not be read, which differs from a table that was
    // read and is empty. The tests set these fields directly, and each query returns a copy.
    std::optional<std::vector<platform::Route>> routeTable;
    std::optional<std::vector<platform::Adapter>> adapterList;
    std::vector<std::string> servers;

    std::optional<std::vector<platform::Route>> routes() const override { return routeTable; }
    std::optional<std::vector<platform::Adapter>> adapters() const override { return adapterList; }
    std::vector<std::string> dnsServers() const override { return servers; }
};

QString networkText(quint32 value)
{
    return Utils::ipNumberToString(value, true);
}

TEST(PlatformNetwork, ParsesRouteTableFixture)
{
    const auto routes = platform::parseRouteTable(fixture("route_two_defaults.txt"));
    ASSERT_TRUE(routes);
    ASSERT_EQ(routes->size(), 3u); // the broken line is skipped
    EXPECT_EQ((*routes)[0].interfaceName, "eth0");
    EXPECT_EQ(networkText((*routes)[0].gateway), "192.168.1.1");
    EXPECT_EQ((*routes)[0].metric, 100u);
    EXPECT_EQ(networkText((*routes)[1].gateway), "10.10.0.1");
    EXPECT_EQ(networkText((*routes)[2].destination), "192.168.1.0");
    EXPECT_EQ(networkText((*routes)[2].mask), "255.255.255.0");
    // One bad line is skipped, but text that is no route table at all gives no value, so callers
    // can tell a failure from a table without routes.
    EXPECT_FALSE(platform::parseRouteTable("not a route table"));
}

TEST(PlatformNetwork, ParsesResolverFixtures)
{
    EXPECT_TRUE(platform::parseResolvConf(fixture("resolv_stub.conf")).empty());
    // The parser keeps file order and the repeated 10.0.0.53. Removing repeats is left to the code
    // that uses the list, as the getDnsServers cases show.
    EXPECT_EQ(platform::parseResolvConf(fixture("resolv_upstream.conf")),
              (std::vector<std::string>{"10.0.0.53", "1.1.1.1", "10.0.0.53", "9.9.9.9"}));
}

TEST(PlatformNetwork, SystemSourceReadsGivenFiles)
{
    platform::SystemNetworkSource::Paths paths;
    paths.routeTable = std::string(ZENTRAVO_FIXTURES) + "/route_two_defaults.txt";
    // The expected first server comes from the second file, so a file that yields nothing must not
    // end the search.
    paths.resolverFiles = {std::string(ZENTRAVO_FIXTURES) + "/missing.conf",
                           std::string(ZENTRAVO_FIXTURES) + "/resolv_upstream.conf"};
    const platform::SystemNetworkSource source(paths);
    ASSERT_TRUE(source.routes());
    EXPECT_EQ(source.routes()->size(), 3u);
    EXPECT_EQ(source.dnsServers().front(), "10.0.0.53");

    paths.routeTable = "/nonexistent/route";
    EXPECT_FALSE(platform::SystemNetworkSource(paths).routes());
}

TEST(PlatformNetwork, SystemAdaptersListLoopback)
{
    // Asks the machine itself, so the test looks for the one adapter it can count on and ignores
    // whatever else is listed.
    const auto adapters = platform::systemNetworkSource().adapters();
    ASSERT_TRUE(adapters);
    bool loopback = false;
    for (const auto& adapter : *adapters) {
        for (const auto& address : adapter.addresses)
            loopback |= address.address == "127.0.0.1" && address.mask == "255.0.0.0" && adapter.index > 0;
    }
    EXPECT_TRUE(loopback);
}

struct NetConfigCase
{
    const char* name;
    const char* routeFixture; // nullptr: the table cannot be read
    bool withAdapter;
    std::vector<platform::AdapterAddress> addresses;
    std::vector<std::string> servers;
    // False as soon as a part had to be filled with a default, even if the gateway was found. The
    // fields below are checked in either case.
    bool expectedResult;
    const char* gateway;
    const char* mask;
    const char* dns1;
};

void PrintTo(const NetConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserNetConfigTable : public testing::TestWithParam<NetConfigCase>
{};

TEST_P(UserNetConfigTable, FillsEveryField)
{
    const NetConfigCase& c = GetParam();
    FakeNetwork network;
    // The index is what ties a route to an adapter, so it is set by hand to match the fake
    // adapters below: 3 for wlan0, 2 for the others. With no fixture routeTable stays unset, which
    // plays the unreadable table.
    if (c.routeFixture) {
        network.routeTable = platform::parseRouteTable(fixture(c.routeFixture));
        for (auto& route : *network.routeTable)
            route.interfaceIndex = route.interfaceName == "wlan0" ? 3 : 2;
    }
    // eth0 is present in every row, so a row without wlan0 checks that the settings are not taken
    // from an adapter the chosen route does not use.
    network.adapterList = std::vector<platform::Adapter>{{"eth0", 2, {{"192.168.1.20", "255.255.255.0"}}}};
    if (c.withAdapter)
        network.adapterList->push_back({"wlan0", 3, c.addresses});
    network.servers = c.servers;

    UserNetConfig config;
    // The gateway is 0 before the call, so what is checked afterwards must come from
    // initSettings().
    EXPECT_EQ(config.getGateway(), 0u);
    EXPECT_EQ(config.initSettings(network), c.expectedResult);
    EXPECT_EQ(networkText(config.getGateway()), c.gateway);
    EXPECT_EQ(networkText(config.getMask()), c.mask);
    EXPECT_EQ(networkText(config.getDns1()), c.dns1);
    EXPECT_EQ(networkText(config.getDns2()), "8.8.8.8");
}

INSTANTIATE_TEST_SUITE_P(
    UserNetConfig, UserNetConfigTable,
    testing::Values(
        NetConfigCase{
            "LowerMetricWinsAndMatchingMaskChosen",
            "route_two_defaults.txt",
            true,
            {{"172.16.5.5", "255.255.0.0"}, {"10.10.0.7", "255.255.255.0"}, {"10.9.0.1", "255.0.0.0"}},
            {"10.0.0.53", "1.1.1.1"},
            true,
            "10.10.0.1",
            "255.255.255.0",
            "10.0.0.53"},
        NetConfigCase{"NoMatchKeepsLastMask",
                      "route_two_defaults.txt",
                      true,
                      {{"172.16.5.5", "255.255.0.0"}, {"192.168.7.1", "255.255.252.0"}},
                      {"10.0.0.53"},
                      true,
                      "10.10.0.1",
                      "255.255.252.0",
                      "10.0.0.53"},
        NetConfigCase{"NoDefaultRouteGivesDefaults",
                      "route_no_default.txt",
                      true,
                      {},
                      {},
                      false,
                      "192.168.0.1",
                      "255.255.255.0",
                      "8.8.8.8"},
        NetConfigCase{"UnreadableTableGivesDefaults",
                      nullptr,
                      true,
                      {},
                      {},
                      false,
                      "192.168.0.1",
                      "255.255.255.0",
                      "8.8.8.8"},
        // The adapter of the route is missing: the gateway is kept, the rest are defaults, never 0.0.0.0.
        NetConfigCase{"MissingAdapterKeepsGatewayFillsDefaults",
                      "route_two_defaults.txt",
                      false,
                      {},
                      {"10.0.0.53"},
                      false,
                      "10.10.0.1",
                      "255.255.255.0",
                      "8.8.8.8"},
        NetConfigCase{"NoDnsServerGivesDefaultDns",
                      "route_two_defaults.txt",
                      true,
                      {{"10.10.0.7", "255.255.255.0"}},
                      {},
                      false,
                      "10.10.0.1",
                      "255.255.255.0",
                      "8.8.8.8"}));

TEST(Utils, DnsServersOfGateway)
{
    FakeNetwork network;
    network.routeTable = platform::parseRouteTable(fixture("route_two_defaults.txt"));
    struct Case
    {
        std::vector<std::string> servers;
        const char* gateway;
        const char* expected;
    };
    const Case cases[] = {
        {{"10.0.0.53", "10.0.0.53", "1.1.1.1", "9.9.9.9"}, "10.10.0.1", "10.0.0.53,1.1.1.1"},
        {{"10.0.0.53", "10.0.0.53"}, "192.168.1.1", "10.0.0.53"},
        {{}, "10.10.0.1", ""},
        {{"10.0.0.53"}, "192.168.9.9", ""}, // no adapter with this gateway
        {{"10.0.0.53"}, "", ""}};
    for (const auto& c : cases) {
        network.servers = c.servers;
        EXPECT_EQ(Utils::getDnsServers(c.gateway, network), c.expected) << c.gateway;
    }
}

// ---- free addresses with a scripted pinger

class ScriptedPinger : public platform::Pinger
{
public:
    std::set<std::string> answering;
    std::set<std::string> failing; // no echo could be sent there
    // Mutable because the pinger interface is const while the log must grow with each try.
    mutable std::vector<std::string> pinged;

    bool ping(const std::string& address, int timeoutMs) const override
    {
        EXPECT_EQ(timeoutMs, 1000);
        pinged.push_back(address);
        return answering.count(address) > 0;
    }
    Echo echo(const std::string& address, int timeoutMs) const override
    {
        // Scripted failures are logged and answered here. Other addresses go to the base class,
        // which calls ping() above, so each try is logged once either way.
        if (failing.count(address) == 0)
            return Pinger::echo(address, timeoutMs);
        pinged.push_back(address);
        return Echo::Failed;
    }
};

TEST(Utils, FindFreeAddress)
{
    ScriptedPinger pinger;
    pinger.answering = {"192.168.1.10", "192.168.1.11"};
    QMap<QString, bool> used{{"192.168.1.12", true}};

    // 10 and 11 answer, 12 is already in the map and is passed over without a ping, and 13 stays
    // silent, so it is free. The map is updated by the search: the result and the addresses that
    // answered are both added.
    EXPECT_EQ(
        Utils::findFreeAddress("192.168.1.1", "255.255.255.0", "192.168.1.10", "192.168.1.20", used, pinger),
        "192.168.1.13");
    EXPECT_EQ(pinger.pinged, (std::vector<std::string>{"192.168.1.10", "192.168.1.11", "192.168.1.13"}));
    EXPECT_TRUE(used.contains("192.168.1.13"));

    // A second call with the same map pings none of them again.
    pinger.pinged.clear();
    EXPECT_EQ(
        Utils::findFreeAddress("192.168.1.1", "255.255.255.0", "192.168.1.10", "192.168.1.20", used, pinger),
        "192.168.1.14");
    EXPECT_EQ(pinger.pinged, std::vector<std::string>{"192.168.1.14"});

    // First equal to last: at most one try.
    pinger.pinged.clear();
    pinger.answering.insert("192.168.1.30");
    EXPECT_EQ(
        Utils::findFreeAddress("192.168.1.1", "255.255.255.0", "192.168.1.30", "192.168.1.30", used, pinger),
        "");
    EXPECT_EQ(pinger.pinged.size(), 1u);
}

// A ping that could not be sent says nothing of the address: it is not free, as for the tree's
// free-address search.
TEST(Utils, FindFreeAddressTakesNoAddressWhosePingFailed)
{
    ScriptedPinger pinger;
    pinger.failing = {"192.168.1.40", "192.168.1.42"};
    pinger.answering = {"192.168.1.41"};
    QMap<QString, bool> used;
    EXPECT_EQ(
        Utils::findFreeAddress("192.168.1.1", "255.255.255.0", "192.168.1.40", "192.168.1.43", used, pinger),
        "192.168.1.43");
    EXPECT_EQ(pinger.pinged,
              (std::vector<std::string>{"192.168.1.40", "192.168.1.41", "192.168.1.42", "192.168.1.43"}));
    // The first search marked these addresses as used. Without clearing the map the second would
    // return "" without a single ping, and the failed pings would not be tested.
    used.clear();
    pinger.pinged.clear();
    EXPECT_EQ(
        Utils::findFreeAddress("192.168.1.1", "255.255.255.0", "192.168.1.40", "192.168.1.42", used, pinger),
        "");
}

TEST(Utils, FindFreeAddressEndsAtTopOfAllOnesHostPart)
{
    // Mask 0.0.0.0: the walk ends at 255.255.255.255 instead of wrapping around.
    ScriptedPinger pinger;
    pinger.answering = {"255.255.255.254", "255.255.255.255"};
    QMap<QString, bool> used;
    EXPECT_EQ(
        Utils::findFreeAddress("0.0.0.0", "0.0.0.0", "255.255.255.254", "255.255.255.255", used, pinger), "");
    EXPECT_EQ(pinger.pinged.size(), 2u);
}

TEST(PlatformPinger, LoopbackAnswersAndBadTextFails)
{
    const platform::IcmpPinger pinger;
    // Sends a real echo, so the machine running the tests has to let this process use ICMP.
    EXPECT_TRUE(pinger.ping("127.0.0.1", 2000));
    EXPECT_FALSE(pinger.ping("not-an-address", 100));
}

TEST(Utils, RegistersMetaTypes)
{
    Utils::registerMetaTypes();
    EXPECT_NE(QMetaType::type("LoginId"), QMetaType::UnknownType);
    // LoginId is registered as another name for void*, so it shares that type's id and gets none
    // of its own.
    EXPECT_EQ(QMetaType::type("LoginId"), qMetaTypeId<void*>());
    EXPECT_NE(QMetaType::type("AddressAndPort"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("DeviceInfo"), QMetaType::UnknownType);
}

} // namespace
