#pragma once
// The socket primitives: IPv4 TCP sockets as an opaque handle and the few calls the program's
// server, its TCP client and its host names are written over (socket_server, socket_network,
// socket_tcp_client). Declared once here; the build picks the system's file that defines them,
// win32/sockets_win32.cpp or posix/sockets_posix.cpp. No system header is included here.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tv::sockets {

// A socket of the system (a SOCKET, or a file descriptor), only handed back to these calls.
enum class Socket : std::uintptr_t { Invalid = ~std::uintptr_t{0} };

// What Recv and Send return instead of a count of bytes.
inline constexpr int kNotYet = -1;  // nothing to receive yet, or no room to send yet
inline constexpr int kFailed = -2;  // the connection failed
// The most bytes one call hands to the system: the lengths Winsock takes are ints.
inline constexpr std::size_t kLargestCall = std::size_t{1} << 30;
// Connections the system holds for a listener until the poll accepts them: room for a burst of
// presses from several phones between two polls.
inline constexpr int kListenBacklog = 100;

// The socket layer (Winsock 1.1); StartUp's outcome is false when sockets can't be used.
bool StartUp();
void CleanUp();

// ---- the server's side ---------------------------------------------------------------------
// A listening socket on every IPv4 interface at `port` (0: the system picks one), with
// kListenBacklog, non-blocking, held exclusively; Invalid on failure.
Socket Listen(int port);
// A pending connection, non-blocking, and its peer's address; Invalid when none is pending.
Socket Accept(Socket listener, std::uint32_t& peer);
int LocalPort(Socket s);

// What one look at a socket found.
enum class Readiness : unsigned char {
  Quiet,       // nothing to read
  Data,        // bytes wait (on a listener: a connection waits to be accepted)
  Gone,        // the client closed or reset the connection and nothing is left to read
  DataOrGone,  // readable, and only a peek tells bytes from the end
};
// One look at every socket, without waiting, and what it found for each; false on failure.
bool Look(std::span<const Socket> sockets, std::vector<Readiness>& found);

// Activity on the server's sockets. Rearm: from here on, activity signals again (on Windows the
// event that the main loop's wait watches resets itself when a wait takes its signal).
// MaybeActive: false only when nothing can have happened since Rearm(), which only a system with
// such a signal can tell.
void Rearm();
bool MaybeActive();

// ---- the client's side ---------------------------------------------------------------------
// The first IPv4 address of a dotted address or a host name; nothing when it can't be had.
std::optional<std::uint32_t> LookUpIPv4(std::string_view host);
// A connection to `port` at `address`, made waiting as long as the system's connect does, then
// non-blocking; Invalid when it can't be made.
Socket Connect(std::uint32_t address, int port);
// The bytes that can be received now without waiting.
std::size_t BytesWaiting(Socket s);

// ---- either side ---------------------------------------------------------------------------
// Never waiting: the bytes received (0: the other side closed), kNotYet or kFailed.
int Recv(Socket s, std::span<unsigned char> bytes, bool peek);
// Never waiting: the bytes handed over, kNotYet or kFailed. A peer that has gone never ends the
// program (no SIGPIPE).
int Send(Socket s, std::span<const unsigned char> bytes);
void WaitReadable(Socket s, int timeoutMs);
void WaitWritable(Socket s, int timeoutMs);
// Ends both directions, waking every thread that waits on the socket; Close releases it.
void Shutdown(Socket s);
void Close(Socket s);

// ---- names ---------------------------------------------------------------------------------
// This PC's host name into `name`, NUL-terminated when it fits; false when it can't be read.
bool ReadHostName(std::span<char> name);
// The official name of an IPv4 address into `name`, NUL-terminated; false when the resolver has
// no name for it (never the dotted address instead). Blocks while the resolver works.
bool ReadNameOf(std::uint32_t address, std::span<char> name);

// An IPv4 address as the program holds it, first octet in the lowest byte, from and to the four
// octets in network order (the bytes of the system's address structure).
[[nodiscard]] inline std::uint32_t AddressFromOctets(const unsigned char* octets) {
  return std::uint32_t{octets[0]} | std::uint32_t{octets[1]} << 8 | std::uint32_t{octets[2]} << 16 |
         std::uint32_t{octets[3]} << 24;
}
inline void AddressToOctets(std::uint32_t address, unsigned char* octets) {
  for (int i = 0; i < 4; ++i) octets[i] = static_cast<unsigned char>(address >> (8 * i));
}

// The length one call hands to the system for `size` bytes.
[[nodiscard]] inline int CallLength(std::size_t size) {
  return static_cast<int>(size < kLargestCall ? size : kLargestCall);
}

}  // namespace tv::sockets
