#include "platform/socket_server.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tv {

namespace {

using namespace std::chrono_literals;
using sockets::Readiness;

// More open connections than this are refused at once, so that connections cannot pile up
// without end; a look at all of them stays one cheap call.
constexpr std::size_t kMaxConnections = 1024;
// A connection without data for this long is closed, so that silent clients cannot pile up.
constexpr auto kIdleLimit = 60s;
// Connections are checked for the idle limit this often; the limit needs no finer grain.
constexpr auto kSweepEvery = 1s;
// A send waits for room in the connection's buffer this long in all, so that a full buffer never
// cuts an answer short but a client that stops reading holds its handler no longer.
constexpr auto kSendLimit = 5s;
// The waits for room are this long at most, so that a send notices a connection that was shut.
constexpr auto kSendWaitSlice = 100ms;
// Without a sign of activity the poll still looks this often while connections are open: data
// that waits after its handler has ended gives no new sign (a second request on a kept
// connection, for example).
constexpr auto kLookAnyway = 50ms;
// Data that a poll reported is not reported again for this long, unless a receive has taken
// bytes since: its handler is on its way, and a second one would find the connection served.
constexpr auto kReportAgain = 50ms;
// A receive takes up to this much from the system into the connection's read-ahead: the usual
// request head whole, in one call.
constexpr std::size_t kReadAhead = 4096;
// The sockets of clients that have gone wait for a quiet poll to be closed, at most this many.
constexpr std::size_t kForgottenKept = 64;

}  // namespace

