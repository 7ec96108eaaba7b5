#include "ALaw.h"
#include "AnsweringPort.h"
#include "LoginChecks.h"
#include "LumaAdjustment.h"
#include "PacketQueue.h"
#include "PictureGeometry.h"
#include "Poll.h"
#include "ThreadState.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- A-law ---------------------------------------------------------------------------------------

struct ALawCase
{
    uint8_t code;
    int16_t linear;
};

class ALawTable : public testing::TestWithParam<ALawCase>
{};

TEST_P(ALawTable, ExpandsToG711Linear)
{
    EXPECT_EQ(ALaw::toLinear(GetParam().code), GetParam().linear);
}

INSTANTIATE_TEST_SUITE_P(Codes, ALawTable,
                         testing::Values(ALawCase{0xD5, 8}, ALawCase{0x55, -8}, ALawCase{0xAA, 32256},
                                         ALawCase{0x2A, -32256}, ALawCase{0x80, 5504}, ALawCase{0x00, -5504},
                                         ALawCase{0xD4, 24}, ALawCase{0xC5, 264}));

TEST(ALaw, IsOddSymmetricOverAllCodes)
{
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(ALaw::toLinear(uint8_t(code)), -ALaw::toLinear(uint8_t(code ^ 0x80))) << code;
}

// --- Brightness and contrast -------------------------------------------------------------------

struct PercentCase
{
    int percent;
    int brightness;
    int brightnessReadBack;
    int contrastReadBack;
};

class BrightnessContrastTable : public testing::TestWithParam<PercentCase>
{};

TEST_P(BrightnessContrastTable, MapsPercentBothWays)
{
    const PercentCase& c = GetParam();
    const int stored = LumaAdjustment::brightnessFromPercent(c.percent);
    EXPECT_EQ(stored, c.brightness);
    EXPECT_EQ(LumaAdjustment::brightnessToPercent(stored), c.brightnessReadBack);
    EXPECT_EQ(LumaAdjustment::contrastToPercent(LumaAdjustment::contrastFromPercent(c.percent)),
              c.contrastReadBack);
}

INSTANTIATE_TEST_SUITE_P(Percent, BrightnessContrastTable,
                         testing::Values(PercentCase{50, 0, 50, 50}, PercentCase{0, -127, 0, 0},
                                         PercentCase{100, 128, 100, 100}, PercentCase{51, 3, 50, 50},
                                         PercentCase{1, -124, 1, 0}, PercentCase{99, 125, 98, 99}));

TEST(LumaAdjustment, NeutralValuesAreExact)
{
    EXPECT_EQ(LumaAdjustment::contrastFromPercent(50), 0.0f);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(LumaAdjustment::adjust(uint8_t(v), 0, 0.0f), v);
}

struct AdjustCase
{
    uint8_t in;
    int brightness;
    float contrast;
    uint8_t out;
};

class AdjustTable : public testing::TestWithParam<AdjustCase>
{};

TEST_P(AdjustTable, ClampsContrastThenBrightness)
{
    const AdjustCase& c = GetParam();
    EXPECT_EQ(LumaAdjustment::adjust(c.in, c.brightness, c.contrast), c.out);
    EXPECT_EQ(LumaAdjustment::makeTable(c.brightness, c.contrast)[c.in], c.out);
}

INSTANTIATE_TEST_SUITE_P(Values, AdjustTable,
                         testing::Values(AdjustCase{100, 28, 0.0f, 128}, AdjustCase{250, 28, 0.0f, 255},
                                         AdjustCase{10, -127, 0.0f, 0}, AdjustCase{100, 0, 1.0f, 200},
                                         AdjustCase{200, 0, 1.0f, 255}, AdjustCase{200, -100, 1.0f, 155},
                                         AdjustCase{100, 0, -0.5f, 50}, AdjustCase{101, 0, 0.02f, 103}));

