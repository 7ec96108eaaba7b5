/*
 * Turns the device's operating mode settings into table rows and columns in two passes. The first
 * goes through the resolution codes upwards and through the modes within each code, noting each
 * mode's first entry with channels per side and collecting the codes for the columns. The second
 * builds the rows from those notes. The noted pointers lead into the settings argument and are not
 * kept after the call.
 */
#include "OperatingModeTable.h"

#include <algorithm>
#include <map>
#include <zsdk/settings.h>

namespace {

constexpr int kLastResolutionCode = 18;

QList<int> sortedUnique(QList<int> codes)
{
    std::sort(codes.begin(), codes.end());
    // std::unique drops equal neighbours only, so the sort must come first: 4, 1, 4 becomes 1, 4,
    // 4 and then 1, 4.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

} // namespace

OperatingModeTable OperatingModeTable::fromSettings(const ZSDK_OperatingModeSettings& settings)
{
    // Mode index -> the first entry that grants channels on that side, lowest code first.
    std::map<int, const ZSDK_ResolutionChannels*> ipEntry;
    std::map<int, const ZSDK_ResolutionChannels*> ahdEntry;
    QList<int> ipCodes;
    QList<int> ahdCodes;
    const int modeCount = static_cast<int>(settings.modes.size());
    for (int code = 0; code <= kLastResolutionCode; ++code) {
        for (int m = 0; m < modeCount; ++m) {
            const auto& entries = settings.modes[m].channelsPerResolution;
            const auto ip =
                std::find_if(entries.begin(), entries.end(), [code](const ZSDK_ResolutionChannels& e) {
                    return e.resolution == code && e.ipChannels != 0;
                });
            if (ip != entries.end()) {
                // emplace leaves an existing key alone, so a mode with channels at codes 1 and 3
                // keeps its entry for 1. Code 3 is still collected and gets a column, where this
                // mode has no cell.
                ipEntry.emplace(m, &*ip);
                ipCodes.append(code);
            }
            const auto ahd =
                std::find_if(entries.begin(), entries.end(), [code](const ZSDK_ResolutionChannels& e) {
                    return e.resolution == code && e.ahdChannels != 0;
                });
            if (ahd != entries.end()) {
                ahdEntry.emplace(m, &*ahd);
                ahdCodes.append(code);
            }
        }
    }

    OperatingModeTable table;
    // A reported count above the list size is cut to it, and a negative one gives no rows.
    const int rowCount = std::clamp(settings.modeCount, 0, modeCount);
    for (int m = 0; m < rowCount; ++m) {
        OperatingModeModelItem row;
        // A current mode outside the rows leaves all of them unchecked.
        row.checked = m == settings.currentMode;
        row.maxPlayChannels = settings.modes[m].maxPlaybackChannels;
        if (const auto ip = ipEntry.find(m); ip != ipEntry.end())
            row.ipCells.insert(ip->second->resolution, ip->second->ipChannels);
        if (const auto ahd = ahdEntry.find(m); ahd != ahdEntry.end())
            row.ahdCells.insert(ahd->second->resolution, ahd->second->ahdChannels);
        table.rows.append(row);
    }
    table.ipResolutions = sortedUnique(ipCodes);
    table.ahdResolutions = sortedUnique(ahdCodes);
    return table;
}
