#include <gtest/gtest.h>

#include "server/request_intake.h"

namespace tv {
namespace {

RequestContext Parsed(std::string head) {
  RequestContext request;
  request.head = std::move(head);
  ParseRequest(request);
  return request;
}

TEST(ScanRequestHeadTest, FindsTheEndOfAHeadInTheBytesAClientSent) {
  struct Case {
    const char* name;
    std::string gathered, bytes;
    std::size_t maxBytes;
    HeadState state;
    std::size_t length;
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {"a whole head and more", "", "GET / HTTP/1.1\r\nHost: x\r\n\r\nGET", 100, HeadState::Complete, 27},
      {"no blank line yet", "", "GET / HTTP/1.1\r\n", 100, HeadState::NeedMore, 16},
      {"nothing yet", "", "", 100, HeadState::NeedMore, 0},
      {"NULs inside the blank line", "", "GET /\0 HTTP/1.1\r\n\0\r\0\n"s, 100, HeadState::Complete, 21},
      {"bare line feeds", "", "GET / HTTP/1.1\nHost: x\n\n", 100, HeadState::NeedMore, 24},
      {"at the bound", "", std::string(20, 'x'), 8, HeadState::TooLong, 8},
      {"NULs do not count towards the bound", "", "\0\0abc"s, 3, HeadState::TooLong, 5},
      {"the blank line at the bound", "", "GET\r\n\r\n", 7, HeadState::Complete, 7},
      {"the end of a gathered head", "GET / HTTP/1.1\r\n\r", "\nGET", 100, HeadState::Complete, 1},
      {"the bound of a gathered head", std::string(6, 'x'), "abc", 8, HeadState::TooLong, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadScan scan = ScanRequestHead(c.gathered, c.bytes, c.maxBytes);
    EXPECT_EQ(scan.state, c.state);
    EXPECT_EQ(scan.length, c.length);
  }
}

TEST(ScanRequestHeadTest, AHeadInPiecesEndsWhereItEndsWhole) {
  const std::string sent = "GET /x HTTP/1.1\r\nUser-Agent: y\r\n\r\nnext";
  const HeadScan whole = ScanRequestHead("", sent, 1000);
  ASSERT_EQ(whole.state, HeadState::Complete);
  for (std::size_t split = 0; split <= whole.length; ++split) {
    SCOPED_TRACE(split);
    const std::string first = sent.substr(0, split);
    ASSERT_EQ(ScanRequestHead("", first, 1000).state,
              split == whole.length ? HeadState::Complete : HeadState::NeedMore);
    if (split == whole.length) continue;
    const HeadScan rest = ScanRequestHead(first, std::string_view(sent).substr(split), 1000);
    EXPECT_EQ(rest.state, HeadState::Complete);
    EXPECT_EQ(split + rest.length, whole.length);
  }
}

TEST(ParseRequestTest, RequestLinesAreTakenApart) {
  struct Case {
    const char* line;
    const char* method;
    const char* target;
    const char* path;
    const char* query;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1", "GET", "/", "/", ""},
      {"GET /host?m=PP HTTP/1.1", "GET", "/host?m=PP", "/host", "m=pp"},
      {"GET /host?m=pp?x=1 HTTP/1.1", "GET", "/host?m=pp?x=1", "/host", "m=pp"},
      {"GET /Host HTTP/1.1", "GET", "/Host", "/host", ""},
      {"GET /x http/1.0", "GET", "/x", "/x", ""},
      {"GET /x", "GET", "", "", ""},
      {"GET  /x HTTP/1.1", "GET", " /x", " /x", ""},
      {"GET /a b HTTP/1.1", "GET", "/a b", "/a b", ""},
      {"POST /host?M=Pp HTTP/1.1", "POST", "/host?M=Pp", "/host", "m=pp"},
      {"GET HTTP/1.1", "GET", "", "", ""},  // nothing between the method and " HTTP"
      {"", "", "", "", ""},
      {"GET /%41?m%3Dpp HTTP/1.1", "GET", "/%41?m%3Dpp", "/%41", "m%3dpp"},  // nothing is decoded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const RequestContext request = Parsed(std::string(c.line) + "\r\nHost: x\r\n\r\n");
    EXPECT_EQ(request.requestLine, c.line);
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(QueryOf(request.target), c.query);
  }
}

TEST(ParseRequestTest, UserAgentCases) {
  struct Case {
    const char* head;
    const char* userAgent;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nUser-Agent: Mozilla/5.0 (Phone)\r\n\r\n", "Mozilla/5.0 (Phone)"},
      {"GET / HTTP/1.1\r\nuSeR-aGeNt:   spaced out   \r\n\r\n", "spaced out"},
      {"GET / HTTP/1.1\r\nUser-Agent:\tTab\r\n\r\n", "\tTab"},  // only spaces are trimmed
      // Without the header the value is taken from the head's 11th character on.
      {"GET /host?m=pp HTTP/1.1\r\nHost: x\r\n\r\n", "m=pp HTTP/1.1"},
      {"GET /x HTTP/1.1\r\nX-User-Agent: first\r\nUser-Agent: real\r\n\r\n", "first"},
      {"GET / HTTP/1.1\r\nUser-Agent: cut off", ""},
      {"GET", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(Parsed(c.head).userAgent, c.userAgent);
  }
}

TEST(ParseRequestTest, AHeadWithoutCarriageReturnIsOneRequestLine) {
  const RequestContext request = Parsed("GET / HTTP/1.1\nHost: x\n\n");
  EXPECT_EQ(request.requestLine, "GET / HTTP/1.1\nHost: x\n\n");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/");
}

}  // namespace
}  // namespace tv