// Lives while the table or a handler holds it; the socket closes with the last holder, so a
// handler never works on a socket number that was reused meanwhile.
struct SocketServer::Connection {
  using Clock = std::chrono::steady_clock;
  // The peer's address comes with the connection: asking for it again would cost a system call.
  Connection(Socket s, std::uint32_t peerAddress)
      : socket(s), peer(peerAddress), lastActive(Clock::now().time_since_epoch().count()) {}
  ~Connection() { sockets::Close(socket); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Touch() { lastActive = Clock::now().time_since_epoch().count(); }
  [[nodiscard]] bool RecentlyReported(Clock::time_point now) const {
    const auto at = reportedAt.load();
    return at != 0 && now.time_since_epoch() - Clock::duration(at) < kReportAgain;
  }
  [[nodiscard]] bool IdleLongerThanLimit(Clock::time_point now) const {
    return now.time_since_epoch() - Clock::duration(lastActive.load()) > kIdleLimit;
  }
  void Shut() {
    shut = true;
    sockets::Shutdown(socket);
  }
  // A connection whose client has gone needs no shutdown: a handler's wait on it ends by itself.
  void Forget() { shut = true; }
  // Takes up to `room` bytes of what has arrived into the read-ahead, under readLock; what the
  // system's receive said.
  int FillAhead(std::size_t room) {
    unsigned char more[kReadAhead];
    const int got = sockets::Recv(socket, std::span(more, std::min(sizeof more, room)), /*peek=*/false);
    if (got > 0) ahead.append(reinterpret_cast<const char*>(more), static_cast<std::size_t>(got));
    hasAhead = !ahead.empty();
    return got;
  }
  // Takes what has arrived into the read-ahead; whether any bytes came.
  bool ReadAhead() {
    std::lock_guard guard(readLock);
    return FillAhead(kReadAhead) > 0;
  }

  const Socket socket;
  const std::uint32_t peer;
  std::atomic<bool> shut{false};
  std::atomic<Clock::rep> lastActive;
  // When a poll last reported data waiting, 0 once a receive has taken bytes since.
  std::atomic<Clock::rep> reportedAt{0};
  // Bytes taken from the socket by a peek and not yet received, under readLock.
  std::mutex readLock;
  std::string ahead;
  std::atomic<bool> hasAhead{false};
};

SocketServer::SocketServer() = default;
SocketServer::~SocketServer() { Close(); }

bool SocketServer::Create(int port) {
  if (port < 0 || port > 65535) return false;
  Close();
  const Socket listener = sockets::Listen(port);
  if (listener == Socket::Invalid) return false;
  std::lock_guard guard(lock_);
  listener_ = listener;
  return true;
}

void SocketServer::Close() {
  // What the last look found belongs to the polling thread; it forgets it at its next poll.
  closed_ = true;
  std::map<ClientId, std::shared_ptr<Connection>> closing;
  Socket listener = Socket::Invalid;
  {
    std::lock_guard guard(lock_);
    closing.swap(connections_);
    std::swap(listener, listener_);
  }
  for (auto& [id, connection] : closing) connection->Shut();
  if (listener != Socket::Invalid) sockets::Close(listener);
}

int SocketServer::Port() {
  std::lock_guard guard(lock_);
  return listener_ == Socket::Invalid ? 0 : sockets::LocalPort(listener_);
}

// ---- the poll --------------------------------------------------------------------------------

ServerEvent SocketServer::Poll() {
  const Socket listener = Listener();
  if (closed_.exchange(false)) ForgetFindings();
  if (listener == Socket::Invalid) return ServerEvent::Nothing;
  bool looked = false;
  if (NothingFound()) {
    Look(listener);
    looked = true;
  }
  if (acceptWaiting_) {
    if (const std::optional<ServerEvent> accepted = AcceptOne(listener)) return *accepted;
    // Every waiting connection is accepted: the connections, as they are now, come next.
    if (!looked && NothingFound()) Look(listener);
  }
  CloseIdleConnections();
  if (const std::optional<ClientId> client = NextWaiting()) return Report(*client, ServerEvent::DataWaiting);
  if (gone_ == 0) {
    // A poll with nothing to report is off every request's way: the sockets of clients that
    // have gone are closed here rather than on the way to reporting what came.
    forgotten_.clear();
    return ServerEvent::Nothing;
  }
  return Report(std::exchange(gone_, 0), ServerEvent::Closed);
}

void SocketServer::ForgetFindings() {
  forgotten_.clear();
  acceptWaiting_ = false;
  waiting_.clear();
  gone_ = 0;
  newcomer_ = false;
  lastLook_ = {};
}

// Looks at the listener and every connection at once, taking turns from the one after the last
// reported so that one busy connection cannot hide the others: notes whether a connection waits
// to be accepted and which connections have data waiting, and forgets every connection whose
// client has gone (one of them is reported). All of them: new connections come after the last
// reported, so a look that stopped early would never get back to the old ones while new ones
// keep coming, and their sockets would pile up to the cap. Without a sign of activity since the
// last look there is nothing to find, and the look is left out, but for one every kLookAnyway
// while connections are open.
void SocketServer::Look(Socket listener, bool always) {
  const auto now = Clock::now();
  if (!always && !MayHaveNews(now)) return;
  lastLook_ = now;
  newcomer_ = false;
  // Before the look: whatever happens after it signals again.
  sockets::Rearm();
  const Turns turns = TakeTurns();
  std::vector<Socket> all;
  all.reserve(turns.size() + 1);
  all.push_back(listener);
  for (auto& [id, connection] : turns) all.push_back(connection->socket);
  std::vector<Readiness> found;
  if (!sockets::Look(all, found)) return;
  acceptWaiting_ = found[0] == Readiness::Data || found[0] == Readiness::DataOrGone;
  MarkReadiness(turns, std::span(found).subspan(1), now);
}

bool SocketServer::MayHaveNews(Clock::time_point now) {
  if (newcomer_ || sockets::MaybeActive()) return true;
  // Only a connection's bytes can wait without a sign; a connection to be accepted always signals.
  return now - lastLook_ >= kLookAnyway && Count() > 0;
}

// Every connection, starting after the one last reported.
SocketServer::Turns SocketServer::TakeTurns() {
  Turns turns;
  std::lock_guard guard(lock_);
  turns.reserve(connections_.size());
  for (auto it = connections_.upper_bound(lastReported_); it != connections_.end(); ++it) turns.emplace_back(*it);
  for (auto it = connections_.begin(); it != connections_.end() && it->first <= lastReported_; ++it) {
    turns.emplace_back(*it);
  }
  return turns;
}

void SocketServer::MarkReadiness(const Turns& turns, std::span<const Readiness> found, Clock::time_point now) {
  waiting_.clear();
  std::vector<std::shared_ptr<Connection>> gone;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const auto& [client, connection] = turns[i];
    Readiness seen = connection->hasAhead ? Readiness::Data : found[i];
    if (seen == Readiness::DataOrGone) {
      unsigned char byte;
      const int peeked = sockets::Recv(connection->socket, std::span(&byte, 1), /*peek=*/true);
      seen = peeked > 0 ? Readiness::Data : peeked == sockets::kNotYet ? Readiness::Quiet : Readiness::Gone;
    }
    // Bytes that a poll reported a moment ago and nobody has taken yet are the same bytes: their
    // handler is on its way. After kReportAgain they are reported all the same.
    if (seen == Readiness::Data && !connection->RecentlyReported(now)) waiting_.push_back(client);
    if (seen != Readiness::Gone) continue;
    if (gone_ == 0) gone_ = client;
    gone.push_back(connection);
    std::lock_guard guard(lock_);
    connections_.erase(client);
  }
  for (auto& connection : gone) connection->Forget();
  forgotten_.insert(forgotten_.end(), gone.begin(), gone.end());
  if (forgotten_.size() > kForgottenKept) forgotten_.clear();
}

