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
// A receive takes up to this much from the system into the connection's read-ahead: the usual
// request head whole, in one call.
constexpr std::size_t kReadAhead = 4096;
// The sockets of clients that have gone wait for a quiet poll to be closed, at most this many.
constexpr std::size_t kForgottenKept = 64;

}  // namespace

// Lives while the table or a handler's call holds it; the socket closes with the last holder, so
// a handler never works on a socket number that was reused meanwhile.
struct SocketServer::Connection {
  using Clock = std::chrono::steady_clock;
  // The peer's address comes with the connection: asking for it again would cost a system call.
  Connection(Socket s, std::uint32_t peerAddress)
      : socket(s), peer(peerAddress), lastActive(Clock::now().time_since_epoch().count()) {}
  ~Connection() { sockets::Close(socket); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Touch() { lastActive = Clock::now().time_since_epoch().count(); }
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
  // Under the server's lock: the handlers that reports of data handed the connection to and that
  // are not done yet.
  int handlers = 0;
  // Bytes taken from the socket by a peek and not yet consumed, under readLock; and how many bytes
  // were ever consumed, so that a look's finding can tell whether its bytes have been read since.
  std::mutex readLock;
  std::string ahead;
  std::atomic<bool> hasAhead{false};
  std::atomic<std::uint64_t> taken{0};
};

SocketServer::SocketServer() = default;
SocketServer::~SocketServer() { Close(); }

bool SocketServer::Create(int port) {
  if (port < 0 || port > 65535) return false;
  Close();
  const Socket listener = sockets::Listen(port);
  if (listener == Socket::Invalid) return false;
  // Asked once: the port a listener has never changes, and the state's words ask for it often.
  const int bound = sockets::LocalPort(listener);
  std::lock_guard guard(lock_);
  listener_ = listener;
  port_ = bound;
  return true;
}

void SocketServer::Close() {
  // What the last look found belongs to the polling thread; it forgets it at its next poll.
  closed_ = true;
  std::map<ClientId, std::shared_ptr<Connection>> closing, held;
  Socket listener = Socket::Invalid;
  {
    std::lock_guard guard(lock_);
    closing.swap(connections_);
    held.swap(held_);
    std::swap(listener, listener_);
    port_ = 0;
  }
  for (auto& [id, connection] : closing) connection->Shut();
  for (auto& [id, connection] : held) connection->Shut();
  if (listener != Socket::Invalid) sockets::Close(listener);
}

int SocketServer::Port() {
  std::lock_guard guard(lock_);
  return port_;
}

// ---- the poll --------------------------------------------------------------------------------

ServerReport SocketServer::Poll() {
  const Socket listener = Listener();
  if (closed_.exchange(false)) ForgetFindings();
  if (listener == Socket::Invalid) return {};
  bool looked = false;
  if (NothingFound()) {
    Look(listener);
    looked = true;
  }
  if (acceptWaiting_) {
    if (const std::optional<ServerReport> accepted = AcceptOne(listener)) return *accepted;
    // Every waiting connection is accepted: the connections, as they are now, come next.
    if (!looked && NothingFound()) Look(listener);
  }
  CloseIdleConnections();
  if (const std::optional<ServerReport> waiting = NextWaiting()) return *waiting;
  if (gone_.event == ServerEvent::Nothing) {
    // A poll with nothing to report is off every request's way: the sockets of clients that
    // have gone are closed here rather than on the way to reporting what came.
    forgotten_.clear();
    return {};
  }
  lastReported_ = gone_.client;
  return std::exchange(gone_, ServerReport{});
}

void SocketServer::ForgetFindings() {
  forgotten_.clear();
  acceptWaiting_ = false;
  waiting_.clear();
  gone_ = {};
  newcomer_ = false;
  lastLook_ = {};
}

// Looks at the listener and every connection at once, taking turns from the one after the last
// reported so that one busy connection cannot hide the others: notes whether a connection waits
// to be accepted and which connections have data waiting, and notes every connection whose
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
  const std::vector<Turn> turns = TakeTurns();
  std::vector<Socket> all;
  all.reserve(turns.size() + 1);
  all.push_back(listener);
  for (const Turn& turn : turns) all.push_back(turn.connection->socket);
  std::vector<Readiness> found;
  if (!sockets::Look(all, found)) return;
  acceptWaiting_ = found[0] == Readiness::Data || found[0] == Readiness::DataOrGone;
  MarkReadiness(turns, std::span(found).subspan(1));
}

