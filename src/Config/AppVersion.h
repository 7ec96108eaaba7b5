#pragma once

#include <QString>

// The build's own version, as the update server publishes versions.
inline QString appVersion()
{
    return QStringLiteral("21.03.21");
}
