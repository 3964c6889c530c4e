#include "platform/win32/network_adapters_win32.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tv {

namespace {

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPointer = std::unique_ptr<T, ComRelease>;

// The network an adapter is connected to.
struct AdapterNetwork {
  GUID adapter{};
  std::string name;
  NetworkCategory category = NetworkCategory::Unknown;
};

// The program's texts are ISO-8859-1: a character beyond it becomes "?".
[[nodiscard]] std::string Latin1FromWide(const wchar_t* text) {
  std::string narrow;
  for (; text && *text; ++text) narrow.push_back(*text <= 0xFF ? static_cast<char>(*text) : '?');
  return narrow;
}

[[nodiscard]] NetworkCategory CategoryOf(NLM_NETWORK_CATEGORY category) {
  switch (category) {
    case NLM_NETWORK_CATEGORY_PUBLIC:
      return NetworkCategory::Public;
    case NLM_NETWORK_CATEGORY_PRIVATE:
      return NetworkCategory::Private;
    case NLM_NETWORK_CATEGORY_DOMAIN_AUTHENTICATED:
      return NetworkCategory::Domain;
  }
  return NetworkCategory::Unknown;
}

// COM for the calling thread, for as long as this lives. A thread that already has COM in the
// other apartment model keeps it, and COM is usable there as it is.
class ComForThread {
 public:
  ComForThread() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComForThread() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComForThread(const ComForThread&) = delete;
  ComForThread& operator=(const ComForThread&) = delete;
  [[nodiscard]] bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

 private:
  HRESULT result_;
};

// Every connection the Network List Manager knows, with its adapter and network; empty when the
// manager can't be asked.
[[nodiscard]] std::vector<AdapterNetwork> AdapterNetworks() {
  std::vector<AdapterNetwork> found;
  const ComForThread com;
  if (!com.Usable()) return found;
  INetworkListManager* rawManager = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(NetworkListManager), nullptr, CLSCTX_ALL, __uuidof(INetworkListManager),
                              reinterpret_cast<void**>(&rawManager))) ||
      !rawManager) {
    return found;
  }
  const ComPointer<INetworkListManager> manager(rawManager);
  IEnumNetworkConnections* rawConnections = nullptr;
  if (FAILED(manager->GetNetworkConnections(&rawConnections)) || !rawConnections) return found;
  const ComPointer<IEnumNetworkConnections> connections(rawConnections);
  for (;;) {
    INetworkConnection* rawConnection = nullptr;
    ULONG fetched = 0;
    if (connections->Next(1, &rawConnection, &fetched) != S_OK || fetched != 1 || !rawConnection) break;
    const ComPointer<INetworkConnection> connection(rawConnection);
    AdapterNetwork entry;
    if (FAILED(connection->GetAdapterId(&entry.adapter))) continue;
    INetwork* rawNetwork = nullptr;
    if (SUCCEEDED(connection->GetNetwork(&rawNetwork)) && rawNetwork) {
      const ComPointer<INetwork> network(rawNetwork);
      BSTR name = nullptr;
      if (SUCCEEDED(network->GetName(&name)) && name) {
        entry.name = Latin1FromWide(name);
        SysFreeString(name);
      }
      // A network that can't even be named is one nothing sure is known about: Wine's manager
      // names none and calls every network public.
      NLM_NETWORK_CATEGORY category{};
      if (!entry.name.empty() && SUCCEEDED(network->GetCategory(&category))) entry.category = CategoryOf(category);
    }
    found.push_back(std::move(entry));
  }
  return found;
}

// The adapter's GUID from its name, "{...}"; nothing when the name is not a GUID.
[[nodiscard]] bool AdapterGuid(const char* adapterName, GUID& guid) {
  if (!adapterName) return false;
  std::wstring wide;
  for (const char* c = adapterName; *c; ++c) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
  return SUCCEEDED(CLSIDFromString(wide.c_str(), &guid));
}

[[nodiscard]] std::uint32_t ProgramAddress(const SOCKADDR* socketAddress) {
  // s_addr is in network order: its first byte in memory is the first octet.
  const auto* bytes =
      reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr.s_addr);
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

[[nodiscard]] bool HasIpv4Gateway(const IP_ADAPTER_ADDRESSES& adapter) {
  for (const IP_ADAPTER_GATEWAY_ADDRESS* gateway = adapter.FirstGatewayAddress; gateway; gateway = gateway->Next) {
    const SOCKADDR* address = gateway->Address.lpSockaddr;
    if (address && address->sa_family == AF_INET && ProgramAddress(address) != 0) return true;
  }
  return false;
}

// The adapters as GetAdaptersAddresses lists them, into `buffer`; false when it fails.
[[nodiscard]] bool ReadAdapters(std::vector<unsigned char>& buffer) {
  constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  ULONG size = 16 * 1024;
  // The list may grow between asking for the size and reading it: a few tries.
  for (int attempt = 0; attempt < 4; ++attempt) {
    buffer.assign(size, 0);
    const ULONG result =
        GetAdaptersAddresses(AF_INET, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    if (result == ERROR_SUCCESS) return true;
    if (result == ERROR_NO_DATA) {
      buffer.clear();
      return true;
    }
    if (result != ERROR_BUFFER_OVERFLOW) return false;
  }
  return false;
}

}  // namespace

std::vector<NetworkAdapter> Win32NetworkAdapters::List() {
  std::vector<unsigned char> buffer;
  if (!ReadAdapters(buffer) || buffer.empty()) return {};
  const std::vector<AdapterNetwork> networks = AdapterNetworks();

  std::vector<NetworkAdapter> adapters;
  for (const auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry; entry = entry->Next) {
    NetworkAdapter adapter;
    adapter.up = entry->OperStatus == IfOperStatusUp;
    adapter.loopback = entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    adapter.hasDefaultGateway = HasIpv4Gateway(*entry);
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const SOCKADDR* address = unicast->Address.lpSockaddr;
      if (address && address->sa_family == AF_INET) adapter.addresses.push_back(ProgramAddress(address));
    }
    GUID guid{};
    if (AdapterGuid(entry->AdapterName, guid)) {
      for (const AdapterNetwork& network : networks) {
        if (!IsEqualGUID(network.adapter, guid)) continue;
        adapter.networkName = network.name;
        adapter.category = network.category;
        break;
      }
    }
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace tv
