#pragma once
// The network port over the socket primitives: the socket layer, the program's server and the
// names of hosts. The same class on every system; only sockets.h's primitives differ.
#include "platform/network.h"
#include "platform/socket_server.h"

namespace tv {

class SocketNetwork final : public Network {
 public:
  void StartSockets() override;
  void CleanupSockets() override;
  bool CreateServer(int port) override { return server_.Create(port); }
  void CloseServer() override { server_.Close(); }
  int ServerPort() override { return server_.Port(); }
  ServerReport PollServer() override { return server_.Poll(); }
  // Whether the latest look found events that polls have not reported yet (the polling thread's).
  [[nodiscard]] bool HasFoundEvents() const { return server_.HasFoundEvents(); }
  void HandlerDone(ClientId client) override { server_.HandlerDone(client); }
  // The connections the server knows, for tests and traces: open ones, and those of clients that
  // have gone while a handler still holds them.
  [[nodiscard]] std::size_t Connections() { return server_.Connections(); }
  void CloseClient(ClientId client) override { server_.CloseClient(client); }
  int Peek(ClientId client, std::span<unsigned char> buffer) override { return server_.Peek(client, buffer); }
  int Consume(ClientId client, std::size_t count) override { return server_.Consume(client, count); }
  void WaitReadable(ClientId client, int timeoutMs) override { server_.WaitReadable(client, timeoutMs); }
  int Send(ClientId client, std::span<const unsigned char> bytes) override { return server_.Send(client, bytes); }
  std::string HostName() override;
  std::optional<std::string> ReverseLookup(std::uint32_t address) override;

 private:
  SocketServer server_;
  bool started_ = false;
};

}  // namespace tv
