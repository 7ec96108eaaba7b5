#pragma once

#include "FFmpegCameraManager.h"
#include "LayerSiteDevices.h"
#include "WaitUntil.h"

#include <QList>
#include <QSignalSpy>
#include <string>

// Opens a window of the site device's first `tiles` channels that logs in itself, its tiles noticing a
// silence after `silenceLimitMs`: whether it shows them all within `waitMs`.
inline bool openSiteWindow(FFmpegCameraManager& manager, zsim::testing::RunningSite& site,
                           const std::string& id, int protocol, int tiles, int silenceLimitMs,
                           int waitMs = 20000)
{
    QList<ConnectionInfo> sources;
    for (int channel = 0; channel < tiles; ++channel)
        sources.append(ConnectionInfo::fromDevice(treeDevice(site, id, protocol), channel));
    manager.setLiveSilenceLimit(silenceLimitMs);
    QSignalSpy finished(&manager, &FFmpegCameraManager::initFinished);
    manager.startInit(sources, {}, true);
    return waitUntil([&] { return finished.count() == 1; }, waitMs) && manager.getChannelsCount() == tiles;
}
