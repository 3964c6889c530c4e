/*
 * Implements the test client over the test_socket calls. Every read method first takes the bytes
 * left in `pending_`, then appends through ReadSome until its length, its deadline or the server's
 * close stops it. ReadSome latches `closedByServer_`, so after the server's end each read returns
 * at once. ReadAnswer keeps bytes past the announced length in `pending_` for the next read.
 */
#include "support/http_client.h"

#include <algorithm>

namespace tv::test_http {

namespace {

using Clock = std::chrono::steady_clock;

// A send that finds no room for this long gives up: the server stopped reading.
constexpr int kSendTimeoutMs = 10000;

}  // namespace

// Each step runs only after the one before it succeeded, so `failure_` names the first step that
// failed.
Client::Client(int port, const char* source) : socket_(test_socket::Open(kSendTimeoutMs)) {
  if (socket_ == test_socket::Handle::None) {
    failure_ = "no socket: " + std::to_string(test_socket::LastError());
  } else if (source && !test_socket::Bind(socket_, source)) {
    failure_ = "bind failed: " + std::to_string(test_socket::LastError());
  } else if (!test_socket::ConnectLoopback(socket_, port)) {
    failure_ = "connect failed: " + std::to_string(test_socket::LastError());
  } else {
    connected_ = true;
  }
}

Client::~Client() {
  if (socket_ != test_socket::Handle::None) test_socket::Close(socket_);
}

bool Client::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const long sent = test_socket::Send(socket_, bytes.data(), bytes.size());
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string Client::ReadAnswer(std::chrono::milliseconds timeout) {
  std::string data = std::move(pending_);
  pending_.clear();
  const auto deadline = Clock::now() + timeout;
  std::size_t wanted = WantedLength(data);
  while (data.size() < wanted && ReadSome(data, deadline)) {
    // While the head is incomplete `wanted` stays npos; the read that completes the head fixes the
    // length.
    if (wanted == std::string::npos) wanted = WantedLength(data);
  }
  if (wanted < data.size()) {
    pending_ = data.substr(wanted);
    data.resize(wanted);
  }
  return data;
}

std::string Client::ReadBytes(std::size_t count, std::chrono::milliseconds timeout) {
  std::string data = std::move(pending_);
  pending_.clear();
  const auto deadline = Clock::now() + timeout;
  while (data.size() < count && ReadSome(data, deadline)) {
  }
  return data;
}

std::string Client::Arrived() {
  std::string data = std::move(pending_);
  pending_.clear();
  while (ReadSome(data, Clock::now())) {
  }
  return data;
}

bool Client::ServerClosed(std::chrono::milliseconds timeout) {
  std::string ignored;
  const auto deadline = Clock::now() + timeout;
  while (!closedByServer_ && ReadSome(ignored, deadline)) {
    ignored.clear();
  }
  return closedByServer_;
}

bool Client::HangUp() { return test_socket::ShutdownSending(socket_); }

void Client::Reset() {
  test_socket::Abort(socket_);
  // Clearing the handle keeps the destructor from closing it again and makes later reads end at
  // once.
  socket_ = test_socket::Handle::None;
  connected_ = false;
}

std::size_t Client::WantedLength(const std::string& data) {
  const std::size_t headEnd = data.find("\r\n\r\n");
  if (headEnd == std::string::npos) return std::string::npos;
  const std::size_t at = data.find("Content-Length: ");
  // Example: for a 17-byte status line, the line "Content-Length: 5" and the body "hello", the
  // blank line starts at 34, so the length is 34 + 4 + 5 = 43, the whole answer; the digits are
  // parsed up to the first non-digit.
  return headEnd + 4 + (at < headEnd ? std::stoul(data.substr(at + 16, 20)) : 0);
}

// Waits until the deadline (not at all once it has passed) for bytes and appends them; false
// when none came in time or the server has closed its end.
bool Client::ReadSome(std::string& data, Clock::time_point deadline) {
  if (closedByServer_ || socket_ == test_socket::Handle::None) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A deadline that has already passed gives a negative remainder, clamped to 0 so the wait polls
  // without blocking.
  if (!test_socket::WaitReadable(socket_, static_cast<int>(std::max<long long>(left.count(), 0)))) return false;
  char buffer[65536];
  const long got = test_socket::Receive(socket_, buffer, sizeof buffer);
  // An orderly end (0) and a failure (-1) both count as the server's close.
  if (got <= 0) {
    closedByServer_ = true;
    return false;
  }
  data.append(buffer, static_cast<std::size_t>(got));
  return true;
}

std::string Ask(int port, std::string_view request, const char* source, std::chrono::milliseconds timeout) {
  Client client(port, source);
  if (!client.Connected()) return {};
  client.Send(request);
  return client.ReadAnswer(timeout);
}

std::string Body(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

bool IsWholeAnswer(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  const std::size_t at = answer.find("Content-Length: ");
  // Without the field `at` is npos, so the check stops before the parse.
  return answer.starts_with("HTTP/1.1 200 OK\r\n") && end != std::string::npos && at < end &&
         answer.size() == end + 4 + std::stoul(answer.substr(at + 16));
}

}  // namespace tv::test_http
