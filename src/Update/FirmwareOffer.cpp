#include "FirmwareOffer.h"

FirmwareOffer firmwareOffer(bool answered, int status, const QString& downloadAddress)
{
    if (answered && !downloadAddress.isEmpty())
        return FirmwareOffer::Package;
    // A status still at its preset means no answer reached the layer at all, whether the query
    // said false or true without an address; only an answer of the service can say "not found".
    if (status == kFirmwareQueryPreset)
        return FirmwareOffer::ServiceUnreachable;
    return FirmwareOffer::NotFound;
}
