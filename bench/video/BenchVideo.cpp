// Feeds N live streams from a simulated site through the real camera path (device layer, vendor
// library, camera command thread, decoder, video item in a window) and prints what it cost, beside the
// cost of `ffmpeg -threads 1` decoding the same stream in the same run.
//
//   bench-video --streams N --seconds S --item gl|painted [--stream main|sub] [--site FILE]
//               [--grid] [--soak S]
//
// --grid drives the program's own QML grid (VideoSplitter) instead of a grid of bare items; --soak S
// measures for S seconds and adds the resident memory at its start and end. The last line also holds
// the cost of N `ffmpeg -re -threads 1` processes decoding the stream at its own pace, the longest stall
// of the GUI thread (a 5 ms heartbeat timer), the scene-graph frames rendered per second, and the cores
// the software rasteriser took (a graphics card's work on a desktop) beside the process's other cores.
//
// Without --site the site is generated: protocol-1 recorders of up to 16 channels, 1920x1080 H.264
// main streams and 640x360 sub streams at 25 pictures per second. Either way the site runs inside
// this process, its devices moved to random 127.x.y.z addresses.

#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "OpenGLRenders/OpenGLVideoStreamView.h"
#include "PictureGeometry.h"
#include "VideoQmlTypes.h"
#include "VideoStreamView.h"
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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#include <vector>

namespace {

// Packet-to-picture delays (microseconds) recorded by the items as they put pictures on screen.
constexpr size_t kMaxSamples = 4'000'000;
std::vector<int64_t> g_delays(kMaxSamples);
std::atomic<size_t> g_delayCount{0};
std::atomic<bool> g_recording{false};

// The software OpenGL rasteriser's worker threads: under Xvfb they do what a graphics card does on a
// desktop, so the last line gives their share apart.
const QByteArray kRasterThreads = "llvmpipe-";

// How long the reference decoders run before the measured time begins.
constexpr int kReferenceLeadSeconds = 2;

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

// `ffmpeg -threads 1 -i FILE -f null -` on the stream's loop. It runs while the camera path is measured,
// so that both decode under the same load (the software renderer keeps every core busy).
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

// N `ffmpeg -re -threads 1` processes decoding the same stream at its own pace for the measured time:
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

// The longest gap between the turns of a 5 ms timer on the GUI thread, minus its period.
class StallMeter : public QObject
{
public:
    void start()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            if (m_recording)
                m_max = std::max(m_max, gap - 5);
        });
        m_clock.start();
        m_timer.start(5);
    }
    void record(bool on)
    {
        m_clock.restart();
        m_recording = on;
    }
    qint64 maxMs() const { return m_max; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_recording = false;
    qint64 m_max = 0;
};