TEST(LumaAdjustment, ApplyWritesOnlyTheDestination)
{
    const uint8_t src[2 * 6] = {10, 20, 30, 99, 99, 99, 40, 50, 60, 99, 99, 99};
    uint8_t dst[3 * 2] = {};
    const auto table = LumaAdjustment::makeTable(5, 0.0f);
    LumaAdjustment::applyTable(table, src, 6, dst, 3, 3, 2);
    const uint8_t expected[6] = {15, 25, 35, 45, 55, 65};
    EXPECT_TRUE(std::equal(dst, dst + 6, expected));
    EXPECT_EQ(src[0], 10);
}

// --- Picture fitting, pan and zoom ------------------------------------------------------------

struct FitCase
{
    const char* name;
    QSizeF item;
    QSizeF picture;
    int mode;
    QRectF expected;
};

class FitTable : public testing::TestWithParam<FitCase>
{};

TEST_P(FitTable, PlacesThePicture)
{
    const FitCase& c = GetParam();
    const QRectF r = PictureGeometry::fit(c.item, c.picture, c.mode);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-6) << c.name;
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-6) << c.name;
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-6) << c.name;
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FitTable,
    testing::Values(FitCase{"fill stretches", {800, 600}, {704, 576}, 0, {0, 0, 800, 600}},
                    FitCase{"16:9 of 704x576", {800, 600}, {704, 576}, 1, {0, 75, 800, 450}},
                    FitCase{"9:16 portrait", {800, 600}, {360, 640}, 2, {231.25, 0, 337.5, 600}},
                    FitCase{
                        "own proportions", {800, 600}, {704, 576}, 3, {33.333333333, 0, 733.333333333, 600}},
                    FitCase{"own, wide item", {1000, 100}, {200, 100}, 7, {400, 0, 200, 100}}));

TEST(PanLimits, AtZoomOneThePictureStaysCentred)
{
    const QRectF fitted(0, 75, 800, 450);
    EXPECT_EQ(PictureGeometry::clampPan({800, 600}, fitted, 1.0f, {120, -40}), QPointF(0, 0));
}

TEST(PanLimits, DragPastAnEdgeStopsAtTheBorder)
{
    const QSizeF item(800, 600);
    const QRectF fitted(0, 0, 800, 600);
    // Zoom 2: the picture is 1600 wide; the left edge can reach 0, not beyond.
    EXPECT_EQ(PictureGeometry::clampPan(item, fitted, 2.0f, {900, 0}), QPointF(400, 0));
    EXPECT_EQ(PictureGeometry::clampPan(item, fitted, 2.0f, {-900, 0}), QPointF(-400, 0));
    EXPECT_EQ(PictureGeometry::clampPan(item, fitted, 2.0f, {100, -50}), QPointF(100, -50));
    const QRectF shown = PictureGeometry::zoomedRect(fitted, 2.0f, {400, 0});
    EXPECT_EQ(shown.left(), 0);
}

TEST(Wheel, OneNotchAddsZoomAndKeepsThePointUnderTheCursor)
{
    const QSizeF item(100, 100);
    const QPointF cursor(75, 30);
    const PictureGeometry::ZoomStep step = PictureGeometry::wheel(item, 1.0f, {}, 120, cursor);
    EXPECT_FLOAT_EQ(step.zoom, 1.075f);
    const QRectF fitted(0, 0, 100, 100);
    const QRectF before = PictureGeometry::zoomedRect(fitted, 1.0f, {});
    const QRectF after = PictureGeometry::zoomedRect(fitted, step.zoom, step.pan);
    const double fxBefore = (cursor.x() - before.left()) / before.width();
    const double fxAfter = (cursor.x() - after.left()) / after.width();
    const double fyBefore = (cursor.y() - before.top()) / before.height();
    const double fyAfter = (cursor.y() - after.top()) / after.height();
    EXPECT_NEAR(fxBefore, fxAfter, 1e-6);
    EXPECT_NEAR(fyBefore, fyAfter, 1e-6);
}

