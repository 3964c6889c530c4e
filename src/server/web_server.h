#pragma once
// The web server's life: created and closed on a port, polled by the main loop, one handler per
// request.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/keys.h"
#include "platform/network.h"
#include "server/access_settings.h"
#include "server/client_log.h"
#include "server/request_context.h"
#include "server/request_intake.h"

namespace tv {

// What the server works with, handed in at start-up: the access settings it reads and the client
// log it writes, the network and the keys, how handlers are started, the bounds on a request head,
// and where the client log looks up names and reads the time.
struct ServerSetup {
  AccessSettings& access;
  ClientLogSink& log;
  Network& network;
  Keys& keys;
  // Starts one request handler; on Windows a pooled thread, because a new thread there costs
  // milliseconds.
  std::function<void(std::function<void()>)> startHandler;
  HeadLimits headLimits{};
  // Where the client log looks up device names: the server's own network unless set.
  Network* nameLookups = nullptr;
  ClientLogClock logClock = SystemClientLogClock();
  // Told of each request after it was logged, for tests and traces; may be left empty.
  std::function<void(const RequestContext&)> requestLogged{};
  // Told of each refused request after it was answered and logged, from the handler's thread; it
  // must not wait for the main thread. May be left empty.
  std::function<void(std::uint32_t peerAddress, std::string_view userAgent)> requestRefused{};
};

// Starts listening on `port` (0: a port the system chooses); false when the server can't be
// created there, and it stays stopped.
[[nodiscard]] bool StartServer(ServerSetup& server, int port);
// Stops listening and closes every connection; handlers still running finish on their own.
void StopServer(ServerSetup& server);

// One poll while the server runs; data waiting on a connection starts a handler for it.
void PollServerOnce(ServerSetup& server);

// Serves one request on `client`, unless another handler is serving that connection already, and
// records it in the client log.
void RequestHandler(ServerSetup& server, ClientId client);

// The connections being served right now, so that no connection is served by two handlers at
// once. False when `client` is already being served.
[[nodiscard]] bool RegisterClient(ClientId client);
void UnregisterClient(ClientId client);

}  // namespace tv
