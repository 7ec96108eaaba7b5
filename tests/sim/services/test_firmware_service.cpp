/*
 * Checks the firmware service by asking for the latest entry of a code and then downloading the
 * file that the answer points to. The first tests use the common site and compare the download
 * with the announced hash, the decoding of the query and the answers for unknown names.
 * FirmwareFaults replaces the catalogue with entries that each carry one fault and checks how that
 * fault looks to a client. The last test shows that a fault name the catalogue doesn't know is
 * refused on reading.
 */
#include "RawHttp.h"
#include "ServicesFixture.h"
#include "zsim/services/FirmwareInfoService.h"
#include "zsim/services/FirmwarePackage.h"

#include <chrono>

using nlohmann::json;

namespace {

TEST_F(ServicesTest, LatestFirmwareAnswersTheCatalogueEntry)
{
    const RawReply reply =
        rawGet(services->firmwarePort(), "/api/firmwares/public/info/latest?code=U.1.B.B1.C.M.S.S7");
    ASSERT_TRUE(reply.ok);
    const json answer = json::parse(reply.body);
    ASSERT_TRUE(answer.is_array());
    const json& entry = answer.at(0);
    EXPECT_EQ(entry.at("id"), 7);
    EXPECT_EQ(entry.at("date"), "2021-04-01");
    const std::string url = entry.at("url");
    // The url is absolute, but rawGet takes only the target, so this prefix is checked first and
    // then cut off.
    const std::string prefix = "http://127.0.0.1:" + std::to_string(services->firmwarePort());
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;

    const RawReply download = rawGet(services->firmwarePort(), url.substr(prefix.size()));
    ASSERT_EQ(download.status, 200);
    // The hash covers the download as sent, including the 40 bytes of package header; a longer
    // body means that a payload follows them.
    EXPECT_EQ(zsim::fwpkg::md5Hex(download.body), entry.at("hash").get<std::string>());
    EXPECT_GT(download.body.size(), 40u);
}

// "%2E" is an encoded dot, so the value equals the code in the catalogue only after decoding. An
// array as the answer shows that the entry was found, while the journal must still hold the target
// as it was sent.
TEST_F(ServicesTest, LatestFirmwareDecodesTheQueryValue)
{
    const RawReply reply = rawGet(services->firmwarePort(),
                                  "/api/firmwares/public/info/latest?code=U%2E1%2EB%2EB1%2EC%2EM%2ES%2ES7");
    EXPECT_TRUE(json::parse(reply.body).is_array());
    const auto entries = services->journal().forPath(zsim::services::FirmwareInfoService::kInfoPath);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].request.target,
              "/api/firmwares/public/info/latest?code=U%2E1%2EB%2EB1%2EC%2EM%2ES%2ES7");
}

// An unknown code is answered with an object holding the status, where a known one gives an array.
// In the file request "%2F" is an encoded slash, and the answer is 404 as well.
TEST_F(ServicesTest, UnknownCodeOrFileIsAStatusAnswer)
{
    const RawReply unknown = rawGet(services->firmwarePort(), "/api/firmwares/public/info/latest?code=U.9");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(json::parse(unknown.body), json({{"status", 404}}));
    EXPECT_EQ(rawGet(services->firmwarePort(), "/files/..%2Fetc%2Fpasswd").status, 404);
}

} // namespace

namespace {

// A catalogue entry per fault a download can meet; each names its fault in its code.
class FirmwareFaults : public ::testing::Test
{
protected:
    // Builds one entry per fault, with codes such as "U.1.B.stall" and ids from 20 to 23, and puts
    // them in place of the common catalogue before the services are created.
    void SetUp() override
    {
        json config = servicesTestConfig();
        json catalogue = json::array();
        int id = 20;
        for (const char* fault : {"notFound", "wrongMd5", "stall", "emptyUrl"}) {
            catalogue.push_back(
                {{"code", std::string("U.1.B.") + fault},
                 {"id", id++},
                 {"file", std::string("F-") + fault + ".1.2.3.bin"},
                 {"fault", fault},
                 {"package", {{"udid", 1}, {"images", {{{"name", "a.bin"}, {"order", 1}, {"size", 64}}}}}}});
        }
        config["firmware"] = catalogue;
        services = std::make_unique<zsim::services::SiteServices>(config);
        ASSERT_TRUE(services->start());
    }
    // A failed exchange gives a null value; reading "url" from it then throws, so the test fails
    // there.
    json entry(const std::string& fault)
    {
        const RawReply reply =
            rawGet(services->firmwarePort(), "/api/firmwares/public/info/latest?code=U.1.B." + fault);
        return reply.ok ? json::parse(reply.body).at(0) : json();
    }
    RawReply download(const json& entry, int timeoutMs = 5000)
    {
        const std::string prefix = "http://127.0.0.1:" + std::to_string(services->firmwarePort());
        return rawGet(services->firmwarePort(), entry.at("url").get<std::string>().substr(prefix.size()),
                      timeoutMs);
    }

    std::unique_ptr<zsim::services::SiteServices> services;
};

TEST_F(FirmwareFaults, EachEntryMisbehavesAsItSays)
{
    const RawReply missing = download(entry("notFound"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.body.find("Not Found"), std::string::npos) << "a 404 with a page, not an empty one";

    // The same entry supplies both the url and the hash, so the mismatch is between one answer and
    // its own download. The file still arrives whole with status 200, which leaves the hash as the
    // only sign of the fault.
    const json altered = entry("wrongMd5");
    const RawReply whole = download(altered);
    ASSERT_EQ(whole.status, 200);
    EXPECT_GT(whole.body.size(), 40u);
    EXPECT_NE(zsim::fwpkg::md5Hex(whole.body), altered.at("hash").get<std::string>());

    // The 500 ms limit runs out while the server keeps the connection open without finishing. A
    // refused or closed connection would return sooner, which the lower bound of 450 ms rules out,
    // with some room for timer precision.
    const auto before = std::chrono::steady_clock::now();
    const RawReply stalled = download(entry("stall"), 500);
    EXPECT_FALSE(stalled.ok);
    EXPECT_EQ(stalled.status, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(450));

    // The entry is still listed and only its url is empty, so there is nothing to download.
    EXPECT_EQ(entry("emptyUrl").at("url"), "");
}

// Calls the catalogue reader directly, so the refusal comes before any service exists or opens a
// port.
TEST(FirmwareCatalogue, AnUnknownFaultIsRefusedWhenTheSiteIsRead)
{
    const json bad = json::array({{{"code", "U.1"}, {"id", 1}, {"file", "a.b.c.d"}, {"fault", "sometimes"}}});
    EXPECT_THROW(zsim::services::firmwareCatalogueFromJson(bad), std::invalid_argument);
}

} // namespace
