#include "platform/socket_tcp_client.h"

#include <algorithm>
#include <climits>

#include "platform/sockets.h"

namespace tv {

namespace {

// A wait for room to send lasts this long at most before the send tries again; there is no
// limit in all, as with the system's own blocking send.
constexpr int kSendWaitMs = 1000;

class SocketTcpConnection final : public TcpConnection {
 public:
  explicit SocketTcpConnection(sockets::Socket socket) : socket_(socket) {}
  ~SocketTcpConnection() override { sockets::Close(socket_); }
  SocketTcpConnection(const SocketTcpConnection&) = delete;
  SocketTcpConnection& operator=(const SocketTcpConnection&) = delete;

  int Send(std::span<const unsigned char> bytes) override {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const int n = sockets::Send(socket_, bytes.subspan(sent));
      if (n == sockets::kNotYet) {
        sockets::WaitWritable(socket_, kSendWaitMs);
        continue;
      }
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    return static_cast<int>(std::min<std::size_t>(sent, INT_MAX));
  }

  bool DataWaiting() override { return sockets::BytesWaiting(socket_) > 0; }

  int Receive(std::span<unsigned char> buffer) override {
    if (buffer.empty()) return 0;
    const int n = sockets::Recv(socket_, buffer, /*peek=*/false);
    if (n > 0) return n;
    return n == sockets::kNotYet ? 0 : -1;  // else closed by the peer, or broken
  }

 private:
  const sockets::Socket socket_;
};

}  // namespace

std::unique_ptr<TcpConnection> SocketTcpConnector::Connect(std::string_view host, int port) {
  if (host.empty() || port <= 0 || port > 65535) return nullptr;
  const std::optional<std::uint32_t> address = sockets::LookUpIPv4(host);
  if (!address) return nullptr;
  const sockets::Socket socket = sockets::Connect(*address, port);
  if (socket == sockets::Socket::Invalid) return nullptr;
  return std::make_unique<SocketTcpConnection>(socket);
}

}  // namespace tv
