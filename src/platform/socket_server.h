#pragma once
// The program's TCP server over the socket primitives: the connection table, the poll, and the
// bounds that keep hostile or broken clients from tying up the program (socket_server.cpp).
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/network.h"
#include "platform/sockets.h"

namespace tv {

// The server's half of the Network port; its functions keep the promises made there. The main
// thread polls; any thread receives, waits and sends.
class SocketServer {
 public:
  SocketServer();
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  bool Create(int port);
  void Close();
  int Port();

  // One event a call, never waiting. Connections waiting to be accepted come first. One look at
  // every socket finds what there is to report; the calls after it report that, one event each,
  // and the next look comes once it is all reported. A look costs a round trip through the
  // system for all sockets together, so under load most polls make no system call at all.
  ServerReport Poll();
  // Whether the latest look found events that polls have not reported yet (the polling thread's).
  [[nodiscard]] bool HasFoundEvents() const { return !NothingFound(); }
  void HandlerDone(ClientId client);
  // The connections the server knows: open ones, and those held by a handler after their client went.
  [[nodiscard]] std::size_t Connections();

  void CloseClient(ClientId client);
  int Peek(ClientId client, std::span<unsigned char> buffer);
  int Consume(ClientId client, std::size_t count);
  void WaitReadable(ClientId client, int timeoutMs);
  int Send(ClientId client, std::span<const unsigned char> bytes);

 private:
  using Socket = sockets::Socket;
  using Clock = std::chrono::steady_clock;
  struct Connection;
  // A connection in a look, and how many of its bytes had been taken before it.
  struct Turn {
    ClientId client;
    std::shared_ptr<Connection> connection;
    std::uint64_t takenBefore;
  };
  // A connection that the latest look found with data waiting.
  struct Finding {
    ClientId client;
    std::uint64_t takenBefore;
  };

  // The poll's steps, in the order it takes them.
  void ForgetFindings();
  void Look(Socket listener, bool always = false);
  std::optional<ServerReport> AcceptOne(Socket listener);
  void CloseIdleConnections();
  std::optional<ServerReport> NextWaiting();
  // What a look is made of.
  [[nodiscard]] bool MayHaveNews(Clock::time_point now);
  std::vector<Turn> TakeTurns();
  void MarkReadiness(const std::vector<Turn>& turns, std::span<const sockets::Readiness> found);

  [[nodiscard]] bool NothingFound() const {
    return !acceptWaiting_ && waiting_.empty() && gone_.event == ServerEvent::Nothing;
  }
  Socket Listener();
  // The open connections: those that looks go over.
  std::size_t Open();
  std::shared_ptr<Connection> Find(ClientId client);
  void Shut(std::vector<std::shared_ptr<Connection>> connections);

  std::mutex lock_;
  Socket listener_ = Socket::Invalid;
  int port_ = 0;  // the listener's, 0 without one
  // The open connections, which looks go over and polls report; and the connections whose client
  // has gone while handlers still hold them, kept open for those handlers only: a client that
  // shut down only its sending side still reads its answer.
  std::map<ClientId, std::shared_ptr<Connection>> connections_;
  std::map<ClientId, std::shared_ptr<Connection>> held_;
  ClientId lastId_ = 0;
  ClientId lastReported_ = 0;
  std::atomic<bool> closed_{false};  // Close() ran since the last poll
  // The polling thread's: what the latest look found and the polls since have not reported yet,
  // and when the poll last looked or swept.
  bool acceptWaiting_ = false;
  std::deque<Finding> waiting_;
  ServerReport gone_;
  bool newcomer_ = false;  // accepted since the last look, its bytes perhaps without a signal
  std::vector<std::shared_ptr<Connection>> forgotten_;  // gone clients' connections, not yet closed
  Clock::time_point lastLook_{};
  Clock::time_point lastSweep_{};
};

}  // namespace tv
