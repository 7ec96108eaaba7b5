// Feeds N live streams from a simulated site through the real camera path (device layer, vendor
// library, camera command thread, decoder, video item in a window) and prints what it cost, and then
// what `ffmpeg -threads 1` pays to decode the same stream.
//
//   bench-video --streams N --seconds S --item gl|painted [--stream main|sub] [--site FILE]
//               [--grid] [--windows W] [--soak S] [--churn]
//
// --grid drives the program's own QML grid (VideoSplitter) instead of a grid of bare items; --windows W
// plays the streams in W of the program's video windows (each its own manager and grid, the streams
// split evenly, as an operator fills them: --streams 256 --grid --windows 4 is four grids of 64 sub
// streams); --soak S measures for S seconds and adds the resident memory at its start and end.
//
// Two phases, one after the other. The capacity phase measures the program alone (no reference process
// runs beside it): "phase=capacity" and the last line carry what was sent, decoded and dropped, the
// picture latency, the longest stall of the GUI thread (a 5 ms heartbeat timer), the scene-graph frames
// rendered per second and the cores the software rasteriser took (a graphics card's work on a desktop)
// beside the process's other cores. The reference phase ("phase=reference"), right after with the
// camera path stopped, decodes the same stream with `ffmpeg -threads 1`, and then with one `ffmpeg -re
// -threads 1` process per stream at the stream's own pace (the fair per-picture cost when each picture is
// decoded as it arrives), or with a sample of them when that many would not fit in half the cores
// ("paced_processes=K paced_sample_of=N"); the last line adds the ratios of the camera path's decode
// cost to both.
//
// --churn measures the GUI thread through a churn instead, as the video page drives the manager: N
// cameras on recorders of 4 channels connect and play (logins on the manager's worker, then the items
// or the grid bound and played); while they play, a second video window connects a camera whose device
// answers its login only after the layer's login time-out (10 s by default), and a second later the
// first recorder goes offline. A timer asks both managers what the grid's bindings ask every 5 ms. The
// run takes that time-out plus about 8 s, or until the offline cameras are reported lost (the cameras'
// silence limit, 10 s, after the offline moment), --seconds unused, and prints one line: whether each event
// happened and how the managers reported it, and the longest GUI stall of the connection, of the churn
// and of both (churn_stall_max_ms). A third window is closed while that login hangs (stall_close_ms:
// the longest GUI stall of the close, goal at most 100 ms).
//
// ZENTRAVO_BENCH_STALL_STACKS=MS prints the GUI and render threads' stacks while the GUI thread is more
// than MS late, in the churn or in the capacity phase.
//
// Without --site the site is generated: protocol-1 recorders of up to 16 channels, 1920x1080 H.264
// main streams and 640x360 sub streams at 25 pictures per second. Either way the site runs inside
// this process, its devices moved to random 127.x.y.z addresses.

#include "CameraErrors.h"
#include "FFmpegCamera.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "OpenGLRenders/OpenGLVideoStreamView.h"
#include "PictureGeometry.h"
#include "StallMeter.h"
#include "VideoQmlTypes.h"
#include "VideoStreamView.h"
#include "zsdk/lifecycle.h"
#include "zsim/Site.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <pthread.h>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The longest warm-up before the capacity phase starts anyway.
constexpr int kMaxWarmupMs = 20000;
// Packet-to-picture delays (microseconds) recorded by the items as they put pictures on screen.
constexpr size_t kMaxSamples = 4'000'000;
std::vector<int64_t> g_delays(kMaxSamples);
std::atomic<size_t> g_delayCount{0};
std::atomic<bool> g_recording{false};

// The software OpenGL rasteriser's worker threads: under Xvfb they do what a graphics card does on a
// desktop, so the last line gives their share apart.
const QByteArray kRasterThreads = "llvmpipe-";

// Runs the event loop for a while without spinning.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

int64_t nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void onPictureShown(int64_t stamp)
{
    if (!g_recording || stamp == 0)
        return;
    const size_t i = g_delayCount.fetch_add(1);
    if (i < kMaxSamples)
        g_delays[i] = nowMicroseconds() - stamp;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the process's threads with the given name (the decoding threads name themselves), or
// whose name starts with it when `prefix`.
double threadCpuSeconds(const QByteArray& name, bool prefix = false)
{
    double total = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray threadName = comm.readAll().trimmed();
        if (prefix ? !threadName.startsWith(name) : threadName != name)
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Fields after the name: state is the first; utime and stime are the 12th and 13th.
        total += (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(ticks);
    }
    return total;
}

double rssMegabytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double percentile(std::vector<int64_t> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::ceil(p * double(values.size()))) - 1);
    return double(values[index]) / 1000.0;
}

// A child process started with posix_spawn, its output in files. The bench process holds hundreds of
// megabytes that its decoding threads write all the time: a fork would share them copy-on-write until the
// child's exec, and the page faults and TLB flushes that follow would be charged to the camera path.
class SpawnedProcess
{
public:
    SpawnedProcess(const QString& folder, int number)
        : m_out(folder + QString("/out%1.txt").arg(number)), m_err(folder + QString("/err%1.txt").arg(number))
    {}
    ~SpawnedProcess() { wait(); }
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    bool start(const QStringList& arguments)
    {
        std::vector<QByteArray> storage;
        for (const QString& argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.toLocal8Bit().constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.toLocal8Bit().constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int failed = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            m_pid = -1;
            std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(failed));
        }
        return !failed;
    }

    // Waits for the end; true when the process exited with 0.
    bool wait()
    {
        if (m_pid <= 0)
            return m_exitedCleanly;
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        m_exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return m_exitedCleanly;
    }

    QString output() const { return readAll(m_out); }
    QString errors() const { return readAll(m_err); }

private:
    static QString readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QString m_out;
    QString m_err;
    pid_t m_pid = -1;
    bool m_exitedCleanly = false;
};

