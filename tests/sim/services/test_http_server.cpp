/*
 * Exercises an HTTP server through real loopback sockets, and its incremental request parser by
 * feeding it bytes directly. Each server test starts its own server on port 0 and reads the chosen
 * port back, so no fixed port is needed. Handlers run on the server's connection thread, which is
 * why flags shared with a running exchange are atomic. The parser table gives every input to two
 * readers, one taking it whole and one byte by byte, and compares both with the expected state.
 */
#include "Poll.h"
#include "RawHttp.h"
#include "zsim/services/HttpServer.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

using zsim::services::HttpReply;
using zsim::services::HttpRequest;
using zsim::services::HttpServer;

namespace {

TEST(HttpServer, ListensOnLoopbackOnly)
{
    HttpServer server([](const HttpRequest&) { return HttpReply{}; });
    EXPECT_FALSE(server.start("0.0.0.0", 0));
    EXPECT_FALSE(server.start("192.168.1.10", 0));
    EXPECT_FALSE(server.start("localhost", 0));
    EXPECT_TRUE(server.start("127.0.0.1", 0));
    // Port 0 lets the system choose a free port, so port() must report the real one and not the 0
    // passed in.
    EXPECT_NE(server.port(), 0);
}

TEST(HttpServer, ParsesTargetHeadersAndBody)
{
    HttpRequest seen;
    HttpServer server([&](const HttpRequest& request) {
        // Written on the connection thread without a lock. The test reads it only after the reply
        // has arrived, and the reply exists only once this handler has returned.
        seen = request;
        HttpReply reply;
        reply.status = 500;
        reply.body = "body";
        return reply;
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    // The body is exactly 13 bytes, as declared. COOKIE is looked up later as "Cookie", so header
    // names must match in any case. In the form body, %7b and %7d become braces and + becomes a
    // space, and the trailing & must not disturb the field before it.
    const RawReply reply = rawExchange(server.port(), "POST /a/b?code=x%20y&z=1 HTTP/1.1\r\nCOOKIE: k=v\r\n"
                                                      "Content-Length: 13\r\n\r\njson=%7b+%7d&");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "body");
    EXPECT_EQ(seen.path, "/a/b");
    EXPECT_EQ(seen.queryValue("code"), "x y");
    EXPECT_EQ(seen.queryValue("z"), "1");
    EXPECT_EQ(seen.header("Cookie"), "k=v");
    EXPECT_EQ(seen.formField("json"), "{ }");
}

TEST(HttpServer, CloseWithoutReplyAndStallEndTheConnection)
{
    // Read on the server's connection thread, changed here between requests.
    std::atomic<HttpReply::Delivery> delivery{HttpReply::Delivery::CloseWithoutReply};
    HttpServer server([&](const HttpRequest&) {
        HttpReply reply;
        reply.delivery = delivery.load();
        reply.stallMs = 300;
        return reply;
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    EXPECT_FALSE(rawGet(server.port(), "/").ok);
    delivery = HttpReply::Delivery::Stall;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(rawGet(server.port(), "/").ok);
    // The floor lies 50 ms below the 300 ms stall, which leaves room for timer differences while
    // still telling a stall from an immediate close.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(250));
}

TEST(HttpServer, StopEndsAStalledConnectionPromptly)
{
    std::atomic<bool> asked{false};
    HttpServer server([&asked](const HttpRequest&) {
        asked = true;
        HttpReply reply;
        reply.delivery = HttpReply::Delivery::Stall;
        // Twelve times the 5 s limit below, so a stop that sat out the stall would clearly fail.
        reply.stallMs = 60000;
        return reply;
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    // Needs its own thread, because the exchange blocks for as long as the reply stalls.
    std::thread client([&] { rawGet(server.port(), "/", 20000); });
    // The request has been read: its reply stalls from now on.
    EXPECT_TRUE(testsupport::waitFor([&] { return asked.load(); }));
    const auto begin = std::chrono::steady_clock::now();
    server.stop();
    // The join is inside the measured time: the client, too, must see its connection end, not just
    // stop() return.
    client.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

TEST(HttpServer, OversizedHeaderIsDropped)
{
    HttpServer server([](const HttpRequest&) { return HttpReply{}; });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    // The header never ends with a blank line, so the server has to give up on size alone instead
    // of waiting for the rest.
    EXPECT_FALSE(rawExchange(server.port(), "GET / HTTP/1.1\r\nX: " + std::string(100000, 'a')).ok);
    // No body follows: the declared length by itself must end the exchange.
    EXPECT_FALSE(rawExchange(server.port(), "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n").ok);
    // The same server must still answer after dropping both requests.
    EXPECT_TRUE(rawGet(server.port(), "/").ok);
}

struct ReaderCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string bytes;
    zsim::net::HttpRequestReader::State state;
    // Compared only when the state is Complete; the other rows leave it empty.
    std::string body;
};

class HttpRequestReaderTable : public ::testing::TestWithParam<ReaderCase>
{};

// Whole, and one byte at a time: the verdict must not depend on how the stream was cut.
TEST_P(HttpRequestReaderTable, SameVerdictWhateverThePieces)
{
    const ReaderCase& c = GetParam();
    zsim::net::HttpRequestReader whole;
    whole.feed(c.bytes.data(), c.bytes.size());
    zsim::net::HttpRequestReader bytewise;
    // Feeding goes on after a verdict is reached, so the verdict must hold. In the "body" row the
    // request is complete at "c", and the later "d", "e" and "f" must not change the body "abc".
    for (const char byte : c.bytes)
        bytewise.feed(&byte, 1);
    EXPECT_EQ(whole.state(), c.state);
    EXPECT_EQ(bytewise.state(), c.state);
    if (c.state == zsim::net::HttpRequestReader::State::Complete) {
        EXPECT_EQ(whole.request().body, c.body);
        EXPECT_EQ(bytewise.request().body, c.body);
        EXPECT_EQ(bytewise.request().headers, whole.request().headers);
    }
}

using State = zsim::net::HttpRequestReader::State;

INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestReaderTable,
    ::testing::Values(
        ReaderCase{"get", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", State::Complete, ""},
        ReaderCase{"body", "POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcdef", State::Complete, "abc"},
        ReaderCase{"body_pending", "POST /p HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", State::NeedMore, ""},
        ReaderCase{"head_pending", "GET / HTTP/1.1\r\nHost: x\r\n", State::NeedMore, ""},
        ReaderCase{"no_request_line", "GET\r\n\r\n", State::Malformed, ""},
        // std::stoul would read "-1" as the largest length there is.
        ReaderCase{"negative_length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::Malformed, ""},
        ReaderCase{"length_with_letters", "POST / HTTP/1.1\r\nContent-Length: 2x\r\n\r\nab", State::Malformed,
                   ""},
        ReaderCase{"length_too_large", "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
                   State::Malformed, ""},
        ReaderCase{"head_too_large", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
                   State::Malformed, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
