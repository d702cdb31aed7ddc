/*
 * Gives the tests one set of names for TCP over IPv4 on both socket systems. A test opens or
 * accepts a Socket, compares it with kNoSocket, waits for input with a time limit and closes it.
 * Sockets from open_socket are not passed on to child processes on either system.
 */
#pragma once

// Test support: the few socket calls the tests' loopback servers and clients make, the same on
// POSIX and on Winsock.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace veltrane::testing {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket kNoSocket = INVALID_SOCKET;
// Winsock has no SIGPIPE to suppress, so the flag is empty here.
inline constexpr int kNoSignal = 0;
using socklen_t = int;

inline Socket open_socket() {
  // Winsock must be started before the first socket is made. The static runs this once per
  // process, and its result is kept: after a failed start every call returns kNoSocket.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return kNoSocket;
  return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}
inline void close_socket(Socket s) { ::closesocket(s); }
inline Socket accept_socket(Socket listener) { return ::accept(listener, nullptr, nullptr); }
inline bool wait_readable(Socket s, int milliseconds) {
  // A time-out (0) and a failed poll (-1) both give false. A hang-up or error on the socket also
  // counts as an event, so true does not promise data.
  WSAPOLLFD entry{s, POLLRDNORM, 0};
  return ::WSAPoll(&entry, 1, milliseconds) > 0;
}
#else
using Socket = int;
using ::socklen_t;
inline constexpr Socket kNoSocket = -1;
// For the flags of a send: writing to a connection the peer has closed then fails with an error,
// where SIGPIPE would end the test program.
inline constexpr int kNoSignal = MSG_NOSIGNAL;

inline Socket open_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline void close_socket(Socket s) { ::close(s); }
inline Socket accept_socket(Socket listener) {
  // Close-on-exec is set in the same call, because an accepted socket does not inherit it from the
  // listener.
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}
inline bool wait_readable(Socket s, int milliseconds) {
  pollfd entry{s, POLLIN, 0};
  return ::poll(&entry, 1, milliseconds) > 0;
}
#endif

}  // namespace veltrane::testing