// CPU seconds that ffmpeg's -benchmark line reports for the process itself; negative when missing.
double benchmarkCpuSeconds(const QString& errors)
{
    const auto bench = QRegularExpression("utime=([0-9.]+)s stime=([0-9.]+)s").match(errors);
    return bench.hasMatch() ? bench.captured(1).toDouble() + bench.captured(2).toDouble() : -1;
}

// The picture count of ffmpeg's last -progress report.
uint64_t progressFrames(const QString& output)
{
    uint64_t last = 0;
    for (auto it = QRegularExpression("frame=(\\d+)").globalMatch(output); it.hasNext();)
        last = it.next().captured(1).toULongLong();
    return last;
}

// `ffmpeg -threads 1 -i FILE -f null -` on the stream's loop, in the reference phase (never beside the
// measured camera path: dozens of decoders would take its cores).
class ReferenceDecode
{
public:
    bool prepare(const zsim::MediaLoop& loop, bool hevc)
    {
        m_path = m_dir.filePath(hevc ? "ref.hevc" : "ref.h264");
        // Long enough that the program's start-up does not count: the loop repeated to 1500 pictures.
        const int copies = std::max(1, int(1500 / std::max<size_t>(1, loop.frames.size())));
        std::ofstream out(m_path.toStdString(), std::ios::binary);
        for (int i = 0; i < copies; ++i)
            for (const auto& frame : loop.frames)
                out.write(reinterpret_cast<const char*>(frame.data.data()),
                          std::streamsize(frame.data.size()));
        return bool(out);
    }

    void start()
    {
        m_process.start({"ffmpeg", "-hide_banner", "-loglevel", "info", "-nostats", "-benchmark", "-threads",
                         "1", "-i", m_path, "-f", "null", "-", "-progress", "pipe:1"});
    }

    const QString& path() const { return m_path; }

    // CPU milliseconds per picture; 0 when ffmpeg failed.
    double finish()
    {
        const bool exited = m_process.wait();
        const double cpu = benchmarkCpuSeconds(m_process.errors());
        const uint64_t frames = progressFrames(m_process.output());
        if (!exited || cpu < 0 || frames == 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", qPrintable(m_process.errors().right(400)));
            return 0;
        }
        return cpu * 1000 / double(frames);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    SpawnedProcess m_process{m_dir.path(), 0};
};

// N `ffmpeg -re -threads 1` processes decoding the same stream at its own pace for the reference phase:
// what decoding many streams costs per picture when each is decoded as it arrives (caches go cold
// between pictures), the fair reference for the camera path. Each reports its own CPU time
// (-benchmark) and its picture count (-progress).
class PacedReference
{
public:
    void start(const QString& path, int processes, int seconds)
    {
        for (int i = 0; i < processes; ++i) {
            m_processes.push_back(std::make_unique<SpawnedProcess>(m_dir.path(), i));
            m_processes.back()->start(
                {"ffmpeg",     "-hide_banner", "-loglevel", "info",      "-nostats",
                 "-benchmark", "-re",          "-threads",  "1",         "-stream_loop",
                 "-1",         "-i",           path,        "-t",        QString::number(seconds),
                 "-f",         "null",         "-",         "-progress", "pipe:1"});
        }
    }

    // CPU milliseconds per picture over all processes; 0 when any failed.
    double finish()
    {
        double cpu = 0;
        uint64_t frames = 0;
        bool failed = false;
        for (auto& process : m_processes) {
            const bool exited = process->wait();
            const double used = benchmarkCpuSeconds(process->errors());
            const uint64_t last = progressFrames(process->output());
            if (!exited || used < 0 || last == 0) {
                std::fprintf(stderr, "paced ffmpeg failed: %s\n", qPrintable(process->errors().right(400)));
                failed = true;
                continue;
            }
            cpu += used;
            frames += last;
        }
        return failed || !frames ? 0 : cpu * 1000 / double(frames);
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<SpawnedProcess>> m_processes;
};

// How many paced processes the reference phase runs for `streams` streams: one per stream while they fit
// in half the machine's cores, else a sample of that many (they all decode the same stream, so the
// per-picture cost is the same), never more than 32. Hundreds of processes on a few cores no longer keep
// their pace, and their start-ups alone load the machine for seconds: what they reported would be a
// throughput run, not the paced cost. A paced picture costs up to about three times what the unpaced
// decode measured (cold caches, a process woken per picture), so that is what a process is counted at.
int pacedSampleSize(int streams, double referenceCpuMsPerFrame, int fps)
{
    constexpr int kMaxProcesses = 32;
    constexpr double kPacedCostFactor = 3.0;
    const double coresEach = kPacedCostFactor * referenceCpuMsPerFrame * std::max(1, fps) / 1000.0;
    const double budget = std::max(1u, std::thread::hardware_concurrency()) / 2.0;
    const int fitting = coresEach > 0 ? int(budget / coresEach) : kMaxProcesses;
    return std::clamp(std::min(fitting, kMaxProcesses), 1, streams);
}

// ZENTRAVO_BENCH_STALL_STACKS=MS: while the GUI thread is more than MS late for its heartbeat, a watcher
// thread samples its stack and the scene-graph render threads' every 5 ms (a signal makes each record
// its own backtrace), so that a stall shows what the GUI thread was doing or waiting on, and what the
// thread it waited on was doing. The samples go to stderr at the end; frames of the bench binary print
// as offsets for addr2line.
class StallSampler
{
public:
    explicit StallSampler(int thresholdMs) : m_thresholdMs(thresholdMs) {}
    ~StallSampler() { stop(); }
    StallSampler(const StallSampler&) = delete;
    StallSampler& operator=(const StallSampler&) = delete;

