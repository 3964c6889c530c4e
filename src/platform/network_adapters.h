#pragma once
// The network adapters port: what the PC's adapters are and which networks they are in, so that
// the program can tell the user which address a phone reaches it at.
#include <cstdint>
#include <string>
#include <vector>

namespace tv {

// How Windows counts the network an adapter is in; its firewall keeps incoming connections out of
// public networks unless told otherwise.
enum class NetworkCategory { Unknown, Public, Private, Domain };

struct NetworkAdapter {
  bool up = false;                 // operational: up and with a link
  bool loopback = false;           // the system's own loopback adapter
  bool hasDefaultGateway = false;  // a default route leads out through it
  // Its IPv4 addresses, first octet in the lowest byte, in the order the system lists them.
  std::vector<std::uint32_t> addresses;
  // The network it is connected to, ISO-8859-1; empty when unknown, and then so is the category.
  std::string networkName;
  NetworkCategory category = NetworkCategory::Unknown;
};

class NetworkAdapters {
 public:
  virtual ~NetworkAdapters() = default;
  // Every adapter the system knows, in the system's order; empty when they can't be read. Asks
  // the system afresh on every call, which may take some milliseconds.
  [[nodiscard]] virtual std::vector<NetworkAdapter> List() = 0;
};

}  // namespace tv
