// The device-control layer's exported interface: 68 ZSDK_ functions, their records and
// result codes.
#pragma once

#include "zsdk/api.h"
#include "zsdk/cloud.h"
#include "zsdk/firmware.h"
#include "zsdk/lifecycle.h"
#include "zsdk/person.h"
#include "zsdk/play.h"
#include "zsdk/result.h"
#include "zsdk/search.h"
#include "zsdk/settings.h"
#include "zsdk/types.h"