    // Call on the GUI thread.
    void start()
    {
        void* warm[4];
        backtrace(warm, 4); // loads the unwinder now, not inside the signal handler
        struct sigaction action = {};
        action.sa_handler = &StallSampler::onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGURG, &action, nullptr);
        m_gui = gettid();
        m_beat = nowMicroseconds();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_beat = nowMicroseconds(); });
        m_timer.start(5);
        m_watcher = std::thread([this] { watch(); });
    }

    void stop()
    {
        if (!m_watcher.joinable())
            return;
        m_stop = true;
        m_watcher.join();
        m_timer.stop();
    }

    // Prints each stall's samples, the same stacks counted once; times from `originUs` on.
    void print(int64_t originUs) const
    {
        for (const Stall& stall : m_stalls) {
            std::fprintf(stderr, "=== GUI stall at %.3f s, %lld ms late\n",
                         double(stall.startUs - originUs) / 1e6, static_cast<long long>(stall.lateMs));
            printSamples("GUI thread", stall.gui);
            printSamples("render threads", stall.render);
        }
    }

private:
    using Stack = std::vector<void*>;
    struct Stall
    {
        int64_t startUs = 0;
        int64_t lateMs = 0;
        std::vector<Stack> gui;
        std::vector<Stack> render;
    };

    static void printSamples(const char* thread, const std::vector<Stack>& samples)
    {
        std::map<Stack, int> counted;
        for (const Stack& sample : samples)
            ++counted[sample];
        for (const auto& [frames, count] : counted) {
            std::fprintf(stderr, "--- %s, %d of %zu sample(s):\n", thread, count, samples.size());
            backtrace_symbols_fd(const_cast<void* const*>(frames.data()), int(frames.size()), 2);
        }
    }

    static void onSignal(int)
    {
        s_depth = backtrace(s_frames, int(std::size(s_frames)));
        s_taken = true;
    }

    // The stack of one thread of this process; empty when it did not answer.
    static Stack sample(pid_t thread)
    {
        s_taken = false;
        if (syscall(SYS_tgkill, getpid(), thread, SIGURG) != 0)
            return {};
        for (int i = 0; i < 200 && !s_taken; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return s_taken ? Stack(s_frames, s_frames + s_depth) : Stack();
    }

    // The scene-graph render threads, one per window.
    static std::vector<pid_t> renderThreads()
    {
        std::vector<pid_t> threads;
        for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm("/proc/self/task/" + tid + "/comm");
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QSGRenderThread")
                threads.push_back(pid_t(tid.toInt()));
        }
        return threads;
    }

    void watch()
    {
        int64_t lastBeat = 0;
        std::vector<pid_t> render;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const int64_t beat = m_beat;
            const int64_t late = (nowMicroseconds() - beat) / 1000 - 5;
            if (late < m_thresholdMs)
                continue;
            if (beat != lastBeat) {
                lastBeat = beat;
                m_stalls.push_back({beat, 0, {}, {}});
            }
            m_stalls.back().lateMs = late;
            if (Stack stack = sample(m_gui); !stack.empty())
                m_stalls.back().gui.push_back(std::move(stack));
            if (render.empty())
                render = renderThreads();
            for (pid_t thread : render) {
                if (Stack stack = sample(thread); !stack.empty())
                    m_stalls.back().render.push_back(std::move(stack));
            }
        }
    }

    static inline void* s_frames[48];
    static inline volatile sig_atomic_t s_depth = 0;
    static inline std::atomic<bool> s_taken{false};
    const int m_thresholdMs;
    pid_t m_gui = 0;
    QTimer m_timer;
    std::atomic<int64_t> m_beat{0};
    std::atomic<bool> m_stop{false};
    std::thread m_watcher;
    std::vector<Stall> m_stalls; // written by the watcher, read after stop()
};

nlohmann::json generatedChannel(int number)
{
    return {{"name", "Camera " + std::to_string(number)},
            {"main", {{"codec", "h264"}, {"width", 1920}, {"height", 1080}, {"fps", 25}, {"gop", 25}}},
            {"sub", {{"codec", "h264"}, {"width", 640}, {"height", 360}, {"fps", 25}, {"gop", 25}}}};
}

nlohmann::json generatedRecorder(const std::string& id, int number, nlohmann::json channels)
{
    return {{"id", id},
            {"protocol", 1},
            {"kind", "recorder"},
            {"address", "127.0.0." + std::to_string(1 + number)},
            {"credentials", {{"user", "admin"}, {"password", "bench"}}},
            {"maxSessions", 4},
            {"channels", std::move(channels)}};
}

// The generated site: `streams` channels on recorders of up to `perRecorder` channels each.
nlohmann::json generatedSite(int streams, int perRecorder = 16)
{
    using nlohmann::json;
    json devices = json::array();
    for (int first = 0, number = 1; first < streams; first += perRecorder, ++number) {
        json channels = json::array();
        for (int i = first; i < std::min(streams, first + perRecorder); ++i)
            channels.push_back(generatedChannel(i + 1));
        devices.push_back(generatedRecorder("rec" + std::to_string(number), number, channels));
    }
    return {{"devices", devices}};
}

// Moves every device to its own random 127.x.y.z address with an ephemeral port, so that the bench
// never meets a simulator that is already running.
zsim::SiteConfig isolated(zsim::SiteConfig config)
{
    std::random_device random;
    std::uniform_int_distribution<int> octet(1, 254);
    const std::string prefix =
        "127." + std::to_string(octet(random)) + "." + std::to_string(octet(random)) + ".";
    int host = 2;
    for (auto& device : config.devices) {
        device.address = prefix + std::to_string(host++);
        device.port = 0;
    }
    return config;
}

// One stream the bench plays: a channel of a protocol-1 device of the site.
struct Source
{
    zsim::Device* device;
    int channel;
};

std::vector<Source> pickSources(zsim::Site& site, int streams)
{
    std::vector<Source> sources;
    for (zsim::Device* device : site.devices()) {
        if (device->config().protocol != 1)
            continue;
        for (int channel = 0; channel < int(device->config().channels.size()); ++channel) {
            if (int(sources.size()) == streams)
                return sources;
            sources.push_back({device, channel});
        }
    }
    return sources;
}

