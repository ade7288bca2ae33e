#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site-sim/Gzip.h"
#include "site-sim/HttpRequestParser.h"

namespace sitesim {
namespace {

using Event = HttpRequestParser::Event;

// Feeds the reads one after another and writes down what the parser made of them: each
// request as "METHOD target [body] keep|close", "100" for an interim reply, "error N".
std::vector<std::string> parse(const std::vector<std::string>& reads, size_t maxBody = 1 << 20) {
  HttpRequestParser parser(7, maxBody);
  std::vector<std::string> seen;
  for (const std::string& read : reads) {
    parser.append(read);
    while (true) {
      const Event event = parser.next();
      if (event == Event::NeedMore)
        break;
      if (event == Event::ExpectsContinue) {
        seen.push_back("100");
        continue;
      }
      if (event == Event::Error) {
        seen.push_back("error " + std::to_string(parser.errorStatus()));
        return seen;
      }
      const Request& r = parser.request();
      seen.push_back(r.method + " " + r.target + " [" + r.body + "] " +
                     (parser.keepAlive() ? "keep" : "close"));
      parser.startNext();
    }
  }
  return seen;
}

// Every byte in a read of its own.
std::vector<std::string> bytewise(const std::string& text) {
  std::vector<std::string> reads;
  for (char c : text)
    reads.emplace_back(1, c);
  return reads;
}

struct Case {
  const char* what;
  std::vector<std::string> reads;
  std::vector<std::string> expected;
};

TEST(HttpRequestParserTest, ReadsRequestsHoweverTheyArriveAndRefusesMalformedOnes) {
  const std::string post = "POST /a?b=1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
  const std::string manyFields = [] {
    std::string head = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i)
      head += "X-" + std::to_string(i) + ": v\r\n";
    return head + "\r\n";
  }();
  const Case cases[] = {
      {"one read", {"GET /x HTTP/1.1\r\nHost: h\r\n\r\n"}, {"GET /x [] keep"}},
      {"split across reads",
       {"GE", "T /x HTTP/1.", "1\r\nHost: h\r", "\n\r\n"},
       {"GET /x [] keep"}},
      {"a byte at a time, with a body", bytewise(post), {"POST /a?b=1 [hello] keep"}},
      {"pipelined in one read",
       {"GET /1 HTTP/1.1\r\n\r\n" + post + "GET /3 HTTP/1.1\r\nConnection: close\r\n\r\n"},
       {"GET /1 [] keep", "POST /a?b=1 [hello] keep", "GET /3 [] close"}},
      {"HTTP/1.0 closes unless asked",
       {"GET / HTTP/1.0\r\n\r\nGET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n"},
       {"GET / [] close", "GET / [] keep"}},
      {"chunked with extensions and trailers",
       {"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
        "lo\r\n6;x=1\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n"},
       {"POST /c [hello world] keep"}},
      {"100-continue before the body",
       {"PUT /u HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", "ok"},
       {"100", "PUT /u [ok] keep"}},
      {"request line without version", {"GET /\r\n\r\n"}, {"error 400"}},
      {"request line with an extra space", {"GET  / HTTP/1.1\r\n\r\n"}, {"error 400"}},
      {"target not a path", {"GET x HTTP/1.1\r\n\r\n"}, {"error 400"}},
      {"control byte in the target", {"GET /a\x01 HTTP/1.1\r\n\r\n"}, {"error 400"}},
      {"another HTTP version", {"GET / HTTP/2.0\r\n\r\n"}, {"error 505"}},
      {"not HTTP at all", {"\x16\x03\x01\x02"}, {"error 400"}},
      {"folded header field", {"GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n"}, {"error 400"}},
      {"header field without colon", {"GET / HTTP/1.1\r\nNoColon\r\n\r\n"}, {"error 400"}},
      {"head too large", {"GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a')}, {"error 431"}},
      {"too many header fields", {manyFields}, {"error 431"}},
      {"bad content length", {"POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\n"}, {"error 400"}},
      {"two different lengths",
       {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
       {"error 400"}},
      {"unknown transfer coding",
       {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"},
       {"error 501"}},
      {"bad chunk size",
       {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
       {"error 400"}},
      {"chunk without its line break",
       {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n"},
       {"error 400"}},
      {"a good request before a bad one",
       {"GET /ok HTTP/1.1\r\n\r\nBAD\r\n\r\n"},
       {"GET /ok [] keep", "error 400"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse(c.reads), c.expected) << c.what;
}

TEST(HttpRequestParserTest, RefusesBodiesOverTheLimit) {
  EXPECT_EQ(parse({"POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n"}, 10),
            std::vector<std::string>{"error 413"});
  EXPECT_EQ(
      parse({"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n8\r\n"}, 10),
      std::vector<std::string>{"error 413"});
  EXPECT_EQ(parse({"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789"}, 10),
            std::vector<std::string>{"POST / [0123456789] keep"});
}

TEST(HttpRequestParserTest, DecodesGzipBodiesAndKeepsMislabelledOnesAsTheyCame) {
  const std::string packed = Gzip::compress("compressed text");
  HttpRequestParser parser(3);
  parser.append("POST /z HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: " +
                std::to_string(packed.size()) + "\r\n\r\n" + packed);
  ASSERT_EQ(parser.next(), Event::Request);
  EXPECT_EQ(parser.request().body, "compressed text");
  EXPECT_EQ(parser.request().rawBody, packed);
  EXPECT_TRUE(parser.request().gzipDecoded);
  EXPECT_EQ(parser.request().connectionId, 3u);

  EXPECT_EQ(parse({"POST / HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n\r\nplain"}),
            std::vector<std::string>{"POST / [plain] keep"});
}

}  // namespace
}  // namespace sitesim
