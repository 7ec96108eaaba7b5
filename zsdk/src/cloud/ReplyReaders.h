// Reading each cloud service's reply into its record. None of them throws: a member that is
// missing or of the wrong kind ends the reading with false and a log line naming it.
#pragma once

#include "cloud/ApiCloud.h"
#include "core/InternalApi.h"
#include "zsdk/cloud.h"
#include "zsdk/types.h"

#include <string>

namespace zsdk::cloud {

// The account login's "user_role" and "root_group_id".
ZSDK_INTERNAL bool readLoginReply(const std::string& reply, ZSDK_CloudUserInfo& user);
// A folder's content; what was read before an error stays in list.
ZSDK_INTERNAL bool readFolderReply(const std::string& reply, ZSDK_CloudUserDeviceList& list);
// What the cloud knows of a device; the reply's error code is not consulted.
ZSDK_INTERNAL bool readProbeReply(const std::string& reply, ZSDK_GeneralDeviceInfo& info);
// The relay's address (port 1..65535); both members cleared on failure.
ZSDK_INTERNAL bool readRelayReply(const std::string& reply, CloudRelayAddress& address);
// The firmware information query's answer, whose first element is the newest firmware. Not JSON:
// false with info untouched; a "status" member or an unusable entry: false with info.status 2.
ZSDK_INTERNAL bool readFirmwareInfoReply(const std::string& reply, ZSDK_FirmwareVersionInfo& info);

} // namespace zsdk::cloud
