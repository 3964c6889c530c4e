#pragma once
// Reading and taking apart a request head. Nothing here answers or refuses: a malformed or cut-off
// head still yields values, mostly empty ones.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/network.h"
#include "server/request_context.h"

namespace tv {

struct HeadLimits {
  // A head this long is cut there, so that no client makes a handler hold more; a browser's
  // head is a small part of it.
  std::size_t maxBytes = 16 * 1024;
  // A head not whole by then is taken as it stands, so that a slow or silent client holds its
  // handler no longer.
  std::chrono::milliseconds deadline{20000};
};

enum class HeadEnd {
  Complete,  // the blank line arrived
  Failed,    // the connection failed or closed first
  TooLong,   // the head reached the size bound
  TimedOut,  // the head did not end in time
};

// Where a request head ends in the bytes a client sent: what the intake decides, without a
// connection. A head ends with CR LF CR LF; NUL bytes are no part of it, neither of its end nor
// of its size, and its size is bounded.
enum class HeadState {
  NeedMore,  // no end yet: every byte belongs to the head
  Complete,  // the blank line ends the head at `length`
  TooLong,   // the head reaches its size bound at `length`
};
struct HeadScan {
  HeadState state = HeadState::NeedMore;
  std::size_t length = 0;  // bytes of the input that belong to the head, NULs counted
};

// Scans `bytes`, which follow the part of the head gathered so far (`gathered`, NULs left out):
// only its size and its last bytes count. The whole of what a client sent, with nothing gathered,
// gives the head's end in one call; the same bytes in pieces give the same end.
[[nodiscard]] HeadScan ScanRequestHead(std::string_view gathered, std::string_view bytes, std::size_t maxBytes);

// Reads the head from the connection up to and including CR LF CR LF. NUL bytes are dropped.
// Bytes after the blank line stay unread on the connection. Waits for data without spinning.
// `bytesTaken`, when given, is set to the number of bytes taken from the connection, NULs counted:
// a head of nothing but NULs is empty, yet its bytes were read.
[[nodiscard]] HeadEnd ReadRequestHead(Network& network, ClientId client, std::string& head,
                                      const HeadLimits& limits = {}, std::size_t* bytesTaken = nullptr);

// userAgent, requestLine, method and target from the head; path from the target.
void ParseRequest(RequestContext& request);

[[nodiscard]] std::string PathOf(std::string_view target);
[[nodiscard]] std::string QueryOf(std::string_view target);
[[nodiscard]] std::string UserAgentOf(std::string_view head);

}  // namespace tv
