// Release error of the archive pacing queue: how late (or early) each packet reaches the packet
// callback compared with its play time, at 1/4x, 1x and 4x, for a 25 fps stream that a vendor delivers
// faster than real time (and pauses above 1000 waiting packets). The three speeds run at once.
//   bench_pacing [--stream-seconds N]   (default 60: the 1/4x run then takes four minutes)
#include "playback/ArchivePacingQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A vendor that pushes as fast as it may, and the receiver that notes when each packet arrives.
class Run final : public ArchivePacingOwner
{
public:
    Run(int speedLevel, int frames) : frames_(frames), arrivals_(static_cast<size_t>(frames))
    {
        for (int i = 0; i < speedLevel; ++i)
            queue_.changeSpeed(+1);
        for (int i = 0; i > speedLevel; --i)
            queue_.changeSpeed(-1);
    }

    void play()
    {
        std::thread vendor([this] { deliver(); });
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return received_ == frames_; });
        lock.unlock();
        stopVendor_ = true;
        resume();
        vendor.join();
    }

    // Milliseconds each packet arrived after its play time. The play clock starts with the timer's
    // thread, whose start-up is not part of the pacing: its origin is placed where the earliest packet
    // (relative to its play time) arrived, so every error is a delay behind the best case.
    std::vector<double> errors() const
    {
        auto origin = arrivals_[0] - std::chrono::milliseconds(stamps_[0]);
        for (size_t i = 1; i < arrivals_.size(); ++i)
            origin = std::min(origin, arrivals_[i] - std::chrono::milliseconds(stamps_[i]));
        std::vector<double> e;
        for (size_t i = 0; i < arrivals_.size(); ++i) {
            const double arrived = std::chrono::duration<double, std::milli>(arrivals_[i] - origin).count();
            e.push_back(arrived - static_cast<double>(stamps_[i]));
        }
        return e;
    }

private:
    void deliver()
    {
        static const uint8_t picture[64] = {};
        for (int i = 0; i < frames_ && !stopVendor_; ++i) {
            {
                std::unique_lock<std::mutex> lock(vendorMutex_);
                vendorWake_.wait(lock, [this] { return !paused_ || stopVendor_; });
            }
            ZSDK_MediaPacket p;
            p.data = picture;
            p.size = sizeof picture;
            p.frameKind = i % 25 == 0 ? 1 : 3;
            p.frameRate = 25;
            p.vendorTime = static_cast<uint64_t>(i);
            queue_.push(p);
        }
    }

    void releasePacket(const ZSDK_MediaPacket& packet) override
    {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        arrivals_[packet.vendorTime] = now;
        stamps_.resize(arrivals_.size());
        stamps_[packet.vendorTime] = packet.playTimestamp;
        if (++received_ == frames_)
            done_.notify_all();
    }
    bool pauseVendor() override
    {
        std::lock_guard<std::mutex> lock(vendorMutex_);
        paused_ = true;
        return true;
    }
    void resumeVendor() override { resume(); }
    // This vendor pauses: the queue never stops it.
    void stopVendor() override {}
    void restartVendor() override {}
    void resume()
    {
        {
            std::lock_guard<std::mutex> lock(vendorMutex_);
            paused_ = false;
        }
        vendorWake_.notify_all();
    }

    const int frames_;
    std::recursive_mutex queueMutex_;
    ArchivePacingQueue queue_{*this, queueMutex_};
    std::mutex vendorMutex_;
    std::condition_variable vendorWake_;
    bool paused_ = false;
    std::atomic<bool> stopVendor_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    int received_ = 0;
    std::vector<Clock::time_point> arrivals_;
    std::vector<uint64_t> stamps_;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * values.size()));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    int streamSeconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--stream-seconds") == 0)
            streamSeconds = std::max(1, std::atoi(argv[i + 1]));
    const int frames = streamSeconds * 25;
    const struct
    {
        const char* name;
        int level;
    } speeds[] = {{"1/4x", -3}, {"1x", 0}, {"4x", 3}};

    std::printf("pacing release error, %d s stream at 25 fps (%d packets), speeds run at once\n",
                streamSeconds, frames);
    std::vector<std::unique_ptr<Run>> runs;
    std::vector<std::thread> threads;
    for (const auto& s : speeds)
        runs.push_back(std::make_unique<Run>(s.level, frames));
    for (auto& run : runs)
        threads.emplace_back([&run] { run->play(); });
    for (auto& t : threads)
        t.join();
    std::printf("%-6s %10s %10s %10s %10s\n", "speed", "p50 ms", "p99 ms", "max ms", "min ms");
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::vector<double> errors = runs[i]->errors();
        std::printf("%-6s %10.2f %10.2f %10.2f %10.2f\n", speeds[i].name, percentile(errors, 50),
                    percentile(errors, 99), *std::max_element(errors.begin(), errors.end()),
                    *std::min_element(errors.begin(), errors.end()));
    }
    std::printf("goal: p99 <= 5 ms at 1/4x, 1x and 4x\n");
    return 0;
}
