#pragma once
// The TCP client port over the socket primitives, the same on every system. On Windows the
// program has started the socket layer itself (Network::StartSockets) before it connects.
#include "platform/tcp_client.h"

namespace tv {

class SocketTcpConnector final : public TcpConnector {
 public:
  std::unique_ptr<TcpConnection> Connect(std::string_view host, int port) override;
};

}  // namespace tv