TEST(Wheel, ZoomStaysBetweenOneAndFour)
{
    ZoomPanState state;
    EXPECT_FALSE(state.wheel({100, 100}, -120, {50, 50})); // down at 1.0: nothing changes
    EXPECT_FLOAT_EQ(state.zoom(), 1.0f);
    EXPECT_TRUE(state.wheel({100, 100}, 120, {50, 50}));
    EXPECT_TRUE(state.zoomMode());
    for (int i = 0; i < 100; ++i)
        state.wheel({100, 100}, 120, {50, 50});
    EXPECT_FLOAT_EQ(state.zoom(), 4.0f);
    for (int i = 0; i < 100; ++i)
        state.wheel({100, 100}, -120, {50, 50});
    EXPECT_FLOAT_EQ(state.zoom(), 1.0f);
    EXPECT_FALSE(state.zoomMode());
}

// --- Packet queue -------------------------------------------------------------------------------

PacketPtr makePacket(int tag)
{
    PacketPtr p(av_packet_alloc());
    av_new_packet(p.get(), 4);
    p->data[0] = uint8_t(tag);
    return p;
}

TEST(PacketQueue, RefusesPacketsWhileStopped)
{
    PacketQueue queue(4, PacketQueue::Overflow::DropOldest);
    EXPECT_FALSE(queue.push(makePacket(1), true));
    queue.start();
    EXPECT_TRUE(queue.push(makePacket(2), true));
    EXPECT_EQ(queue.size(), 1u);
}

// The video queue is the stream's one key-frame gate: nothing passes before a key frame after a start
// or a flush, and a packet of another codec passes only as a key frame.
TEST(PacketQueue, VideoStartsAndChangesCodecAtKeyFramesOnly)
{
    PacketQueue queue(8, PacketQueue::Overflow::DropUntilKeyFrame);
    queue.start();
    EXPECT_FALSE(queue.push(makePacket(0), false, 27));
    EXPECT_TRUE(queue.push(makePacket(1), true, 27));
    EXPECT_TRUE(queue.push(makePacket(2), false, 27));
    EXPECT_FALSE(queue.push(makePacket(3), false, 173)); // another codec, not a key frame
    EXPECT_FALSE(queue.push(makePacket(4), false, 27));  // and the stream waits for a key frame
    EXPECT_TRUE(queue.push(makePacket(5), true, 173));
    queue.flush();
    EXPECT_FALSE(queue.push(makePacket(6), false, 173));
    EXPECT_TRUE(queue.push(makePacket(7), true, 173));
    PacketQueue::Entry e;
    ASSERT_EQ(queue.pop(e, 0), PacketQueue::PopResult::Packet);
    EXPECT_EQ(e.packet->data[0], 7);
    EXPECT_EQ(e.codec, 173);
    EXPECT_TRUE(e.keyFrame);
    EXPECT_EQ(queue.dropped(), 4u);
}

TEST(PacketQueue, VideoOverflowRestartsAtTheNextKeyFrame)
{
    PacketQueue queue(3, PacketQueue::Overflow::DropUntilKeyFrame);
    queue.start();
    queue.push(makePacket(0), true);
    queue.push(makePacket(1), false);
    queue.push(makePacket(2), false);
    EXPECT_FALSE(queue.push(makePacket(3), false)); // full: queue dropped, wait for a key frame
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_FALSE(queue.push(makePacket(4), false));
    EXPECT_TRUE(queue.push(makePacket(5), true));
    EXPECT_TRUE(queue.push(makePacket(6), false));
    EXPECT_EQ(queue.dropped(), 5u);
    PacketQueue::Entry e;
    ASSERT_EQ(queue.pop(e, 0), PacketQueue::PopResult::Packet);
    EXPECT_EQ(e.packet->data[0], 5);
}