// Accepts one waiting connection: Accepted, or Nothing when the table stays full even after the
// connections whose clients have gone are forgotten. No event when none was waiting after all.
std::optional<ServerEvent> SocketServer::AcceptOne(Socket listener) {
  std::uint32_t peer = 0;
  const Socket accepted = sockets::Accept(listener, peer);
  if (accepted == Socket::Invalid) {
    acceptWaiting_ = false;
    return std::nullopt;
  }
  // At the cap, connections whose clients have gone make room first.
  if (Count() >= kMaxConnections) Look(listener, /*always=*/true);
  auto connection = std::make_shared<Connection>(accepted, peer);
  {
    std::lock_guard guard(lock_);
    if (connections_.size() >= kMaxConnections) return ServerEvent::Nothing;
    eventClient_ = ++lastId_;
    connections_.emplace(eventClient_, connection);
  }
  // A client sends its request right behind its connection, so it has mostly arrived by now:
  // taken at once, it is reported by the next poll without a look, and its handler finds it
  // without a call to the system. Bytes that had come before the acceptance may have signalled
  // before it too, so without any the next look includes the new connection whatever the signal.
  if (connection->ReadAhead()) {
    waiting_.push_back(eventClient_);
  } else {
    newcomer_ = true;
  }
  // Whether more are waiting: a connection that comes while no other is open mostly comes alone,
  // and the call that would ask costs its request a round trip before its data is reported; the
  // activity event tells of any that came meanwhile. Clients that keep the server busy come in
  // numbers, and there asking at once spares the look between acceptances.
  acceptWaiting_ = Count() > 1;
  return ServerEvent::Accepted;
}