ConnectionInfo connectionTo(const Source& source)
{
    ConnectionInfo info;
    info.address = QString::fromStdString(source.device->address());
    info.mediaPort = source.device->port();
    info.connectionType = 1;
    info.udid = 1;
    info.channel = source.channel;
    info.login = QString::fromStdString(source.device->config().credentials.user);
    info.password = QString::fromStdString(source.device->config().credentials.password);
    return info;
}

// The program's own QML grid of `columns` x `columns` positions on the manager, filling the window;
// as on the video page, it binds its items and plays its positions when it is made. Null on failure.
std::unique_ptr<QObject> loadGrid(QQmlEngine& engine, FFmpegCameraManager& manager, int columns, bool gl,
                                  QQuickWindow& window)
{
    registerVideoQmlTypes(&engine);
    QQmlComponent component(&engine,
                            QUrl::fromLocalFile(QStringLiteral(ZENTRAVO_QML_DIR "/VideoSplitter.qml")));
    std::unique_ptr<QObject> grid(
        component.createWithInitialProperties({{"manager", QVariant::fromValue<QObject*>(&manager)},
                                               {"channels", columns},
                                               {"startIndex", 0},
                                               {"videoType", gl ? 0 : 1},
                                               {"width", 1920},
                                               {"height", 1080}}));
    if (!grid) {
        std::fprintf(stderr, "grid: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    qobject_cast<QQuickItem*>(grid.get())->setParentItem(window.contentItem());
    return grid;
}

// Bare items in a grid filling the window, bound to positions 0..count-1 and played.
std::vector<QQuickItem*> playOnItems(FFmpegCameraManager& manager, int count, bool gl, bool mainStream,
                                     QQuickWindow& window)
{
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    const qreal cellW = 1920.0 / columns;
    const qreal cellH = 1080.0 / rows;
    std::vector<QQuickItem*> items;
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = gl ? static_cast<QQuickItem*>(new OpenGLVideoStreamView(window.contentItem()))
                              : static_cast<QQuickItem*>(new VideoStreamView(window.contentItem()));
        item->setPosition(QPointF((i % columns) * cellW, (i / columns) * cellH));
        item->setSize(QSizeF(cellW, cellH));
        if (gl)
            manager.setVideoOutput(i, static_cast<OpenGLVideoStreamView*>(item));
        else
            manager.setVideoOutput2(i, static_cast<VideoStreamView*>(item));
        items.push_back(item);
        manager.playLive(i, mainStream);
    }
    return items;
}

// Runs the event loop until `done` holds or `limitMs` passed; whether it holds.
template <typename Condition> bool runUntil(Condition done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= limitMs)
            return false;
        runFor(20);
    }
    return true;
}

// The churn site: `streams` channels on recorders of 4 channels each, and a device "slow" of one channel
// (its login is made to time out).
nlohmann::json churnSite(int streams)
{
    constexpr int kChannelsPerRecorder = 4;
    nlohmann::json site = generatedSite(streams, kChannelsPerRecorder);
    const int number = int(site["devices"].size()) + 1;
    site["devices"].push_back(
        generatedRecorder("slow", number, nlohmann::json::array({generatedChannel(streams + 1)})));
    return site;
}

// What one camera manager reported per position: the first "no connection" and the first one after
// a given moment (ms since the churn's start; -1: never).
class ReportLog
{
public:
    ReportLog(FFmpegCameraManager& manager, int positions, const QElapsedTimer& clock, QObject* context)
        : m_failedAt(size_t(positions), -1), m_lostAt(size_t(positions), -1)
    {
        QObject::connect(
            &manager, &FFmpegCameraManager::message, context, [this, &clock](int position, int code) {
                if (position < 0 || position >= int(m_failedAt.size()) || code != CameraErrors::NO_CONNECTION)
                    return;
                if (m_failedAt[size_t(position)] < 0)
                    m_failedAt[size_t(position)] = clock.elapsed();
                if (m_since >= 0 && m_lostAt[size_t(position)] < 0)
                    m_lostAt[size_t(position)] = clock.elapsed();
            });
        QObject::connect(&manager, &FFmpegCameraManager::Error, context, [this](const QString&) {
            if (m_since >= 0)
                ++m_errorsSince;
        });
        QObject::connect(&manager, &FFmpegCameraManager::initFinished, context,
                         [this] { m_initFinished = true; });
    }

    // From now on failures count as losses.
    void watchFrom(qint64 ms) { m_since = ms; }
    bool initFinished() const { return m_initFinished; }
    qint64 failedAt(int position) const { return m_failedAt[size_t(position)]; }
    bool lost(int position) const { return m_lostAt[size_t(position)] >= 0; }
    int errorsSince() const { return m_errorsSince; }

private:
    std::vector<qint64> m_failedAt;
    std::vector<qint64> m_lostAt;
    qint64 m_since = -1;
    int m_errorsSince = 0;
    bool m_initFinished = false;
};

