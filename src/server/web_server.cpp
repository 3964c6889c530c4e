#include "server/web_server.h"

#include <mutex>
#include <string>

#include "server/access_control.h"
#include "server/routes.h"
#include "shared/program_state.h"

namespace tv {

namespace {

// The registry: a doubly linked list in order of registration, guarded by its own lock, which
// is never held together with another lock.
struct ActiveClient {
  ActiveClient* prev = nullptr;
  ActiveClient* next = nullptr;
  ClientId client = 0;
};

std::mutex& ActiveClientLock() {
  static std::mutex lock;
  return lock;
}
ActiveClient* ActiveClientList = nullptr;

}  // namespace

bool RegisterClient(ClientId client) {
  std::lock_guard guard(ActiveClientLock());
  ActiveClient* last = nullptr;
  for (ActiveClient* record = ActiveClientList; record; record = record->next) {
    if (record->client == client) return false;
    last = record;
  }
  auto* record = new ActiveClient{last, nullptr, client};
  if (last) last->next = record;
  if (!ActiveClientList) ActiveClientList = record;
  return true;
}

void UnregisterClient(ClientId client) {
  ActiveClient* record = nullptr;
  {
    std::lock_guard guard(ActiveClientLock());
    for (record = ActiveClientList; record && record->client != client; record = record->next) {
    }
    if (!record) return;
    if (record->prev) record->prev->next = record->next;
    if (record->next) record->next->prev = record->prev;
    if (ActiveClientList == record) ActiveClientList = record->next;
  }
  delete record;
}

bool StartServer(ServerSetup& server, int port) {
  if (!server.network.CreateServer(port)) return false;
  ServerRunning = 1;
  return true;
}

void StopServer(ServerSetup& server) {
  server.network.CloseServer();
  ServerRunning = 0;
}

void PollServerOnce(ServerSetup& server) {
  const ServerEvent event = server.network.PollServer();
  if (event == ServerEvent::DataWaiting || event == ServerEvent::Marker) {
    const ClientId client = server.network.EventClient();
    server.startHandler([&server, client] { RequestHandler(server, client); });
  }
}

void RequestHandler(ServerSetup& server, ClientId client) {
  RequestContext request;
  request.client = client;
  request.startTick = std::chrono::steady_clock::now();
  if (!RegisterClient(client)) return;
  Network& network = server.network;
  request.peerAddress = network.PeerAddress(client);
  const HeadEnd end = ReadRequestHead(network, client, request.head, server.headLimits, &request.bytesRead);
  // A poll that sees a request before its handler takes it starts a second handler, which gets
  // the connection once the first is done and may find nothing more: no request to answer or log.
  // A connection that ended or stayed silent is closed, so that no later poll reports it again.
  // A client that sent only NUL bytes did send something: its empty head is answered (with
  // nothing) and logged like any other.
  if (request.bytesRead == 0) {
    if (end == HeadEnd::TimedOut || end == HeadEnd::Failed) network.CloseClient(client);
    UnregisterClient(client);
    return;
  }
  ParseRequest(request);
  // Only the accepted connection's own address counts; nothing in the head can change it.
  request.allowed = DecideAccess(server.access, request.peerAddress);
  (void)RouteRequest(request, RouteSetup{network, server.keys, network.HostName()});
  // A head cut off by its bound or its deadline is answered as it stands; such a client gets no
  // further chance on this connection.
  if (end == HeadEnd::TooLong || end == HeadEnd::TimedOut) network.CloseClient(client);
  LogClientRequest(server.log, server.nameLookups ? *server.nameLookups : network, request.peerAddress,
                   request.userAgent, request.startTick, server.logClock);
  if (server.requestLogged) server.requestLogged(request);
  if (!request.allowed && server.requestRefused) server.requestRefused(request.peerAddress, request.userAgent);
  UnregisterClient(client);
}

}  // namespace tv
