#pragma once

#include <QMetaType>
#include <QObject>

// One recorded interval of a day, as QML sees it in a playback map.
class ArchiveItem
{
    Q_GADGET
    Q_PROPERTY(int beginMinute MEMBER beginMinute)
    Q_PROPERTY(int endMinute MEMBER endMinute)
    Q_PROPERTY(int recordType MEMBER recordType)

public:
    int beginMinute = 0;
    int endMinute = 0;
    int recordType = 0;
};

Q_DECLARE_METATYPE(ArchiveItem)
