// The firmware pieces shared by the wizard and the settings page: what a catalogue answer offers,
// and the registry that lets a late upload callback find its context, or nothing.
#include "FirmwareOffer.h"
#include "FirmwareUploadRegistry.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(FirmwareOfferTest, TheAnswerDecidesWhatIsOffered)
{
    const QString url = QStringLiteral("http://127.0.0.1:8/files/a.b.c.d.bin");
    struct Case
    {
        bool answered;
        int status;
        QString url;
        FirmwareOffer offer;
    };
    const Case cases[] = {
        {true, kFirmwareQueryPreset, url, FirmwareOffer::Package},
        {true, kFirmwareQueryErrorAnswer, url, FirmwareOffer::Package}, // an address wins over the status
        {true, kFirmwareQueryPreset, QString(), FirmwareOffer::ServiceUnreachable},
        {true, kFirmwareQueryErrorAnswer, QString(), FirmwareOffer::NotFound},
        {false, kFirmwareQueryPreset, QString(), FirmwareOffer::ServiceUnreachable},
        {false, kFirmwareQueryErrorAnswer, QString(), FirmwareOffer::NotFound},
        {false, kFirmwareQueryErrorAnswer, url, FirmwareOffer::NotFound}, // a failed query offers nothing
        {false, kFirmwareQueryPreset, url, FirmwareOffer::ServiceUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answered << " " << c.status << " " << c.url.toStdString());
        EXPECT_EQ(firmwareOffer(c.answered, c.status, c.url), c.offer);
    }
}

struct Upload
{
    int device = 0;
};

TEST(FirmwareUploadRegistryTest, ATakenUploadIsUnknownToLateCallbacks)
{
    FirmwareUploadRegistry<Upload> registry;
    auto first = std::make_shared<Upload>(Upload{1});
    const auto firstToken = registry.add(first);
    const auto secondToken = registry.add(std::make_shared<Upload>(Upload{2}));
    EXPECT_NE(firstToken, secondToken);
    EXPECT_NE(firstToken, nullptr);
    ASSERT_EQ(registry.find(secondToken)->device, 2);

    // A callback still holding the context keeps it alive after the registry let it go.
    const std::shared_ptr<Upload> held = registry.find(firstToken);
    EXPECT_EQ(registry.take(firstToken), first);
    EXPECT_EQ(registry.take(firstToken), nullptr);
    EXPECT_EQ(registry.find(firstToken), nullptr);
    EXPECT_EQ(held->device, 1);

    // Never-issued numbers and the uploads of a cleared registry are unknown.
    EXPECT_EQ(registry.find(reinterpret_cast<void*>(quintptr(12345))), nullptr);
    EXPECT_EQ(registry.find(nullptr), nullptr);
    EXPECT_EQ(registry.takeAll().size(), 1u);
    EXPECT_EQ(registry.find(secondToken), nullptr);
    EXPECT_EQ(registry.size(), 0u);
    // Numbers are not given out again: a late callback of an old upload never finds a new one.
    const auto third = registry.add(std::make_shared<Upload>(Upload{3}));
    EXPECT_NE(third, firstToken);
    EXPECT_NE(third, secondToken);
}

TEST(FirmwareUploadRegistryTest, CallbacksAndTakersOnOtherThreadsAgree)
{
    FirmwareUploadRegistry<Upload> registry;
    std::vector<void*> tokens;
    for (int i = 0; i < 200; ++i)
        tokens.push_back(registry.add(std::make_shared<Upload>(Upload{i})));
    std::atomic<int> taken{0};
    auto taker = [&] {
        for (void* token : tokens)
            if (registry.take(token))
                ++taken;
    };
    std::thread a(taker), b(taker);
    a.join();
    b.join();
    EXPECT_EQ(taken.load(), 200); // each upload is taken exactly once
    EXPECT_EQ(registry.size(), 0u);
}

} // namespace