TEST(PacketQueue, AudioOverflowDropsTheOldest)
{
    PacketQueue queue(2, PacketQueue::Overflow::DropOldest);
    queue.start();
    for (int i = 0; i < 5; ++i)
        queue.push(makePacket(i), true);
    PacketQueue::Entry e;
    ASSERT_EQ(queue.pop(e, 0), PacketQueue::PopResult::Packet);
    EXPECT_EQ(e.packet->data[0], 3);
    EXPECT_EQ(queue.dropped(), 3u);
}

TEST(PacketQueue, FlushAdvancesTheSerial)
{
    PacketQueue queue(4, PacketQueue::Overflow::DropOldest);
    queue.start();
    queue.push(makePacket(1), true);
    PacketQueue::Entry taken;
    ASSERT_EQ(queue.pop(taken, 0), PacketQueue::PopResult::Packet);
    queue.push(makePacket(2), true);
    queue.flush();
    EXPECT_NE(taken.serial, queue.serial());
    EXPECT_EQ(queue.pop(taken, 10), PacketQueue::PopResult::TimedOut);
}

TEST(PacketQueue, AbortWakesAWaitingReader)
{
    PacketQueue queue(4, PacketQueue::Overflow::DropOldest);
    queue.start();
    std::atomic<PacketQueue::PopResult> result{PacketQueue::PopResult::Packet};
    std::atomic<bool> returned{false};
    std::atomic<pid_t> readerThread{0};
    std::thread reader([&] {
        readerThread = testsupport::currentThreadId();
        PacketQueue::Entry e;
        result = queue.pop(e);
        returned = true;
    });
    // The abort comes while the reader sleeps in its wait for a packet.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return readerThread != 0 && testsupport::threadSleeps(readerThread); }));
    EXPECT_FALSE(returned.load());
    queue.abort();
    const bool woken = testsupport::waitFor([&] { return returned.load(); });
    if (!woken) {
        // A reader the abort left asleep: a packet ends its wait, so that the test ends.
        queue.start();
        queue.push(makePacket(1), true);
    }
    reader.join();
    EXPECT_TRUE(woken) << "the abort did not wake the waiting reader";
    EXPECT_EQ(result.load(), PacketQueue::PopResult::Aborted);
}

// --- A login's judgment, shared by its tiles -------------------------------------------------

// One step of a login's story: a tile's trouble (with what its failed call said), a start that
// worked, or something the login delivered. Each step happens 100 ms after the one before.
struct Step
{
    enum Kind
    {
        UnansweredStart, // a tile's play start went unanswered
        NumberlessStart, // a tile's play start failed without the library's number
        Silence,         // a tile's picture stopped
        StartWorked,
        Delivered,
    } kind;
    int channel = 0;
};

struct JudgmentCase
{
    const char* name;
    DevicePort::LoginAnswer question;
    std::vector<Step> steps;
    LoginChecks::Verdict last; // the verdict of the last trouble
    int questions;             // asked of the device in all
};

class LoginJudgment : public testing::TestWithParam<JudgmentCase>
{};

TEST_P(LoginJudgment, BelongsToTheLoginWhicheverTileAsks)
{
    const JudgmentCase& c = GetParam();
    const auto port = std::make_shared<AnsweringPort>(c.question);
    int64_t now = 1000;
    LoginChecks checks(port, [&now] { return now; });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    std::optional<LoginChecks::Verdict> verdict;
    for (const Step& step : c.steps) {
        now += 100;
        switch (step.kind) {
        case Step::UnansweredStart:
            // The start began a wait ago, before the step before this one.
            verdict = checks.judge(login, step.channel, DevicePort::LoginAnswer::NoAnswer,
                                   DevicePort::StartFailure::Unanswered, now - 150);
            break;
        case Step::NumberlessStart:
            verdict = checks.judge(login, step.channel, DevicePort::LoginAnswer::CannotTell,
                                   DevicePort::StartFailure::WithoutNumber, now - 50);
            break;
        case Step::Silence:
            verdict = checks.judge(login, step.channel, DevicePort::LoginAnswer::CannotTell,
                                   DevicePort::StartFailure::None, now);
            break;
        case Step::StartWorked:
            checks.startWorked(login);
            break;
        case Step::Delivered:
            checks.delivered(login);
            break;
        }
    }
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(*verdict, c.last);
    EXPECT_EQ(port->questions, c.questions);
}

