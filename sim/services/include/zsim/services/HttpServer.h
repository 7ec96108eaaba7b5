#pragma once
// The services answer through the simulator's one HTTP server.

#include "zsim/net/HttpServer.h"
#include "zsim/services/Socket.h"

namespace zsim::services {

using net::HeaderList;
using net::HttpReply;
using net::HttpRequest;
using net::HttpServer;
using net::percentDecode;

} // namespace zsim::services