void SocketServer::CloseIdleConnections() {
  const auto now = Clock::now();
  if (now - lastSweep_ < kSweepEvery) return;
  lastSweep_ = now;
  std::vector<std::shared_ptr<Connection>> idle;
  {
    std::lock_guard guard(lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->second->IdleLongerThanLimit(now)) {
        idle.push_back(it->second);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  Shut(std::move(idle));
}

// The next connection that the latest look found with data waiting and that is still open.
std::optional<ClientId> SocketServer::NextWaiting() {
  while (!waiting_.empty()) {
    const ClientId client = waiting_.front();
    waiting_.pop_front();
    const std::shared_ptr<Connection> connection = Find(client);
    if (!connection) continue;
    connection->Touch();
    connection->reportedAt = Clock::now().time_since_epoch().count();
    return client;
  }
  return std::nullopt;
}

ServerEvent SocketServer::Report(ClientId client, ServerEvent event) {
  std::lock_guard guard(lock_);
  eventClient_ = lastReported_ = client;
  return event;
}

ClientId SocketServer::EventClient() {
  std::lock_guard guard(lock_);
  return eventClient_;
}

// ---- the connections -------------------------------------------------------------------------

void SocketServer::CloseClient(ClientId client) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard guard(lock_);
    auto found = connections_.find(client);
    if (found == connections_.end()) return;
    connection = found->second;
    connections_.erase(found);
  }
  connection->Shut();
}

// Peeks and receives take from the connection's own read-ahead and ask the system only when it is
// empty, taking all that has arrived: a handler that peeks at its head and then receives exactly
// the head costs at most one call to the system, and none when the acceptance read it ahead.
// Bytes left in the read-ahead are the connection's as if they were still in the socket: a look
// reports them as data waiting.
int SocketServer::Receive(ClientId client, std::span<unsigned char> buffer, bool peek) {
  const std::shared_ptr<Connection> connection = Find(client);
  if (!connection || connection->shut) return -1;
  connection->Touch();
  std::lock_guard guard(connection->readLock);
  std::string& ahead = connection->ahead;
  const int got = ahead.empty() ? connection->FillAhead(buffer.size()) : 0;
  if (ahead.empty()) return got == sockets::kNotYet ? 0 : -1;
  const std::size_t n = std::min(ahead.size(), buffer.size());
  std::copy_n(ahead.data(), n, reinterpret_cast<char*>(buffer.data()));
  if (!peek) {
    ahead.erase(0, n);
    connection->reportedAt = 0;
  }
  connection->hasAhead = !ahead.empty();
  return static_cast<int>(n);
}

void SocketServer::WaitReadable(ClientId client, int timeoutMs) {
  const std::shared_ptr<Connection> connection = Find(client);
  if (!connection || connection->shut || connection->hasAhead) return;
  connection->Touch();
  sockets::WaitReadable(connection->socket, timeoutMs);
}

int SocketServer::Send(ClientId client, std::span<const unsigned char> bytes) {
  const std::shared_ptr<Connection> connection = Find(client);
  if (!connection || connection->shut) return -1;
  connection->Touch();
  const auto deadline = Clock::now() + kSendLimit;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = sockets::Send(connection->socket, bytes.subspan(sent));
    if (n == sockets::kFailed || connection->shut) return sent > 0 ? static_cast<int>(sent) : -1;
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    sockets::WaitWritable(connection->socket, static_cast<int>(std::min(left, kSendWaitSlice).count()));
  }
  return static_cast<int>(sent);
}

std::uint32_t SocketServer::PeerAddress(ClientId client) {
  const std::shared_ptr<Connection> connection = Find(client);
  return connection && !connection->shut ? connection->peer : 0;
}

// ---- helpers ---------------------------------------------------------------------------------

SocketServer::Socket SocketServer::Listener() {
  std::lock_guard guard(lock_);
  return listener_;
}

std::size_t SocketServer::Count() {
  std::lock_guard guard(lock_);
  return connections_.size();
}

std::shared_ptr<SocketServer::Connection> SocketServer::Find(ClientId client) {
  std::lock_guard guard(lock_);
  auto found = connections_.find(client);
  return found == connections_.end() ? nullptr : found->second;
}

void SocketServer::Shut(std::vector<std::shared_ptr<Connection>> connections) {
  for (auto& connection : connections) connection->Shut();
}

}  // namespace tv