bool SocketServer::MayHaveNews(Clock::time_point now) {
  if (newcomer_ || sockets::MaybeActive()) return true;
  // Only a connection's bytes can wait without a sign; a connection to be accepted always signals.
  return now - lastLook_ >= kLookAnyway && Open() > 0;
}

// Every connection, starting after the one last reported, with the count of its bytes taken so
// far: taken before the system's look, so that bytes read while it looks count as read since.
std::vector<SocketServer::Turn> SocketServer::TakeTurns() {
  std::vector<Turn> turns;
  std::lock_guard guard(lock_);
  turns.reserve(connections_.size());
  const auto add = [&turns](const auto& entry) {
    turns.push_back({entry.first, entry.second, entry.second->taken.load()});
  };
  for (auto it = connections_.upper_bound(lastReported_); it != connections_.end(); ++it) add(*it);
  for (auto it = connections_.begin(); it != connections_.end() && it->first <= lastReported_; ++it) add(*it);
  return turns;
}

void SocketServer::MarkReadiness(const std::vector<Turn>& turns, std::span<const Readiness> found) {
  waiting_.clear();
  std::vector<std::shared_ptr<Connection>> gone;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const Turn& turn = turns[i];
    Connection& connection = *turn.connection;
    Readiness seen = connection.hasAhead ? Readiness::Data : found[i];
    if (seen == Readiness::DataOrGone) {
      unsigned char byte;
      const int peeked = sockets::Recv(connection.socket, std::span(&byte, 1), /*peek=*/true);
      seen = peeked > 0 ? Readiness::Data : peeked == sockets::kNotYet ? Readiness::Quiet : Readiness::Gone;
    }
    if (seen == Readiness::Data) waiting_.push_back({turn.client, turn.takenBefore});
    if (seen != Readiness::Gone) continue;
    std::lock_guard guard(lock_);
    // A handler may have closed it since the turns were taken: then it is gone already.
    if (connections_.erase(turn.client) == 0) continue;
    if (gone_.event == ServerEvent::Nothing) gone_ = {ServerEvent::Closed, turn.client, connection.peer};
    // A client that shut down only its sending side still reads its answer, and a look cannot
    // tell that from a close: a connection that a handler holds stays open until its handlers
    // are done.
    if (connection.handlers > 0) {
      held_.emplace(turn.client, turn.connection);
    } else {
      gone.push_back(turn.connection);
    }
  }
  for (auto& connection : gone) connection->Forget();
  forgotten_.insert(forgotten_.end(), gone.begin(), gone.end());
  if (forgotten_.size() > kForgottenKept) forgotten_.clear();
}

// Accepts one waiting connection: Accepted, or Nothing when the table stays full even after the
// connections whose clients have gone are forgotten. No report when none was waiting after all.
std::optional<ServerReport> SocketServer::AcceptOne(Socket listener) {
  std::uint32_t peer = 0;
  const Socket accepted = sockets::Accept(listener, peer);
  if (accepted == Socket::Invalid) {
    acceptWaiting_ = false;
    return std::nullopt;
  }
  // At the cap, connections whose clients have gone make room first.
  if (Connections() >= kMaxConnections) Look(listener, /*always=*/true);
  auto connection = std::make_shared<Connection>(accepted, peer);
  ClientId client = 0;
  {
    std::lock_guard guard(lock_);
    if (connections_.size() + held_.size() >= kMaxConnections) return ServerReport{};
    client = ++lastId_;
    connections_.emplace(client, connection);
  }
  // A client sends its request right behind its connection, so it has mostly arrived by now:
  // taken at once, it is reported by the next poll without a look, and its handler finds it
  // without a call to the system. Bytes that had come before the acceptance may have signalled
  // before it too, so without any the next look includes the new connection whatever the signal.
  if (connection->ReadAhead()) {
    waiting_.push_back({client, 0});
  } else {
    newcomer_ = true;
  }
  // Whether more are waiting: a connection that comes while no other is open mostly comes alone,
  // and the call that would ask costs its request a round trip before its data is reported; the
  // activity event tells of any that came meanwhile. Clients that keep the server busy come in
  // numbers, and there asking at once spares the look between acceptances.
  acceptWaiting_ = Open() > 1;
  return ServerReport{ServerEvent::Accepted, client, peer};
}