using A = DevicePort::LoginAnswer;
using V = LoginChecks::Verdict;
INSTANTIATE_TEST_SUITE_P(
    Stories, LoginJudgment,
    testing::Values(
        // Where the question cannot tell, it is asked once; two unanswered starts of different tiles
        // in a row mean the login is gone.
        JudgmentCase{"TwoTilesStartsUnansweredWhereTheQuestionCannotTell",
                     A::CannotTell,
                     {{Step::Silence, 0}, {Step::UnansweredStart, 0}, {Step::UnansweredStart, 1}},
                     V::Lost,
                     1},
        // Starts that fail without a number count once a start worked on the login; on a login where
        // none ever did (a device that refuses a fresh login too), they decide nothing.
        JudgmentCase{"TwoNumberlessStartsAfterAStartWorked",
                     A::CannotTell,
                     {{Step::StartWorked, 0},
                      {Step::Silence, 0},
                      {Step::NumberlessStart, 0},
                      {Step::NumberlessStart, 1}},
                     V::Lost,
                     1},
        JudgmentCase{"NumberlessStartsOnALoginThatNeverStarted",
                     A::CannotTell,
                     {{Step::Silence, 0},
                      {Step::NumberlessStart, 0},
                      {Step::NumberlessStart, 1},
                      {Step::NumberlessStart, 0}},
                     V::Undecided,
                     1},
        JudgmentCase{"OneUnansweredStartLeavesItUndecided",
                     A::CannotTell,
                     {{Step::Silence, 0}, {Step::Silence, 1}, {Step::UnansweredStart, 1}},
                     V::Undecided,
                     1},
        // Another tile's pictures meanwhile show that the login works.
        JudgmentCase{"APictureBetweenTheUnansweredStartsKeepsIt",
                     A::CannotTell,
                     {{Step::UnansweredStart, 0}, {Step::Delivered, 2}, {Step::UnansweredStart, 1}},
                     V::Works,
                     1},
        // A start that works breaks the row: the next doubt asks again.
        JudgmentCase{"AStartThatWorksBreaksTheRow",
                     A::CannotTell,
                     {{Step::UnansweredStart, 0}, {Step::StartWorked, 1}, {Step::UnansweredStart, 1}},
                     V::Undecided,
                     2},
        // Pictures without a retried start end the doubt: a later silence is asked about again.
        JudgmentCase{"ASilenceAfterTheLoginDeliveredAgainIsAskedAgain",
                     A::CannotTell,
                     {{Step::Silence, 0}, {Step::Silence, 1}, {Step::Delivered, 0}, {Step::Silence, 1}},
                     V::Undecided,
                     2},
        JudgmentCase{"AQuestionLeftUnansweredWithNothingDelivered",
                     A::NoAnswer,
                     {{Step::Delivered, 0}, {Step::Silence, 1}},
                     V::Lost,
                     1},
        JudgmentCase{"AQuestionLeftUnansweredWhileTheLoginDelivers",
                     A::NoAnswer,
                     {{Step::Delivered, 0}, {Step::UnansweredStart, 1}},
                     V::Works,
                     1},
        // What came before the doubt began tells nothing.
        JudgmentCase{"APictureBeforeTheUnansweredStartsDoesNotKeepIt",
                     A::CannotTell,
                     {{Step::Delivered, 1},
                      {Step::Silence, 0},
                      {Step::UnansweredStart, 0},
                      {Step::UnansweredStart, 1}},
                     V::Lost,
                     1},
        // "Not logged in" is not overruled by what still arrives; once lost, no question more.
        JudgmentCase{"ALostAnswerStandsWhateverWasDelivered",
                     A::Lost,
                     {{Step::Silence, 0}, {Step::Delivered, 1}, {Step::Silence, 1}},
                     V::Lost,
                     1},
        // Where the question tells that it works, late starts are the device's delay only.
        JudgmentCase{"LateStartsWhereTheQuestionAnswers",
                     A::Works,
                     {{Step::UnansweredStart, 0}, {Step::UnansweredStart, 1}, {Step::UnansweredStart, 2}},
                     V::Works,
                     3}),
    [](const auto& info) { return std::string(info.param.name); });

