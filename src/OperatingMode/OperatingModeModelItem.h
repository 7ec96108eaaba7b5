#pragma once

#include <QMap>
#include <QMetaType>

// One operating mode of a hybrid recorder as a table row: the channels it grants per resolution
// code on the IP side and on the AHD side.
struct OperatingModeModelItem
{
    bool checked = false; // the chosen mode
    int maxPlayChannels = 0;
    QMap<int, int> ipCells;  // resolution code -> IP channel count
    QMap<int, int> ahdCells; // resolution code -> AHD channel count
};

Q_DECLARE_METATYPE(OperatingModeModelItem)
