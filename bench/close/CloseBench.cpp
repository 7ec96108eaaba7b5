// The client's close while logins wait for devices that never answer (each accepts the connection and
// says nothing): an extra video window shows one channel of each device, the close comes while the
// first login waits, and the close is timed from its start to its end. Prints the close time with 4
// and 16 such devices (goal: at most 2 s, whatever the devices do).
//
//     build/bin/bench_close [rounds]      # rounds per count of devices, 3 by default
#include "ClosedPort.h"
#include "ConnectionInfo.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "MainController.h"
#include "SilentDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kProtocol = 1;
constexpr std::chrono::seconds kLoginReachLimit{10};

DeviceTree::Device deviceAt(const zsim::testing::SilentDevice& silent, int number)
{
    DeviceTree::Device device;
    device.setName(QStringLiteral("silent%1").arg(number));
    device.udid = static_cast<DeviceTree::UDID::Enum>(kProtocol);
    device.connectionType = DeviceTree::ConnectionType::IP;
    device.address = QString::fromStdString(silent.host());
    device.mediaPort = silent.port();
    device.login = "admin";
    device.password = "secret";
    return device;
}

// One close with `count` silent devices: its time in ms, or -1 when no login reached a device.
qint64 closeWithSilentDevices(int count)
{
    std::vector<std::unique_ptr<zsim::testing::SilentDevice>> devices;
    QList<ConnectionInfo> sources;
    for (int i = 0; i < count; ++i) {
        devices.push_back(std::make_unique<zsim::testing::SilentDevice>());
        sources << ConnectionInfo::fromDevice(deviceAt(*devices.back(), i), 0);
    }
    MainController* root = MainController::instance();
    root->init();
    FFmpegCameraManagerWindowsList::instance().getManager(2)->startInit(sources, {}, true);
    const auto reachLimit = std::chrono::steady_clock::now() + kLoginReachLimit;
    const auto aLoginWaits = [&] {
        return std::any_of(devices.begin(), devices.end(),
                           [](const auto& d) { return d->requestsHeard() > 0; });
    };
    while (!aLoginWaits() && std::chrono::steady_clock::now() < reachLimit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool reached = aLoginWaits();
    QElapsedTimer close;
    close.start();
    root->shutdown();
    return reached ? close.elapsed() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The client keeps its data in a folder of the run's own, asks no remote service and shows nothing.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", data.filePath("config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const testsupport::ClosedPort closed;
    for (const char* variable : {"ZSDK_CLOUD_LOGIN_URL", "ZSDK_DEVICE_MANAGEMENT_URL",
                                 "ZSDK_FIRMWARE_INFO_URL", "ZENTRAVO_UPDATE_URL"})
        qputenv(variable, closed.url().c_str());
    qputenv("ZENTRAVO_DISCOVERY", closed.endpoint().c_str());
    QApplication app(argc, argv);

    for (const int count : {4, 16}) {
        std::vector<qint64> times;
        for (int round = 0; round < rounds; ++round) {
            const qint64 ms = closeWithSilentDevices(count);
            if (ms < 0) {
                std::printf("devices=%d round=%d: no login reached a device\n", count, round);
                return 1;
            }
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("close_with_unanswering_devices devices=%d rounds=%d median_ms=%lld max_ms=%lld\n", count,
                    rounds, static_cast<long long>(times[times.size() / 2]),
                    static_cast<long long>(times.back()));
        std::fflush(stdout);
    }
    return 0;
}
