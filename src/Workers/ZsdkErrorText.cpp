/*
 * Maps a device call's result code to a text id through one switch, and translates that id for
 * display.
 */
#include "ZsdkErrorText.h"

const char* zsdkErrorTextId(int resultCode)
{
    switch (resultCode) {
    case 2:
        return "devices.errors.device_is_not_supported";
    case 8:
    case 9:
        return "app.errors.initialization_error";
    case 12:
    case 13:
        return "connection.errors.offline";
    case 14:
    case 15:
    case 16:
    case 18:
    case 19:
    case 47:
    case 48:
        return "connection.errors.connection_error";
    case 17:
    case 44:
        return "connection.errors.bad_credentials";
    case 20:
    case 21:
    case 22:
    case 24:
        return "devices.settings.config.read_config_error";
    case 23:
        return "devices.settings.config.write_config_error";
    case 90:
        return "connection.errors.cancelled";
    // Codes without a case of their own, 0 included, get the general error, so call this only for
    // a failure.
    default:
        return "devices.settings.config.general_error";
    }
}

QString zsdkErrorText(int resultCode)
{
    // qtTrId() returns the id itself when no translation is loaded for it.
    return qtTrId(zsdkErrorTextId(resultCode));
}
