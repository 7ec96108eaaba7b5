#pragma once
// The stand-ins speak the wire protocol to the simulated devices; its words are theirs too.

#include "zwire/Socket.h"
#include "zwire/Wire.h"

namespace zstandin {

namespace wire = zwire;
using zwire::IoResult;
using zwire::isLoopbackAddress;
using zwire::Message;
using zwire::Millis;
using zwire::readMessage;
using zwire::Socket;

} // namespace zstandin
