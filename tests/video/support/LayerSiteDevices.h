#pragma once

#include "DeviceTree/Items.h"
#include "SiteFixture.h"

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

// An export of yesterday's first hours of channel 0 on a login, followed to its end through the
// layer's progress reports (which name the export by its result record only). One at a time.
struct ExportWatch
{
    static inline std::atomic<int> finishedPercent{-1};
    static inline ZSDK_Result result;

    static void progress(ZSDK_ArchiveExportStage stage, uint8_t percent, ZSDK_Result*)
    {
        if (stage == ZSDK_EXPORT_FINISHED)
            finishedPercent = percent;
    }

    static bool start(ZSDK_LoginId login, const QString& folder, int hours)
    {
        finishedPercent = -1;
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
        return ZSDK_archiveVideoStartExport(login, &info, &started);
    }
};
