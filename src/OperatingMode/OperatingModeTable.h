#pragma once

#include "OperatingModeModelItem.h"

#include <QList>

struct ZSDK_OperatingModeSettings;

// The operating modes of a recorder laid out as a table, shared by the wizard and the settings
// page: one row per mode, one column per resolution code that any mode grants on the IP side,
// then one per code on the AHD side. Each row fills at most one IP and one AHD cell: the lowest
// code (0 to 18) with a non-zero count in that mode.
struct OperatingModeTable
{
    QList<OperatingModeModelItem> rows;
    QList<int> ipResolutions;  // ascending, no repeats
    QList<int> ahdResolutions; // ascending, no repeats

    static OperatingModeTable fromSettings(const ZSDK_OperatingModeSettings& settings);
};