// The tiles of a login try again one at a time, each after the pause of the pace that grows from the
// end of the try before; a lost login gives no turn.
TEST(LoginTurns, OneTileAtATimeOnOneGrowingPace)
{
    const auto port = std::make_shared<AnsweringPort>(DevicePort::LoginAnswer::Works);
    int64_t now = 1000;
    LoginChecks checks(port, [&now] { return now; });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    EXPECT_EQ(checks.takeTurn(login), 0);
    EXPECT_EQ(checks.takeTurn(login), LoginChecks::kTurnPollMs) << "a second tile while the first tries";
    now += 10000; // the try waited a whole device wait
    checks.turnEnded(login, false, DevicePort::StartFailure::Unanswered);
    EXPECT_EQ(checks.takeTurn(login), RetryPacing::kFirstPauseMs);
    now += RetryPacing::kFirstPauseMs;
    EXPECT_EQ(checks.takeTurn(login), 0);
    checks.turnEnded(login, false, DevicePort::StartFailure::Unanswered);
    EXPECT_EQ(checks.takeTurn(login), 2 * RetryPacing::kFirstPauseMs);
    checks.judge(login, 0, DevicePort::LoginAnswer::Lost, DevicePort::StartFailure::None, now);
    EXPECT_EQ(checks.takeTurn(login), std::nullopt);
}

// A device that answers holds nobody for long: after a try whose start worked the next tile follows
// once as long again has passed as the try took, without the pauses of the failed tries; a failed try
// makes the pace grow again from its first pause.
TEST(LoginTurns, ATryThatWorksLetsTheNextTileFollowAfterAsLongAsItTook)
{
    const auto port = std::make_shared<AnsweringPort>(DevicePort::LoginAnswer::Works);
    int64_t now = 1000;
    LoginChecks checks(port, [&now] { return now; });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    for (int tile = 0; tile < 3; ++tile) { // a failed try each: the pace grows to 4 s
        ASSERT_EQ(checks.takeTurn(login), 0);
        checks.turnEnded(login, false, DevicePort::StartFailure::Unanswered);
        now += RetryPacing::pause(tile + 1);
    }
    for (int tile = 0; tile < 16; ++tile) {
        ASSERT_EQ(checks.takeTurn(login), 0) << "tile " << tile;
        now += 20;
        checks.turnEnded(login, true, DevicePort::StartFailure::None);
        EXPECT_EQ(checks.takeTurn(login), 20) << "right after the try of tile " << tile;
        now += 20;
    }
    ASSERT_EQ(checks.takeTurn(login), 0);
    now += 1500; // a start the device answered slowly
    checks.turnEnded(login, true, DevicePort::StartFailure::None);
    EXPECT_EQ(checks.takeTurn(login), 1500);
    now += 1500;
    ASSERT_EQ(checks.takeTurn(login), 0);
    checks.turnEnded(login, false, DevicePort::StartFailure::Unanswered);
    EXPECT_EQ(checks.takeTurn(login), RetryPacing::kFirstPauseMs);
}

