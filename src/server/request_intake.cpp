#include "server/request_intake.h"

#include <algorithm>
#include <array>

#include "shared/text.h"

namespace tv {

namespace {

// What is left of the time until `deadline`, in whole milliseconds.
std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// One peek looks at this much: a usual head whole, in a buffer on the handler's stack.
constexpr std::size_t kPeekBytes = 2048;

// A wait for data ends after this long at most and the reader looks again, so that a wake-up the
// wait missed costs no more than this.
constexpr std::chrono::milliseconds kLongestWait{1000};

}  // namespace

HeadScan ScanRequestHead(std::string_view gathered, std::string_view bytes, std::size_t maxBytes) {
  constexpr std::string_view kBlankLine = "\r\n\r\n";
  // The head's last four bytes, NULs left out: enough to see the blank line end it.
  std::string last(gathered.substr(gathered.size() - std::min(gathered.size(), kBlankLine.size())));
  std::size_t size = gathered.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte != '\0') {
      ++size;
      last.push_back(byte);
      if (last.size() > kBlankLine.size()) last.erase(0, 1);
    }
    if (byte == '\n' && last == kBlankLine) return {HeadState::Complete, i + 1};
    if (size >= maxBytes) return {HeadState::TooLong, i + 1};
  }
  return {HeadState::NeedMore, bytes.size()};
}

HeadEnd ReadRequestHead(Network& network, ClientId client, std::string& head, const HeadLimits& limits,
                        std::size_t* bytesTaken) {
  head.clear();
  std::size_t taken = 0;
  if (!bytesTaken) bytesTaken = &taken;
  *bytesTaken = 0;
  const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
  std::array<unsigned char, kPeekBytes> chunk;
  while (true) {
    // Look at what waits, take exactly up to the end of the head, leave the rest.
    const std::size_t room = std::min(chunk.size(), limits.maxBytes - std::min(limits.maxBytes, head.size()) + 1);
    const int seen = network.Peek(client, std::span(chunk.data(), room));
    if (seen < 0) return HeadEnd::Failed;
    if (seen == 0) {
      const auto left = Left(deadline);
      if (left.count() <= 0) return HeadEnd::TimedOut;
      network.WaitReadable(client, static_cast<int>(std::min(left, kLongestWait).count()));
      continue;
    }
    const std::string_view peeked(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(seen));
    const HeadScan scan = ScanRequestHead(head, peeked, limits.maxBytes);
    for (const char byte : peeked.substr(0, scan.length)) {
      if (byte != '\0') head.push_back(byte);
    }
    // The peeked bytes are ours: receive exactly as many as were used. They are in the head
    // already, so they must leave the connection, or the next look would take them again; a
    // receive may still find nothing just after the peek (Wine's sockets, under load).
    std::size_t consumed = 0;
    while (consumed < scan.length) {
      const int got = network.Receive(client, std::span(chunk.data(), scan.length - consumed));
      if (got < 0) return HeadEnd::Failed;
      if (got > 0) {
        consumed += static_cast<std::size_t>(got);
        *bytesTaken += static_cast<std::size_t>(got);
        continue;
      }
      const auto left = Left(deadline);
      if (left.count() <= 0) return HeadEnd::TimedOut;
      network.WaitReadable(client, static_cast<int>(std::min(left, kLongestWait).count()));
    }
    if (scan.state == HeadState::Complete) return HeadEnd::Complete;
    if (scan.state == HeadState::TooLong) return HeadEnd::TooLong;
    if (std::chrono::steady_clock::now() >= deadline) return HeadEnd::TimedOut;
  }
}

std::string UserAgentOf(std::string_view head) {
  const std::size_t found = FindIgnoringCase(head, "user-agent:");
  // Without the header the rest starts at the head's 11th character, as if it stood at 0.
  const std::size_t from = found == std::string::npos ? 10 : found + 11;
  if (from > head.size()) return {};
  const std::string_view rest = head.substr(from);
  const std::size_t lineEnd = rest.find("\r\n");
  if (lineEnd == std::string_view::npos) return {};
  return std::string(TrimSpaces(rest.substr(0, lineEnd)));
}

std::string PathOf(std::string_view target) { return Lowered(target.substr(0, target.find('?'))); }

std::string QueryOf(std::string_view target) {
  const std::size_t first = target.find('?');
  if (first == std::string_view::npos) return {};
  const std::string_view after = target.substr(first + 1);
  return Lowered(after.substr(0, after.find('?')));
}

void ParseRequest(RequestContext& request) {
  const std::string& head = request.head;
  request.userAgent = UserAgentOf(head);
  request.requestLine = head.substr(0, head.find('\r'));
  const std::string& line = request.requestLine;
  request.method = line.substr(0, line.find(' '));
  request.target.clear();
  const std::size_t http = FindIgnoringCase(line, " http");
  // The target skips the method and exactly one character after it, and ends before " HTTP".
  const std::size_t from = request.method.size() + 1;
  if (http != std::string::npos && http > from) request.target = line.substr(from, http - from);
  request.path = PathOf(request.target);
}

}  // namespace tv
