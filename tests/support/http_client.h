#pragma once
// The test HTTP client of every test that talks to the program over loopback, the native unit
// tests and the Windows tests under Wine alike: a blocking connection to 127.0.0.1, from another
// loopback source address when asked, that sends a request and reads an answer as far as its
// Content-Length. Every wait is bounded, so a server that stops reading or answering can't hold a
// test. It can also shut down only its sending side, or reset the connection.
#include <chrono>
#include <string>
#include <string_view>

#include "support/test_socket.h"

namespace tv::test_http {

class Client {
 public:
  explicit Client(int port, const char* source = nullptr);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  [[nodiscard]] bool Connected() const { return connected_; }
  // Why the connection was not made ("bind failed: 10049", "connect failed: 111"); empty when it was.
  [[nodiscard]] const std::string& Failure() const { return failure_; }
  [[nodiscard]] test_socket::Handle Socket() const { return socket_; }

  // All of `bytes`; false once the server stopped taking them.
  bool Send(std::string_view bytes);
  // One answer: its head and as many body bytes as it announces, or what came before the
  // time-out (empty when nothing did). Bytes of a following answer are kept for the next call.
  std::string ReadAnswer(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // At least `count` bytes of whatever comes, or what came before the time-out.
  std::string ReadBytes(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Whatever has arrived by now, without waiting.
  std::string Arrived();
  // True once the server has closed its end; what still comes before that is dropped.
  bool ServerClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Shuts down only the sending side, as some clients do right after their request: the server
  // sees the end of the request's stream, and the answer can still be read.
  bool HangUp();
  // Closes with a reset instead of an orderly end.
  void Reset();

  // The length of the first answer in `data` once its head is there; npos before.
  [[nodiscard]] static std::size_t WantedLength(const std::string& data);

 private:
  bool ReadSome(std::string& data, std::chrono::steady_clock::time_point deadline);

  test_socket::Handle socket_;
  bool connected_ = false;
  bool closedByServer_ = false;
  std::string failure_;
  std::string pending_;
};

// One request on a connection of its own, from `source` when given; its answer, empty when the
// connection could not be made or nothing came in time.
std::string Ask(int port, std::string_view request, const char* source = nullptr,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The body of an answer: what follows its head.
std::string Body(const std::string& answer);
// An answer that arrived whole: 200, and exactly the body its head announces.
bool IsWholeAnswer(const std::string& answer);

}  // namespace tv::test_http
