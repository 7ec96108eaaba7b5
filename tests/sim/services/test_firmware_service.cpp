#include "RawHttp.h"
#include "ServicesFixture.h"
#include "zsim/services/FirmwarePackage.h"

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
    const std::string prefix = "http://127.0.0.1:" + std::to_string(services->firmwarePort());
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;

    const RawReply download = rawGet(services->firmwarePort(), url.substr(prefix.size()));
    ASSERT_EQ(download.status, 200);
    EXPECT_EQ(zsim::fwpkg::md5Hex(download.body), entry.at("hash").get<std::string>());
    EXPECT_GT(download.body.size(), 40u);
}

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

TEST_F(ServicesTest, UnknownCodeOrFileIsAStatusAnswer)
{
    const RawReply unknown = rawGet(services->firmwarePort(), "/api/firmwares/public/info/latest?code=U.9");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(json::parse(unknown.body), json({{"status", 404}}));
    EXPECT_EQ(rawGet(services->firmwarePort(), "/files/..%2Fetc%2Fpasswd").status, 404);
}

} // namespace