// --churn: the GUI thread while a view's cameras connect, and then, while they play, a second video
// window's login times out and one recorder goes offline; all through the calls the video page makes.
// Prints one line; returns the exit code.
int runChurn(zsim::Site& site, const std::vector<Source>& reachable, bool useGrid, bool gl, bool mainStream,
             QQuickWindow& window)
{
    zsim::Device* slow = nullptr;
    for (zsim::Device* device : site.devices())
        if (device->id() == "slow")
            slow = device;
    zsim::Device* dropped = reachable.front().device; // the device that goes offline
    if (!slow || reachable.size() < 2 || reachable.back().device == dropped) {
        std::fprintf(stderr, "churn: the site needs a second recorder and the slow device\n");
        return 1;
    }

    // The slow device answers a login only after the layer stopped waiting for it.
    int32_t loginTimeoutMs = 0;
    ZSDK_Result result;
    if (!ZSDK_getTimeout(ZSDK_TIMEOUT_LOGIN, &loginTimeoutMs, &result) || loginTimeoutMs <= 0) {
        std::fprintf(stderr, "churn: cannot read the login time-out (%d)\n", result.code);
        return 1;
    }
    zsim::OperationFault lateLogin;
    lateLogin.delayMs = loginTimeoutMs + 3000;
    slow->faults().setOperation("login", lateLogin);

    const int count = int(reachable.size());
    QList<ConnectionInfo> sources;
    std::vector<int> droppedPositions;
    for (int i = 0; i < count; ++i) {
        sources.append(connectionTo(reachable[size_t(i)]));
        if (reachable[size_t(i)].device == dropped)
            droppedPositions.push_back(i);
    }

    // Window 0 plays the view; window 1 (a second video window) connects the slow camera meanwhile;
    // window 2 holds one camera and is closed while that login hangs.
    FFmpegCameraManager& manager = *FFmpegCameraManagerWindowsList::instance().getManager(0);
    FFmpegCameraManager& second = *FFmpegCameraManagerWindowsList::instance().getManager(1);
    FFmpegCameraManager& closing = *FFmpegCameraManagerWindowsList::instance().getManager(2);
    QElapsedTimer clock;
    ReportLog reports(manager, count, clock, &window);
    ReportLog secondReports(second, 1, clock, &window);
    ReportLog closingReports(closing, 1, clock, &window);
    auto decodedAt = [](FFmpegCameraManager& from, int position) -> uint64_t {
        const FFmpegCamera* camera = from.camera(position);
        return camera ? camera->decoder().video().decodedPictures() : 0;
    };
    auto playing = [&] {
        int started = 0;
        for (int i = 0; i < count; ++i)
            started += decodedAt(manager, i) > 0 ? 1 : 0;
        return started;
    };
    auto decodedCounts = [&] {
        std::vector<uint64_t> counts;
        for (int i = 0; i < count; ++i)
            counts.push_back(decodedAt(manager, i));
        return counts;
    };

    StallMeter stalls;
    stalls.start();
    // The grid's bindings ask the managers all the time; so does this timer, so that a manager lock held
    // across a device call shows as a stall.
    QTimer asking;
    QObject::connect(&asking, &QTimer::timeout, [&] {
        for (FFmpegCameraManager* each : {&manager, &second}) {
            for (int i = 0; i < each->getChannelsCount(); ++i)
                each->camera(i);
        }
    });
    asking.start(5);
    std::unique_ptr<StallSampler> sampler;
    if (const int threshold = qEnvironmentVariableIntValue("ZENTRAVO_BENCH_STALL_STACKS"); threshold > 0) {
        sampler = std::make_unique<StallSampler>(threshold);
        sampler->start();
    }
    runFor(500); // the empty window is on screen first
    clock.start();
    const int64_t churnStartUs = nowMicroseconds();
    stalls.record(true);

    // Connect: the logins run on the manager's worker, as when the video page connects a view; the
    // items follow once the cameras exist.
    manager.startInit(sources, {}, true);
    closing.startInit({connectionTo(reachable.back())}, {}, true);
    const bool initDone = runUntil([&] { return reports.initFinished() && closingReports.initFinished(); },
                                   loginTimeoutMs + 30000);
    QQmlEngine engine;
    std::unique_ptr<QObject> grid;
    std::vector<QQuickItem*> items;
    if (initDone) {
        if (useGrid) {
            grid = loadGrid(engine, manager, int(std::ceil(std::sqrt(double(count)))), gl, window);
            if (!grid)
                return 1;
        } else {
            items = playOnItems(manager, count, gl, mainStream, window);
        }
    }
    runUntil([&] { return playing() == count; }, initDone ? 20000 : 0);
    const int connected = playing();
    const qint64 connectedMs = clock.elapsed();
    runFor(2000); // everything plays for a while
    const qint64 stallConnect = stalls.takeMaxMs();

    // Churn while the view plays: the second window's login starts, and a second later the recorder
    // goes offline, on a thread of its own as a far device would (its joins are no GUI stall).
    const qint64 loginAt = clock.elapsed();
    second.startInit({connectionTo({slow, 0})}, {}, true);
    runFor(1000);
    // Window 2 closes while that login hangs in the layer: its stops and logouts must not wait on
    // the GUI thread.
    qint64 stallChurnSoFar = stalls.takeMaxMs();
    closing.clean();
    runFor(300);
    const qint64 stallClose = stalls.takeMaxMs();
    stallChurnSoFar = std::max(stallChurnSoFar, stallClose);
    std::vector<uint64_t> before;
    for (int position : droppedPositions)
        before.push_back(decodedAt(manager, position));
    const std::vector<uint64_t> othersBefore = decodedCounts();
    const qint64 offlineAt = clock.elapsed();
    reports.watchFrom(offlineAt);
    std::thread offline([dropped] { dropped->setOnline(false); });
    // The second window binds an item and plays once its camera exists, as the grid does.
    QQuickItem* secondItem = nullptr;
    constexpr int kSettleMs = 4000; // the layer's waits on the lost connections run out
    runUntil([&] { return secondReports.initFinished(); }, loginTimeoutMs + 20000);
    if (secondReports.initFinished()) {
        secondItem = gl ? static_cast<QQuickItem*>(new OpenGLVideoStreamView(window.contentItem()))
                        : static_cast<QQuickItem*>(new VideoStreamView(window.contentItem()));
        secondItem->setSize(QSizeF(320, 180));
        secondItem->setZ(1);
        if (gl)
            second.setVideoOutput(0, static_cast<OpenGLVideoStreamView*>(secondItem));
        else
            second.setVideoOutput2(0, static_cast<VideoStreamView*>(secondItem));
        second.playLive(0, false);
    }
    runUntil([&] { return secondReports.failedAt(0) >= 0; }, 5000);
    const std::vector<uint64_t> othersDuringLogin = decodedCounts();
    runUntil([&] { return clock.elapsed() >= offlineAt + 2 * kSettleMs; }, 2 * kSettleMs);
    std::vector<uint64_t> settled;
    for (int position : droppedPositions)
        settled.push_back(decodedAt(manager, position));
    runFor(kSettleMs);
    // A live play that goes silent is reported lost after the camera's silence limit.
    runUntil(
        [&] {
            return std::all_of(droppedPositions.begin(), droppedPositions.end(),
                               [&](int position) { return reports.lost(position); });
        },
        int(std::max<qint64>(0, offlineAt + FFmpegCamera::kLiveSilenceLimitMs + 3000 - clock.elapsed())));
    offline.join();
    const qint64 stallChurn = std::max(stallChurnSoFar, stalls.takeMaxMs());
    stalls.record(false);
    asking.stop();
    const qint64 churnMs = clock.elapsed();
    if (sampler) {
        sampler->stop();
        std::fprintf(stderr, "churn (s since the start): playing %.3f, login %.3f, offline %.3f\n",
                     double(connectedMs) / 1000, double(loginAt) / 1000, double(offlineAt) / 1000);
        sampler->print(churnStartUs);
    }

    // The offline device's cameras: their pictures stopped, and the manager said so.
    int frozen = 0, reported = 0;
    for (size_t i = 0; i < droppedPositions.size(); ++i) {
        const int position = droppedPositions[i];
        frozen += before[i] > 0 && decodedAt(manager, position) == settled[i] ? 1 : 0;
        reported += reports.lost(position) ? 1 : 0;
    }
    // The other cameras went on playing while the login waited.
    int others = 0, othersPlaying = 0;
    for (int i = 0; i < count; ++i) {
        if (std::find(droppedPositions.begin(), droppedPositions.end(), i) != droppedPositions.end())
            continue;
        ++others;
        othersPlaying += othersDuringLogin[size_t(i)] > othersBefore[size_t(i)] ? 1 : 0;
    }
    const int droppedCount = int(droppedPositions.size());
    const bool offlineSeen = droppedCount > 0 && reported == droppedCount;
    const qint64 loginFailedAt = secondReports.failedAt(0);
    const double loginFailedS = loginFailedAt >= 0 ? double(loginFailedAt - loginAt) / 1000 : -1.0;
    // Reported as a failure, and not before the layer's wait ran out (a quicker failure is another fault).
    const bool loginTimeoutSeen =
        loginFailedAt >= 0 && loginFailedAt - loginAt >= loginTimeoutMs && decodedAt(second, 0) == 0;

    for (int i = 0; i < count; ++i)
        manager.stopLive(i);
    second.stopLive(0);
    if (grid)
        QMetaObject::invokeMethod(grid.get(), "clearAllVideoOutputs");
    manager.clean();
    second.clean();
    grid.reset();
    for (FFmpegCameraManager* each : {&manager, &second, &closing})
        each->waitForWorker();
    ZSDK_cleanup(nullptr);
    site.stop();

    std::printf("churn cameras=%d grid=%s item=%s login_timeout_ms=%d churn_s=%.1f churn_connected=%d/%d "
                "connected_s=%.1f churn_login_timeout_seen=%d login_failed_s=%.1f churn_offline_cameras=%d "
                "churn_offline_frozen=%d churn_offline_seen=%d offline_reported=%d offline_errors=%d "
                "others_playing=%d/%d stall_connect_ms=%lld stall_churn_ms=%lld stall_close_ms=%lld "
                "churn_stall_max_ms=%lld\n",
                count, useGrid ? "qml" : "items", gl ? "gl" : "painted", loginTimeoutMs,
                double(churnMs) / 1000, connected, count, double(connectedMs) / 1000,
                loginTimeoutSeen ? 1 : 0, loginFailedS, droppedCount, frozen, offlineSeen ? 1 : 0, reported,
                reports.errorsSince(), othersPlaying, others, static_cast<long long>(stallConnect),
                static_cast<long long>(stallChurn), static_cast<long long>(stallClose),
                static_cast<long long>(std::max(stallConnect, stallChurn)));
    return 0;
}

