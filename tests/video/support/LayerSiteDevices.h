#pragma once

#include "DeviceTree/Items.h"
#include "SiteFixture.h"
#include "WaitUntil.h"

#include <QDate>
#include <QString>
#include <atomic>
#include <string>
#include <zsdk/zsdk.h>

// A recorder of the simulated site as the tree holds it, with the site's demo account.
inline DeviceTree::Device treeDevice(zsim::testing::RunningSite& site, const std::string& id, int protocol)
{
    DeviceTree::Device d;
    d.setName(QString::fromStdString(id));
    d.udid = DeviceTree::UDID::Enum(protocol);
    d.deviceType = DeviceTree::DeviceType::DVR;
    d.connectionType = DeviceTree::ConnectionType::IP;
    d.address = QString::fromStdString(site.host(id));
    d.mediaPort = site.port(id);
    d.login = QStringLiteral("admin");
    d.password = QStringLiteral("secret");
    return d;
}

// An export of yesterday's first hours of channel 0 on a login, followed through the layer's
// progress reports (which name the export by its result record only). One at a time.
struct ExportWatch
{
    static inline std::atomic<int> finishedPercent{-1};
    static inline std::atomic<int> steps{0}; // reports that moved the export on (stage or percent)
    static inline std::atomic<int> lastStep{-1};
    static inline ZSDK_Result result;
    static inline ZSDK_LoginId login = nullptr;
    static inline int32_t handle = 0;

    static void progress(ZSDK_ArchiveExportStage stage, uint8_t percent, ZSDK_Result*)
    {
        const int step = int(stage) * 1000 + percent;
        if (lastStep.exchange(step) != step)
            ++steps;
        if (stage == ZSDK_EXPORT_FINISHED)
            finishedPercent = percent;
    }

    static bool start(ZSDK_LoginId on, const QString& folder, int hours)
    {
        finishedPercent = -1;
        steps = 0;
        lastStep = -1;
        result = ZSDK_Result();
        const QDate day = QDate::currentDate().addDays(-1);
        ZSDK_ArchiveExportInfo info;
        info.channel = 0;
        info.begin.year = uint16_t(day.year());
        info.begin.month = uint8_t(day.month());
        info.begin.day = uint8_t(day.day());
        info.end = info.begin;
        info.end.hour = uint8_t(hours - 1);
        info.end.minute = 59;
        info.end.second = 59;
        info.result = &result;
        info.progressCallback = &ExportWatch::progress;
        info.targetFolder = folder.toStdString();
        ZSDK_Result started;
        login = on;
        handle = 0;
        const bool ok = ZSDK_archiveVideoStartExport(on, &info, &started);
        handle = info.exportHandle;
        return ok;
    }

    // Whether the export was left whole: it still moves on (two steps it had not made yet), or it
    // ended with all of it. An export whose login was logged out ends with an error or stands still.
    // One that still moves on is stopped then: a long export's end says no more, and on a slow
    // machine it can take minutes.
    static bool movesOnOrEndedWhole(int timeoutMs = 30000)
    {
        const int seen = steps;
        waitUntil([&] { return finishedPercent >= 0 || steps >= seen + 2; }, timeoutMs);
        if (finishedPercent >= 0)
            return finishedPercent == 100 && result.code == ZSDK_OK;
        if (steps < seen + 2)
            return false;
        ZSDK_Result stopped;
        ZSDK_archiveVideoStopExport(login, handle, &stopped);
        return true;
    }

    static std::string describe()
    {
        return "export: " + std::to_string(steps) + " steps, last " + std::to_string(lastStep) + ", end " +
               std::to_string(finishedPercent) + ", code " + std::to_string(result.code);
    }
};