// The generated site: `streams` channels on recorders of up to 16 channels each.
nlohmann::json generatedSite(int streams)
{
    using nlohmann::json;
    constexpr int kChannelsPerRecorder = 16;
    json devices = json::array();
    for (int first = 0, number = 1; first < streams; first += kChannelsPerRecorder, ++number) {
        json channels = json::array();
        for (int i = first; i < std::min(streams, first + kChannelsPerRecorder); ++i)
            channels.push_back(
                {{"name", "Camera " + std::to_string(i + 1)},
                 {"main", {{"codec", "h264"}, {"width", 1920}, {"height", 1080}, {"fps", 25}, {"gop", 25}}},
                 {"sub", {{"codec", "h264"}, {"width", 640}, {"height", 360}, {"fps", 25}, {"gop", 25}}}});
        devices.push_back({{"id", "rec" + std::to_string(number)},
                           {"protocol", 1},
                           {"kind", "recorder"},
                           {"address", "127.0.0." + std::to_string(1 + number)},
                           {"credentials", {{"user", "admin"}, {"password", "bench"}}},
                           {"maxSessions", 4},
                           {"channels", channels}});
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
    parser.process(app);
    const int streams = std::max(1, parser.value("streams").toInt());
    const bool soak = parser.isSet("soak");
    const int seconds = std::max(1, soak ? parser.value("soak").toInt() : parser.value("seconds").toInt());
    const bool useGrid = parser.isSet("grid");
    // The QML grid chooses the stream itself: sub streams in a grid, the main stream for one camera.
    const bool mainStream =
        useGrid ? streams == 1 : (parser.isSet("stream") ? parser.value("stream") != "sub" : streams <= 16);
    const bool gl = parser.value("item") != "painted";

    std::fprintf(stderr, "starting the site (first use encodes its media)...\n");
    zsim::SiteOptions options;
    options.controlPortFromSite = false;
    std::unique_ptr<zsim::Site> site;
    try {
        const zsim::SiteConfig config = parser.isSet("site")
                                            ? zsim::SiteConfig::fromFile(parser.value("site").toStdString())
                                            : zsim::SiteConfig::fromJson(generatedSite(streams));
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
    const int columns = int(std::ceil(std::sqrt(double(streams))));
    const int rows = (streams + columns - 1) / columns;
    const qreal cellW = 1920.0 / columns;
    const qreal cellH = 1080.0 / rows;
    FFmpegCameraManager& manager = *FFmpegCameraManagerWindowsList::instance().getMainManager();
    QList<ConnectionInfo> sources;
    for (const Source& entry : picked) {
        ConnectionInfo source;
        source.address = QString::fromStdString(entry.device->address());
        source.mediaPort = entry.device->port();
        source.connectionType = 1;
        source.udid = 1;
        source.channel = entry.channel;
        source.login = QString::fromStdString(entry.device->config().credentials.user);
        source.password = QString::fromStdString(entry.device->config().credentials.password);
        sources.append(source);
    }
    auto framesSent = [&] {
        uint64_t sent = 0;
        for (zsim::Device* device : site->devices())
            sent += device->videoFramesSent();
        return sent;
    };
    runFor(500); // the empty window is on screen before the baseline is taken
    const double rssBefore = rssMegabytes();
    manager.createCameras(sources, {}, true);
    std::vector<QQuickItem*> items;
    QQmlEngine engine;
    std::unique_ptr<QObject> grid;
    if (useGrid) {
        registerVideoQmlTypes(&engine);
        QQmlComponent component(&engine,
                                QUrl::fromLocalFile(QStringLiteral(ZENTRAVO_QML_DIR "/VideoSplitter.qml")));
        grid.reset(
            component.createWithInitialProperties({{"manager", QVariant::fromValue<QObject*>(&manager)},
                                                   {"channels", columns},
                                                   {"startIndex", 0},
                                                   {"videoType", gl ? 0 : 1},
                                                   {"width", 1920},
                                                   {"height", 1080}}));
        if (!grid) {
            std::fprintf(stderr, "grid: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        auto* gridItem = qobject_cast<QQuickItem*>(grid.get());
        gridItem->setParentItem(window.contentItem());
    } else {
        for (int i = 0; i < streams; ++i) {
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
    }
    PictureShownProbe::setObserver(&onPictureShown);

    // Warm-up: every stream reaches its first key frame and the decoders settle.
    runFor(2000);

    auto totals = [&] {
        uint64_t decoded = 0, dropped = 0;
        for (int i = 0; i < streams; ++i) {
            const FFmpegCamera* camera = manager.camera(i);
            decoded += camera->decoder().video().decodedPictures();
            dropped += camera->decoder().video().droppedPackets() + camera->decoder().video().failedPackets();
        }
        return std::make_pair(decoded, dropped);
    };
    // The same loop the first stream plays (the site's media cache answers).
    ReferenceDecode reference;
    {
        zsim::MediaLibrary media;
        const std::string label = picked.front().device->id() + " CH" +
                                  std::to_string(picked.front().channel + 1) +
                                  (mainStream ? " MAIN" : " SUB");
        reference.prepare(*media.video(profile, label), profile.codec == "hevc");
    }
    StallMeter stalls;
    stalls.start();
    // The references start before the measured time: dozens of processes loading FFmpeg at once would
    // take the cores from the program for a moment, a stall the program did not cause. Their own start
    // stays in their figures.
    PacedReference paced;
    reference.start();
    paced.start(reference.path(), streams, seconds + kReferenceLeadSeconds);
    runFor(kReferenceLeadSeconds * 1000);
    const auto [decoded0, dropped0] = totals();
    const uint64_t sent0 = framesSent();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double decodeCpu0 = threadCpuSeconds("zvideo-decode");
    const double rasterCpu0 = threadCpuSeconds(kRasterThreads, true);
    const double rssWarm = rssMegabytes();
    const uint64_t renders0 = renders;
    g_recording = true;
    stalls.record(true);
    for (int elapsed = 0; elapsed < seconds; elapsed += 10) {
        runFor(std::min(10, seconds - elapsed) * 1000);
        if (soak)
            std::fprintf(stderr, "t=%ds rss_mb=%.1f\n", std::min(elapsed + 10, seconds), rssMegabytes());
    }
    stalls.record(false);
    g_recording = false;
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

    for (int i = 0; i < streams; ++i)
        manager.stopLive(i);
    if (grid)
        QMetaObject::invokeMethod(grid.get(), "clearAllVideoOutputs");
    manager.clean();
    grid.reset();
    ZSDK_cleanup(nullptr);

    std::vector<int64_t> delays(g_delays.begin(),
                                g_delays.begin() + std::min(g_delayCount.load(), kMaxSamples));
    const double referenceCpu = reference.finish();
    const double pacedCpuMs = paced.finish();
    site->stop();
    // The decode path: the decoding threads (decode, conversion, hand-over to the item).
    const double cpuPerFrame = decoded ? decodeCpu / double(decoded) : 0;
    const double processCpuPerFrame = decoded ? cpu / double(decoded) : 0;
    std::printf("item=%s stream=%s size=%dx%d fps_sent=%.1f fps_decoded=%.1f shown=%zu process_cores=%.2f "
                "process_cpu_ms_per_frame=%.3f decode_ratio_to_ref=%.2f decode_ratio_to_paced=%.2f "
                "rss_mb_warm=%.1f rss_mb_end=%.1f\n",
                gl ? "gl" : "painted", mainStream ? "main" : "sub", profile.width, profile.height,
                double(sent) / seconds, double(decoded) / seconds, delays.size(), cpu / seconds,
                processCpuPerFrame * 1000, referenceCpu > 0 ? cpuPerFrame * 1000 / referenceCpu : 0.0,
                pacedCpuMs > 0 ? cpuPerFrame * 1000 / pacedCpuMs : 0.0, rssWarm, rssEnd);
    std::printf(
        "streams=%d sent=%llu decoded=%llu dropped=%llu p50_ms=%.1f p99_ms=%.1f cpu_ms_per_frame=%.3f "
        "ref_cpu_ms_per_frame=%.3f ref_paced_cpu_ms_per_frame=%.3f rss_mb_per_stream=%.1f "
        "gui_stall_max_ms=%lld renders_per_s=%.1f raster_cores=%.2f process_cores_without_raster=%.2f",
        streams, static_cast<unsigned long long>(sent), static_cast<unsigned long long>(decoded),
        static_cast<unsigned long long>(dropped), percentile(delays, 0.50), percentile(delays, 0.99),
        cpuPerFrame * 1000, referenceCpu, pacedCpuMs, rssPerStream, static_cast<long long>(stalls.maxMs()),
        double(rendered) / seconds, rasterCpu / seconds, (cpu - rasterCpu) / seconds);
    if (soak)
        std::printf(" soak_s=%d rss_mb_start=%.1f rss_mb_end=%.1f", seconds, rssWarm, rssEnd);
    std::printf(" grid=%s\n", useGrid ? "qml" : "items");
    return 0;
}
