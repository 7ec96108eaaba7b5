// The setup wizard's search of a large new installation: 100 factory-fresh devices of a simulated
// site built in-process, found by the LAN search and logged in to in the background. Prints the time
// until the controller's `pending` falls (the search has ended and every row has its status) and the
// longest stall of the GUI thread meanwhile (goal: none over 50 ms; printed, not asserted).
#include "ProxySmartWizardDeviceModel.h"
#include "SiteFixture.h"
#include "SmartWizardController.h"
#include "SmartWizardDeviceModel.h"
#include "StallMeter.h"
#include "zsim/discovery/DiscoveryService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <zsdk/zsdk.h>

namespace {

using nlohmann::json;

json site(int devices)
{
    json list = json::array();
    for (int i = 0; i < devices; ++i) {
        const bool recorder = i % 10 == 0;
        json device = zsim::testing::smallDevice("dev" + std::to_string(i), 1,
                                                 recorder ? "recorder" : "camera", 1, 2 + i);
        char mac[32];
        std::snprintf(mac, sizeof mac, "00:12:41:7c:%02x:%02x", i / 256, i % 256);
        device["mac"] = mac;
        device["credentials"] = {{"user", "admin"}, {"password", ""}};
        list.push_back(device);
    }
    return {{"devices", list}, {"discovery", {{"port", 0}}}};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int devices = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

    zsim::testing::RunningSite running(site(devices), {zsim::discovery::makeDiscoveryService});
    auto* discovery = dynamic_cast<zsim::discovery::DiscoveryService*>(running.site().service("discovery"));
    setenv("ZENTRAVO_DISCOVERY", discovery->address().c_str(), 1);
    ZSDK_init(nullptr);

    {
        auto model = std::make_shared<SmartWizardDeviceModel>();
        auto proxy = std::make_shared<ProxySmartWizardDeviceModel>();
        proxy->setSourceModel(model.get());
        proxy->sortByRole(SmartWizardDeviceModel::IpRole, Qt::AscendingOrder);
        SmartWizardController::Options options;
        options.factoryUser = QStringLiteral("admin");
        options.factoryPassword = QStringLiteral("unused-in-this-site");
        SmartWizardController controller(model, proxy, options);

        StallMeter stalls;
        stalls.start();
        QElapsedTimer clock;
        clock.start();
        stalls.record(true);
        controller.search(QStringLiteral("admin"), QString());
        qint64 searchEndMs = -1;
        while (clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (searchEndMs < 0 && !controller.searching())
                searchEndMs = clock.elapsed();
            if (!controller.searching() && !controller.pending())
                break;
        }
        const qint64 pendingFallMs = clock.elapsed();
        const bool settled = !controller.searching() && !controller.pending();
        stalls.record(false);
        int ready = 0;
        for (int i = 0; i < model->rowCount(); ++i)
            ready += model->item(i).status == SmartWizardDeviceModel::NO_ERRORS ? 1 : 0;
        std::printf(
            "bench-wizard devices=%d rows=%d ready=%d settled=%d search_end_ms=%lld pending_fall_ms=%lld "
            "stall_max_ms=%lld\n",
            devices, model->rowCount(), ready, settled ? 1 : 0, static_cast<long long>(searchEndMs),
            static_cast<long long>(pendingFallMs), static_cast<long long>(stalls.maxMs()));
    }
    ZSDK_cleanup(nullptr);
    return 0;
}
