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
  ServerEvent Poll();
  ClientId EventClient();
  // Whether the latest look found events that polls have not reported yet (the polling thread's).
  [[nodiscard]] bool HasFoundEvents() const { return !NothingFound(); }

  void CloseClient(ClientId client);
  int Receive(ClientId client, std::span<unsigned char> buffer, bool peek);
  void WaitReadable(ClientId client, int timeoutMs);
  int Send(ClientId client, std::span<const unsigned char> bytes);
  std::uint32_t PeerAddress(ClientId client);

 private:
  using Socket = sockets::Socket;
  using Clock = std::chrono::steady_clock;
  struct Connection;
  using Turns = std::vector<std::pair<ClientId, std::shared_ptr<Connection>>>;

  // The poll's steps, in the order it takes them.
  void ForgetFindings();
  void Look(Socket listener, bool always = false);
  std::optional<ServerEvent> AcceptOne(Socket listener);
  void CloseIdleConnections();
  std::optional<ClientId> NextWaiting();
  ServerEvent Report(ClientId client, ServerEvent event);
  // What a look is made of.
  [[nodiscard]] bool MayHaveNews(Clock::time_point now);
  Turns TakeTurns();
  void MarkReadiness(const Turns& turns, std::span<const sockets::Readiness> found, Clock::time_point now);

  [[nodiscard]] bool NothingFound() const { return !acceptWaiting_ && waiting_.empty() && gone_ == 0; }
  Socket Listener();
  std::size_t Count();
  std::shared_ptr<Connection> Find(ClientId client);
  void Shut(std::vector<std::shared_ptr<Connection>> connections);

  std::mutex lock_;
  Socket listener_ = Socket::Invalid;
  std::map<ClientId, std::shared_ptr<Connection>> connections_;
  ClientId lastId_ = 0;
  ClientId eventClient_ = 0;
  ClientId lastReported_ = 0;
  std::atomic<bool> closed_{false};  // Close() ran since the last poll
  // The polling thread's: what the latest look found and the polls since have not reported yet,
  // and when the poll last looked or swept.
  bool acceptWaiting_ = false;
  std::deque<ClientId> waiting_;
  ClientId gone_ = 0;
  bool newcomer_ = false;  // accepted since the last look, its bytes perhaps without a signal
  std::vector<std::shared_ptr<Connection>> forgotten_;  // gone clients' connections, not yet closed
  Clock::time_point lastLook_{};
  Clock::time_point lastSweep_{};
};

}  // namespace tv
