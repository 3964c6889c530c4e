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
  ServerEvent PollServer() override { return server_.Poll(); }
  // Whether the latest look found events that polls have not reported yet (the polling thread's).
  [[nodiscard]] bool HasFoundEvents() const { return server_.HasFoundEvents(); }
  ClientId EventClient() override { return server_.EventClient(); }
  void CloseClient(ClientId client) override { server_.CloseClient(client); }
  int Receive(ClientId client, std::span<unsigned char> buffer) override {
    return server_.Receive(client, buffer, /*peek=*/false);
  }
  int Peek(ClientId client, std::span<unsigned char> buffer) override {
    return server_.Receive(client, buffer, /*peek=*/true);
  }
  void WaitReadable(ClientId client, int timeoutMs) override { server_.WaitReadable(client, timeoutMs); }
  int Send(ClientId client, std::span<const unsigned char> bytes) override { return server_.Send(client, bytes); }
  std::uint32_t PeerAddress(ClientId client) override { return server_.PeerAddress(client); }
  std::string HostName() override;
  std::optional<std::string> ReverseLookup(std::uint32_t address) override;

 private:
  SocketServer server_;
  bool started_ = false;
};

}  // namespace tv