// Re-runs this program inside a virtual X display when there is no display.
int runUnderXvfb(int argc, char** argv)
{
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                               const_cast<char*>("-s"), const_cast<char*>("-screen 0 1920x1080x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    setenv("ZENTRAVO_BENCH_XVFB", "1", 1);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qgetenv("DISPLAY").isEmpty() && qgetenv("ZENTRAVO_BENCH_XVFB").isEmpty())
        return runUnderXvfb(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QGuiApplication app(argc, argv);
    qSetMessagePattern("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}");

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"streams", "Number of streams.", "N", "1"});
    parser.addOption({"seconds", "Measured seconds.", "S", "10"});
    parser.addOption({"item", "gl or painted.", "KIND", "gl"});
    parser.addOption({"stream", "main or sub (default: main up to 16 streams, sub above).", "KIND"});
    parser.addOption({"site", "Site file (default: a generated site with N channels).", "FILE"});
    parser.addOption({"grid", "Drive the program's QML grid instead of bare items."});
    parser.addOption({"soak", "Measure for S seconds and report the memory at its start and end.", "S"});
    parser.addOption({"churn", "Measure the GUI thread while the cameras connect, a login times out and a "
                               "device goes offline."});
    parser.addOption({"windows",
                      "Play the streams in this many of the program's video windows (with --grid), "
                      "the streams split evenly.",
                      "N", "1"});
    parser.process(app);
    const int streams = std::max(1, parser.value("streams").toInt());
    const bool soak = parser.isSet("soak");
    const int seconds = std::max(1, soak ? parser.value("soak").toInt() : parser.value("seconds").toInt());
    const bool useGrid = parser.isSet("grid");
    // The QML grid chooses the stream itself: sub streams in a grid, the main stream for one camera.
    const bool mainStream =
        useGrid ? streams == 1 : (parser.isSet("stream") ? parser.value("stream") != "sub" : streams <= 16);
    const bool gl = parser.value("item") != "painted";
    const bool churn = parser.isSet("churn");
    const int windows = std::max(1, parser.value("windows").toInt());
    if (windows > 1 && (!useGrid || churn || streams % windows != 0)) {
        std::fprintf(stderr, "--windows N takes --grid, no --churn, and streams that split evenly\n");
        return 1;
    }
    if (churn && (parser.isSet("site") || soak)) {
        std::fprintf(stderr, "--churn makes its own site and takes neither --site nor --soak\n");
        return 1;
    }

    std::fprintf(stderr, "starting the site (first use encodes its media)...\n");
    zsim::SiteOptions options;
    options.controlPortFromSite = false;
    std::unique_ptr<zsim::Site> site;
    try {
        const zsim::SiteConfig config =
            parser.isSet("site")
                ? zsim::SiteConfig::fromFile(parser.value("site").toStdString())
                : zsim::SiteConfig::fromJson(churn ? churnSite(streams) : generatedSite(streams));
        site = std::make_unique<zsim::Site>(isolated(config), options);
        site->start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "site: %s\n", error.what());
        return 1;
    }
    const std::vector<Source> picked = pickSources(*site, streams);
    if (int(picked.size()) < streams) {
        std::fprintf(stderr, "the site has only %zu protocol-1 channels\n", picked.size());
        return 1;
    }
    const zsim::ChannelConfig& firstChannel =
        picked.front().device->config().channels[size_t(picked.front().channel)];
    const zsim::StreamProfile profile = mainStream ? firstChannel.main : firstChannel.sub;
    ZSDK_init(nullptr);

    // A grid of items filling a 1920x1080 window: bare items, or the program's QML grid.
    QQuickWindow window;
    window.resize(1920, 1080);
    window.show();
    std::atomic<uint64_t> renders{0};
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&renders] { ++renders; }, Qt::DirectConnection);
    if (churn)
        return runChurn(*site, picked, useGrid, gl, mainStream, window);

    // The program's own video windows, each with its own manager and grid, filled as an operator fills
    // them: the streams split evenly, window w playing streams [w * per, (w + 1) * per).
    const int perWindow = streams / windows;
    const int columns = int(std::ceil(std::sqrt(double(perWindow))));
    std::vector<std::unique_ptr<QQuickWindow>> extraWindows;
    std::vector<QQuickWindow*> shownWindows{&window};
    for (int w = 1; w < windows; ++w) {
        extraWindows.push_back(std::make_unique<QQuickWindow>());
        extraWindows.back()->resize(1920, 1080);
        extraWindows.back()->show();
        QObject::connect(
            extraWindows.back().get(), &QQuickWindow::frameSwapped, extraWindows.back().get(),
            [&renders] { ++renders; }, Qt::DirectConnection);
        shownWindows.push_back(extraWindows.back().get());
    }
    std::vector<FFmpegCameraManager*> managers;
    for (int w = 0; w < windows; ++w)
        managers.push_back(FFmpegCameraManagerWindowsList::instance().getManager(w));
    auto framesSent = [&] {
        uint64_t sent = 0;
        for (zsim::Device* device : site->devices())
            sent += device->videoFramesSent();
        return sent;
    };
    runFor(500); // the empty windows are on screen before the baseline is taken
    const double rssBefore = rssMegabytes();
    std::vector<QQuickItem*> items;
    QQmlEngine engine;
    std::vector<std::unique_ptr<QObject>> grids;
    for (int w = 0; w < windows; ++w) {
        QList<ConnectionInfo> sources;
        for (int i = w * perWindow; i < (w + 1) * perWindow; ++i)
            sources.append(connectionTo(picked[size_t(i)]));
        managers[size_t(w)]->createCameras(sources, {}, true);
        if (useGrid) {
            grids.push_back(loadGrid(engine, *managers[size_t(w)], columns, gl, *shownWindows[size_t(w)]));
            if (!grids.back())
                return 1;
        } else {
            items = playOnItems(*managers[size_t(w)], perWindow, gl, mainStream, *shownWindows[size_t(w)]);
        }
    }
    PictureShownProbe::setObserver(&onPictureShown);

    auto totals = [&] {
        uint64_t decoded = 0, dropped = 0;
        for (FFmpegCameraManager* manager : managers) {
            for (int i = 0; i < perWindow; ++i) {
                const FFmpegCamera* camera = manager->camera(i);
                if (!camera)
                    continue;
                decoded += camera->decoder().video().decodedPictures();
                dropped +=
                    camera->decoder().video().droppedPackets() + camera->decoder().video().failedPackets();
            }
        }
        return std::make_pair(decoded, dropped);
    };

    // Warm-up: every stream reaches its first key frame, then the decoders work off what queued up
    // while they all started at once (many 1080p streams: about a second of pictures). The capacity
    // phase starts once a second decodes no more than it received, so that it measures the steady state;
    // decoding that cannot keep up ends the warm-up too, and shows in the capacity figures.
    const int64_t warmupStartUs = nowMicroseconds();
    runFor(2000);
    for (int waited = 0; waited < kMaxWarmupMs; waited += 1000) {
        const uint64_t sentBefore = framesSent();
        const uint64_t decodedBefore = totals().first;
        runFor(1000);
        const uint64_t sentInSecond = framesSent() - sentBefore;
        const uint64_t decodedInSecond = totals().first - decodedBefore;
        if (double(decodedInSecond) <= double(sentInSecond) * 1.03)
            break;
    }
    const double warmupSeconds = double(nowMicroseconds() - warmupStartUs) / 1e6;

    // The capacity phase: the program alone on the machine, no reference process running.
    StallMeter stalls;
    stalls.start();
    runFor(200);
    const auto [decoded0, dropped0] = totals();
    const uint64_t sent0 = framesSent();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double decodeCpu0 = threadCpuSeconds("zvideo-decode");
    const double rasterCpu0 = threadCpuSeconds(kRasterThreads, true);
    const double rssWarm = rssMegabytes();
    const uint64_t renders0 = renders;
    std::unique_ptr<StallSampler> sampler;
    if (const int threshold = qEnvironmentVariableIntValue("ZENTRAVO_BENCH_STALL_STACKS"); threshold > 0) {
        sampler = std::make_unique<StallSampler>(threshold);
        sampler->start();
    }
    const int64_t capacityStartUs = nowMicroseconds();
    g_recording = true;
    stalls.record(true);
    for (int elapsed = 0; elapsed < seconds; elapsed += 10) {
        runFor(std::min(10, seconds - elapsed) * 1000);
        if (soak)
            std::fprintf(stderr, "t=%ds rss_mb=%.1f\n", std::min(elapsed + 10, seconds), rssMegabytes());
    }
    stalls.record(false);
    g_recording = false;
    if (sampler) {
        sampler->stop();
        std::fprintf(stderr, "capacity phase (s since its start):\n");
        sampler->print(capacityStartUs);
    }
    const uint64_t rendered = renders - renders0;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const double decodeCpu = threadCpuSeconds("zvideo-decode") - decodeCpu0;
    const double rasterCpu = threadCpuSeconds(kRasterThreads, true) - rasterCpu0;
    const auto [decoded1, dropped1] = totals();
    const uint64_t sent = framesSent() - sent0;
    const double rssEnd = rssMegabytes();
    const double rssPerStream = (rssEnd - rssBefore) / streams;
    const uint64_t decoded = decoded1 - decoded0;
    const uint64_t dropped = dropped1 - dropped0;

    for (FFmpegCameraManager* manager : managers)
        for (int i = 0; i < perWindow; ++i)
            manager->stopLive(i);
    for (auto& grid : grids)
        QMetaObject::invokeMethod(grid.get(), "clearAllVideoOutputs");
    for (FFmpegCameraManager* manager : managers)
        manager->clean();
    grids.clear();
    for (FFmpegCameraManager* manager : managers)
        manager->waitForWorker();
    ZSDK_cleanup(nullptr);

    std::vector<int64_t> delays(g_delays.begin(),
                                g_delays.begin() + std::min(g_delayCount.load(), kMaxSamples));
    // The decode path: the decoding threads (decode, conversion, hand-over to the item).
    const double cpuPerFrame = decoded ? decodeCpu / double(decoded) : 0;
    const double processCpuPerFrame = decoded ? cpu / double(decoded) : 0;
    std::printf(
        "phase=capacity item=%s stream=%s size=%dx%d windows=%d fps_sent=%.1f fps_decoded=%.1f shown=%zu "
        "process_cores=%.2f process_cpu_ms_per_frame=%.3f rss_mb_warm=%.1f rss_mb_end=%.1f warmup_s=%.1f\n",
        gl ? "gl" : "painted", mainStream ? "main" : "sub", profile.width, profile.height, windows,
        double(sent) / seconds, double(decoded) / seconds, delays.size(), cpu / seconds,
        processCpuPerFrame * 1000, rssWarm, rssEnd, warmupSeconds);
    std::fflush(stdout);

    // The reference phase, right after and on the same stream, the camera path stopped: `ffmpeg -threads
    // 1` on the stream's loop, and one `ffmpeg -re` per stream decoding it at its own pace.
    ReferenceDecode reference;
    {
        zsim::MediaLibrary media;
        const std::string label = picked.front().device->id() + " CH" +
                                  std::to_string(picked.front().channel + 1) +
                                  (mainStream ? " MAIN" : " SUB");
        reference.prepare(*media.video(profile, label), profile.codec == "hevc");
    }
    const int referenceSeconds = std::min(seconds, 10);
    reference.start();
    const double referenceCpu = reference.finish();
    const int pacedCount = pacedSampleSize(streams, referenceCpu, profile.fps);
    PacedReference paced;
    paced.start(reference.path(), pacedCount, referenceSeconds);
    const double pacedCpuMs = paced.finish();
    site->stop();
    std::printf("phase=reference seconds=%d paced_processes=%d paced_sample_of=%d ref_cpu_ms_per_frame=%.3f "
                "ref_paced_cpu_ms_per_frame=%.3f\n",
                referenceSeconds, pacedCount, streams, referenceCpu, pacedCpuMs);

    std::printf(
        "streams=%d sent=%llu decoded=%llu dropped=%llu p50_ms=%.1f p99_ms=%.1f cpu_ms_per_frame=%.3f "
        "ref_cpu_ms_per_frame=%.3f ref_paced_cpu_ms_per_frame=%.3f rss_mb_per_stream=%.1f "
        "gui_stall_max_ms=%lld renders_per_s=%.1f raster_cores=%.2f process_cores_without_raster=%.2f "
        "decode_ratio_to_ref=%.2f decode_ratio_to_paced=%.2f",
        streams, static_cast<unsigned long long>(sent), static_cast<unsigned long long>(decoded),
        static_cast<unsigned long long>(dropped), percentile(delays, 0.50), percentile(delays, 0.99),
        cpuPerFrame * 1000, referenceCpu, pacedCpuMs, rssPerStream, static_cast<long long>(stalls.maxMs()),
        double(rendered) / seconds, rasterCpu / seconds, (cpu - rasterCpu) / seconds,
        referenceCpu > 0 ? cpuPerFrame * 1000 / referenceCpu : 0.0,
        pacedCpuMs > 0 ? cpuPerFrame * 1000 / pacedCpuMs : 0.0);
    if (soak)
        std::printf(" soak_s=%d rss_mb_start=%.1f rss_mb_end=%.1f", seconds, rssWarm, rssEnd);
    std::printf(" windows=%d grid=%s\n", windows, useGrid ? "qml" : "items");
    return 0;
}
