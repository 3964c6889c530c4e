#pragma once
// The few socket calls of the test HTTP client (http_client.h), over BSD sockets natively
// (test_socket_posix.cpp) and over Winsock for the Windows tests (test_socket_win32.cpp). No
// system header here. On Windows the test process starts Winsock itself.
#include <cstddef>
#include <cstdint>

namespace tv::test_socket {

// A socket of the system: a file descriptor, or a SOCKET.
enum class Handle : std::intptr_t { None = -1 };

// A TCP socket whose sends give up after `sendTimeoutMs` without room; None on failure.
Handle Open(int sendTimeoutMs);
// Binds the socket to an IPv4 source address in dotted form; the system picks the port.
bool Bind(Handle socket, const char* dotted);
// Connects to 127.0.0.1 at `port`, waiting as long as the system's connect does.
bool ConnectLoopback(Handle socket, int port);
// Sends some of the bytes: how many the system took, or -1.
long Send(Handle socket, const char* bytes, std::size_t size);
// Waits up to `timeoutMs` (0: not at all) until a receive would not wait; whether it would not.
bool WaitReadable(Handle socket, int timeoutMs);
// Receives up to `size` bytes: how many came, 0 once the other side has ended, -1 on failure.
long Receive(Handle socket, char* bytes, std::size_t size);
// Ends only the sending side: the other side sees the end, and its answer can still be read.
bool ShutdownSending(Handle socket);
// Closes with a reset instead of an orderly end.
void Abort(Handle socket);
void Close(Handle socket);
// The system's number for the latest failure (errno, WSAGetLastError).
int LastError();

}  // namespace tv::test_socket