// Only a failed try that says something of the login paces its tiles: a start left unanswered, or
// one without the library's number that leaves the login in doubt (where the question cannot tell).
// A channel the device refused (its own number, or a question that answers right after) neither
// grows the pace nor starts it again: the next tile follows after as long as the refused try took.
struct FailedTurnCase
{
    const char* name;
    DevicePort::StartFailure failure;
    DevicePort::LoginAnswer question; // what the question after the failed start answers
    // The login's tries on its pace after it (2 before it); 0: it does not pace the login.
    int loginTries;
};

void PrintTo(const FailedTurnCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedTurn : public testing::TestWithParam<FailedTurnCase>
{};

TEST_P(FailedTurn, PacesTheLoginOnlyWhenItSaysSomethingOfIt)
{
    const FailedTurnCase& c = GetParam();
    const auto port = std::make_shared<AnsweringPort>(c.question);
    int64_t now = 1000;
    LoginChecks checks(port, [&now] { return now; });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    checks.startWorked(login);
    // Two unanswered tries before: the login's pace stands at 2 s.
    for (int tries = 1; tries <= 2; ++tries) {
        ASSERT_EQ(checks.takeTurn(login), 0);
        checks.turnEnded(login, false, DevicePort::StartFailure::Unanswered);
        now += RetryPacing::pause(tries);
    }
    // What the failed call itself said of the login.
    const DevicePort::LoginAnswer failed =
        c.failure == DevicePort::StartFailure::Unanswered      ? DevicePort::LoginAnswer::NoAnswer
        : c.failure == DevicePort::StartFailure::WithoutNumber ? DevicePort::LoginAnswer::CannotTell
                                                               : DevicePort::LoginAnswer::Works;
    // Tried again and again when it does not pace the login, as a refused channel is.
    const bool pacesTheLogin = c.loginTries > 0;
    for (int tile = 0; tile < (pacesTheLogin ? 1 : 4); ++tile) {
        ASSERT_EQ(checks.takeTurn(login), 0) << "tile " << tile;
        now += 20;
        ASSERT_NE(checks.judge(login, tile, failed, c.failure, now - 20), LoginChecks::Verdict::Lost);
        checks.turnEnded(login, false, c.failure);
        if (pacesTheLogin) {
            EXPECT_EQ(checks.takeTurn(login), RetryPacing::pause(c.loginTries));
            return;
        }
        EXPECT_EQ(checks.takeTurn(login), 20) << "right after the try of tile " << tile;
        now += 20;
    }
    // The pace of the tries that concern the login goes on from where they left it.
    ASSERT_EQ(checks.takeTurn(login), 0);
    checks.turnEnded(login, false, DevicePort::StartFailure::Unanswered);
    EXPECT_EQ(checks.takeTurn(login), RetryPacing::pause(3));
}

using F = DevicePort::StartFailure;
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedTurn,
    testing::Values(FailedTurnCase{"UnansweredWhereTheQuestionAnswers", F::Unanswered, A::Works, 3},
                    // The question that could not tell was a try on the device too.
                    FailedTurnCase{"NumberlessWhereTheQuestionCannotTell", F::WithoutNumber, A::CannotTell,
                                   4},
                    FailedTurnCase{"NumberlessWhereTheQuestionAnswers", F::WithoutNumber, A::Works, 0},
                    FailedTurnCase{"RefusedWithTheDevicesNumber", F::None, A::Works, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A device whose question cannot tell and answers only once let go.
class HeldQuestionPort : public AnsweringPort
{
public:
    HeldQuestionPort() : AnsweringPort(LoginAnswer::CannotTell) {}
    LoginAnswer loginAnswers(ZSDK_LoginId login, int channel) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++asked;
        m_released.wait(lock, [this] { return m_open; });
        return AnsweringPort::loginAnswers(login, channel);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }
    std::atomic<int> asked{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

// A tile's picture stops while a question of an earlier doubt still runs, which the login's pictures
// ended meanwhile: that question's answer is not this silence's. It waits for it, and is asked about
// again, unless the login delivered again since it began.
struct LaterSilenceCase
{
    const char* name;
    bool deliveredAfterTheSilence; // while the earlier question runs
    LoginChecks::Verdict verdict;
    int questions;
};

void PrintTo(const LaterSilenceCase& c, std::ostream* out)
{
    *out << c.name;
}

class LaterSilence : public testing::TestWithParam<LaterSilenceCase>
{};

TEST_P(LaterSilence, IsNotAnsweredByTheQuestionOfAnEndedDoubt)
{
    const LaterSilenceCase& c = GetParam();
    const auto port = std::make_shared<HeldQuestionPort>();
    std::atomic<int64_t> now{1000};
    LoginChecks checks(port, [&now] { return now.load(); });
    const auto login = reinterpret_cast<ZSDK_LoginId>(uintptr_t(0x10));
    std::thread first([&] {
        checks.judge(login, 0, DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None, 1000);
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return port->asked == 1; }));
    now = 9000;
    checks.delivered(login); // the device is back: every picture since ends the first doubt
    now = 11000;
    std::atomic<pid_t> laterThread{0};
    std::atomic<LoginChecks::Verdict> verdict{LoginChecks::Verdict::Lost};
    std::thread later([&] {
        laterThread = testsupport::currentThreadId();
        verdict = checks.judge(login, 1, DevicePort::LoginAnswer::CannotTell, DevicePort::StartFailure::None,
                               11000);
    });
    // The later silence waits while the first question runs.
    const bool waits =
        testsupport::waitFor([&] { return laterThread != 0 && testsupport::threadSleeps(laterThread); });
    if (waits && c.deliveredAfterTheSilence) {
        now = 12000;
        checks.delivered(login);
    }
    port->release();
    first.join();
    later.join();
    ASSERT_TRUE(waits) << "the later silence did not wait for the running question";
    EXPECT_EQ(verdict.load(), c.verdict);
    EXPECT_EQ(port->asked, c.questions);
}

INSTANTIATE_TEST_SUITE_P(Stories, LaterSilence,
                         testing::Values(LaterSilenceCase{"AskedAgain", false, V::Undecided, 2},
                                         LaterSilenceCase{"DeliveredSinceItBegan", true, V::Works, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a failed play start counts: no answer within the wait; asked of the device and failed without
// the library's own number (such a library reads a silence, a refusal and a forgotten session alike);
// or answered: the device's own numbers and the layer's own refusals.
TEST(StartFailureOf, TellsTheStartsThatMayHaveGoneUnanswered)
{
    using F = DevicePort::StartFailure;
    struct Row
    {
        const char* name;
        ZSDK_Result failure;
        F expected;
    };
    const Row rows[] = {
        {"no answer within the wait", {ZSDK_ERR_LIVE_START, -11003, ZSDK_FLAG_NO_ANSWER}, F::Unanswered},
        {"archive start without a number", {ZSDK_ERR_ARCHIVE_PLAY, 0, 0}, F::WithoutNumber},
        {"live start without a number", {ZSDK_ERR_LIVE_START, 0, 0}, F::WithoutNumber},
        {"the device's own refusal", {ZSDK_ERR_ARCHIVE_PLAY, 11, 0}, F::None},
        {"a lost login", {ZSDK_ERR_ARCHIVE_PLAY, 0, ZSDK_FLAG_LOGIN_LOST}, F::None},
        {"not logged in", {ZSDK_ERR_NOT_LOGGED_IN, 0, 0}, F::None},
        {"a channel beyond the range", {ZSDK_ERR_BAD_ARGUMENT, 0, 0}, F::None},
        {"not offered", {ZSDK_ERR_NOT_SUPPORTED, 0, 0}, F::None},
        {"no play handle left", {ZSDK_ERR_FAILED, 0, 0}, F::None},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DevicePort::startFailureOf(row.failure), row.expected) << row.name;
}

} // namespace
