// Load and save time of config.dat with 10 000 devices in 1 000 folders.
#include "Config.h"
#include "DeviceTree/ConfigTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds the folders in the JSON form that importConfigRoot takes: an array of Folder objects,
// each with its Device objects under children.
QJsonArray tree(int folders, int devices)
{
    QJsonArray array;
    for (int f = 0; f < folders; ++f) {
        QJsonArray children;
        // The integer bounds split the devices with no gap or overlap, because one folder's end is
        // the next one's start: with 10000 devices in 1000 folders, folder 3 takes d from 30 to
        // 39.
        for (int d = f * devices / folders; d < (f + 1) * devices / folders; ++d) {
            // Dividing by 250 keeps both address octets in range and each address distinct: device
            // 9999 gets 10.0.39.249.
            children.append(QJsonObject{
                {"Device", QJsonObject{{"name", QString("Recorder %1").arg(d)},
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
        array.append(QJsonObject{
            {"Folder", QJsonObject{{"name", QString("Site %1").arg(f)}, {"children", children}}}});
    }
    return array;
}

// Takes a copy, so sorting leaves the caller's list in run order. The list must not be empty; the
// seven runs give index 3, the middle value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Must come before the first QSettings object is made, since setPath does not affect existing
    // ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    const QString path = dir.filePath("config.dat");

    Config config;
    config.treeStore().importConfigRoot(tree(1000, 10000));
    std::vector<double> saves, loads;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!config.saveToFile(path))
            return 1;
        saves.push_back(timer.nsecsElapsed() / 1e6);

        // A fresh Config for each load, built before the timer restarts, so that its construction
        // is not timed.
        Config loaded;
        timer.restart();
        if (!loaded.loadFromFile(path))
            return 1;
        loads.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("config.dat: 10000 devices in 1000 folders, %lld bytes\n",
                static_cast<long long>(QFileInfo(path).size()));
    std::printf("save: median %.1f ms (goal < 100 ms)\n", median(saves));
    std::printf("load: median %.1f ms (goal < 100 ms)\n", median(loads));
    return 0;
}
