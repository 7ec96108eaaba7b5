// The device tree of a large installation (10 000 devices in 1 000 folders) through the models
// the main window shows: build and sort through the proxies, filter by a text, and one change
// with its coalesced save of config.dat.
#include "Config.h"
#include "ConfigSaver.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/TreeProxies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace DeviceTree;

// The fixed seed gives the same names on every run of the program, so results can be compared.
// Names may repeat, since the numbers are drawn independently.
QJsonArray tree(int folders, int devices)
{
    // Names in no order, so that the proxies have sorting to do.
    QRandomGenerator random(7);
    QJsonArray array;
    for (int f = 0; f < folders; ++f) {
        QJsonArray children;
        for (int d = f * devices / folders; d < (f + 1) * devices / folders; ++d) {
            const int number = static_cast<int>(random.bounded(100000));
            // Every third device (d = 0, 3, 6 and so on) is a camera and the others are recorders,
            // which leaves the text filter a minority of names to find. The lower-case initial
            // also mixes the case of the names to sort.
            children.append(QJsonObject{
                {"Device", QJsonObject{{"name", QString(d % 3 ? "Recorder %1" : "camera %1").arg(number)},
                                       {"udid", 1},
                                       {"deviceType", "DVR"},
                                       {"connectionType", "IP"},
                                       {"address", QString("10.0.%1.%2").arg(d / 250).arg(d % 250)},
                                       {"zentravoID", ""},
                                       {"mediaPort", 34567},
                                       {"login", "admin"},
                                       {"password", "password"},
                                       {"channelCount", 16}}}});
        }
        array.append(
            QJsonObject{{"Folder", QJsonObject{{"name", QString("Site %1").arg(random.bounded(100000))},
                                               {"children", children}}}});
    }
    return array;
}

// Visits every row a view would show, which makes the proxy sort and filter each level.
int walk(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex())
{
    // The total grows as the children are added, so the loop bound is kept apart in count. A
    // folder with ten devices adds 11 rows: itself and its children.
    int rows = model.rowCount(parent);
    const int count = rows;
    for (int row = 0; row < count; ++row)
        rows += walk(model, model.index(row, 0, parent));
    return rows;
}

// Sorts a copy and needs at least one value; the five runs give index 2, the middle one.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int folders = 1000;
    constexpr int devices = 10000;
    constexpr int runs = 5;
    const QJsonArray array = tree(folders, devices);
    QTemporaryDir dir;
    const QString path = dir.filePath("config.dat");

    Config config;
    Manager manager(&config);
    // The manager becomes the config's tree store before the first import, and its save requests
    // reach the file through the saver, which calls saveToFile on this config.
    config.setTreeStore(&manager);
    ConfigSaver saver([&] { return config.saveToFile(path); });
    QObject::connect(&manager, &Manager::saveRequested, &saver, &ConfigSaver::requestSave);

    std::vector<double> build, filter, change, changeOnly;
    int shown = 0, matched = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        manager.importConfigRoot(array);
        // The walks belong to the timed part, as they make the proxies do their work. The sum
        // covers three proxies, so a device shown by more than one is counted each time.
        shown = walk(*manager.filterProxyModel()) + walk(*manager.folderProxyModel()) +
                walk(*manager.viewProxyModel());
        build.push_back(msSince(timer));

        timer.restart();
        manager.filterProxyModel()->setFilter(QStringLiteral("camera 12"));
        matched = walk(*manager.filterProxyModel());
        filter.push_back(msSince(timer));
        // Clearing the filter and walking again happens after the time is taken, so the work of
        // restoring the full tree is charged neither to the filter nor to the change that follows.
        manager.filterProxyModel()->setFilter(QString());
        walk(*manager.filterProxyModel());

        Model& model = *manager.model();
        // A different folder each run (rows 0, 17, 34, 51 and 68) and its sixth device, which
        // exists because each folder holds ten. The index comes from the model itself, not from a
        // proxy, as setDevice is called on that model.
        const QModelIndex device = model.index(5, 0, model.index(run * 17, 0));
        Device renamed = model.itemAsDevice(device);
        renamed.setName(QStringLiteral("Renamed %1").arg(run));
        // Taken just before the change, so that saves made earlier in the run do not count towards
        // the check below.
        const int savesBefore = saver.saveCount();
        timer.restart();
        model.setDevice(renamed, device);
        // The timer is not restarted after this, so the later figure covers the change, the event
        // processing and the save together.
        changeOnly.push_back(msSince(timer));
        // The requested save is expected to run in this one pass over the pending events. If
        // saving moves to a later timer or another thread, the check below fails and the measured
        // time no longer includes it.
        QCoreApplication::processEvents();
        change.push_back(msSince(timer));
        // Exactly one save proves the coalescing: none means the change was not written within the
        // measured time, and two or more mean its requests were not merged. Either way the figures
        // would be misleading, so the bench stops.
        if (saver.saveCount() != savesBefore + 1) {
            std::fprintf(stderr, "expected one save, got %d\n", saver.saveCount() - savesBefore);
            return 1;
        }
    }
    std::printf("build and sort %d devices in %d folders through 3 proxies (%d rows): %.1f ms (goal < 200)\n",
                devices, folders, shown, median(build));
    std::printf("filter by a search text (%d rows shown): %.1f ms (goal < 50)\n", matched, median(filter));
    std::printf(
        "one change and its coalesced save of config.dat: %.1f ms (goal < 100; the change alone %.2f ms)\n",
        median(change), median(changeOnly));
    return 0;
}
