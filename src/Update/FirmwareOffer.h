#pragma once

#include <QString>

// What the firmware information service's answer offers a device, read from what the layer's
// query gives back: its bool, the status the caller preset (kQueryPreset) and the layer may have
// overwritten, and the download address.
enum class FirmwareOffer
{
    Package,            // a download address: fetch and upload it
    NotFound,           // the service answered, but knows no package for the device
    ServiceUnreachable, // no answer came (the status is still at its preset)
};

// The status the caller presets before the query; the layer writes kQueryErrorAnswer over it when
// the service answered with an error.
constexpr int kFirmwareQueryPreset = 8;
constexpr int kFirmwareQueryErrorAnswer = 2;

FirmwareOffer firmwareOffer(bool answered, int status, const QString& downloadAddress);
