// The simulator's HTTP request reader: request line, headers and body, fed in the pieces a
// connection delivers, and the query and form fields read from the request.
#include "FuzzSupport.h"
#include "zsim/net/HttpServer.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using zsim::net::HttpRequestReader;
    const std::string bytes = fuzz::text(data, size);
    // Once whole, once in pieces whose sizes come from the first byte: the result must not
    // depend on how the connection cut the stream.
    HttpRequestReader whole;
    whole.feed(bytes.data(), bytes.size());
    HttpRequestReader pieces;
    const std::size_t step = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 17;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        pieces.feed(bytes.data() + at, std::min(step, bytes.size() - at));
    fuzz::require(whole.state() == pieces.state(), "the same state whatever the pieces");
    if (whole.state() != HttpRequestReader::State::Complete)
        return 0;
    const zsim::net::HttpRequest& request = whole.request();
    fuzz::require(request.method == pieces.request().method && request.target == pieces.request().target &&
                      request.headers == pieces.request().headers && request.body == pieces.request().body,
                  "the same request whatever the pieces");
    (void)request.queryValue("id");
    (void)request.formField("json");
    (void)zsim::net::percentDecode(request.target, true);
    return 0;
}