void SocketServer::CloseIdleConnections() {
  const auto now = Clock::now();
  if (now - lastSweep_ < kSweepEvery) return;
  lastSweep_ = now;
  std::vector<std::shared_ptr<Connection>> idle;
  {
    std::lock_guard guard(lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      // A handler's own bounds end its waits; its connection is never closed under it.
      if (it->second->handlers == 0 && it->second->IdleLongerThanLimit(now)) {
        idle.push_back(it->second);
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  Shut(std::move(idle));
}

// The next connection that the latest look found with data waiting, if that data is still
// unread: the report hands it to a handler. Bytes taken since the look mean that what it saw has
// been read; whatever follows them is found by the next look.
std::optional<ServerReport> SocketServer::NextWaiting() {
  while (!waiting_.empty()) {
    const Finding finding = waiting_.front();
    waiting_.pop_front();
    std::lock_guard guard(lock_);
    const auto found = connections_.find(finding.client);
    if (found == connections_.end()) continue;
    Connection& connection = *found->second;
    if (connection.taken != finding.takenBefore) continue;
    ++connection.handlers;
    connection.Touch();
    lastReported_ = finding.client;
    return ServerReport{ServerEvent::DataWaiting, finding.client, connection.peer};
  }
  return std::nullopt;
}

void SocketServer::HandlerDone(ClientId client) {
  std::shared_ptr<Connection> done;
  {
    std::lock_guard guard(lock_);
    if (const auto open = connections_.find(client); open != connections_.end()) {
      if (open->second->handlers > 0) --open->second->handlers;
      return;
    }
    const auto held = held_.find(client);
    if (held == held_.end() || --held->second->handlers > 0) return;
    done = std::move(held->second);
    held_.erase(held);
  }
  // The last handler of a client that has gone: its socket closes here, on the handler's thread.
  done->Forget();
}

// ---- the connections -------------------------------------------------------------------------

void SocketServer::CloseClient(ClientId client) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard guard(lock_);
    for (auto* table : {&connections_, &held_}) {
      if (const auto found = table->find(client); found != table->end()) {
        connection = std::move(found->second);
        table->erase(found);
        break;
      }
    }
  }
  if (connection) connection->Shut();
}

// A peek takes from the connection's own read-ahead and asks the system only when it is empty,
// taking all that has arrived; a consume drops what the peek showed. A handler that peeks at its
// head and then consumes exactly the head costs at most one call to the system, and none when
// the acceptance read it ahead. Bytes left in the read-ahead are the connection's as if they were
// still in the socket: a look reports them as data waiting.
int SocketServer::Peek(ClientId client, std::span<unsigned char> buffer) {
  const std::shared_ptr<Connection> connection = Find(client);
  if (!connection || connection->shut) return -1;
  connection->Touch();
  std::lock_guard guard(connection->readLock);
  const std::string& ahead = connection->ahead;
  const int got = ahead.empty() ? connection->FillAhead(buffer.size()) : 0;
  if (ahead.empty()) return got == sockets::kNotYet ? 0 : -1;
  const std::size_t n = std::min(ahead.size(), buffer.size());
  std::copy_n(ahead.data(), n, reinterpret_cast<char*>(buffer.data()));
  return static_cast<int>(n);
}

int SocketServer::Consume(ClientId client, std::size_t count) {
  const std::shared_ptr<Connection> connection = Find(client);
  if (!connection || connection->shut) return -1;
  connection->Touch();
  std::lock_guard guard(connection->readLock);
  std::string& ahead = connection->ahead;
  const std::size_t n = std::min(ahead.size(), count);
  ahead.erase(0, n);
  connection->taken += n;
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

// ---- helpers ---------------------------------------------------------------------------------

SocketServer::Socket SocketServer::Listener() {
  std::lock_guard guard(lock_);
  return listener_;
}

std::size_t SocketServer::Connections() {
  std::lock_guard guard(lock_);
  return connections_.size() + held_.size();
}

std::size_t SocketServer::Open() {
  std::lock_guard guard(lock_);
  return connections_.size();
}

std::shared_ptr<SocketServer::Connection> SocketServer::Find(ClientId client) {
  std::lock_guard guard(lock_);
  if (const auto open = connections_.find(client); open != connections_.end()) return open->second;
  const auto held = held_.find(client);
  return held == held_.end() ? nullptr : held->second;
}

void SocketServer::Shut(std::vector<std::shared_ptr<Connection>> connections) {
  for (auto& connection : connections) connection->Shut();
}

}  // namespace tv
