#include "auth/oauth_listener.h"

// The loopback listener on Winsock.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <exception>
#include <mutex>
#include <thread>

#include "auth/oauth_request.h"
#include "base/system_error.h"

namespace veltrane {
namespace {

constexpr std::size_t kReadLimit = 8192;

// The code slot, shared by the listener thread and the commands. It is never destroyed, so a
// detached listener may still use it while the process exits.
struct CodeSlot {
  std::mutex mutex;
  std::optional<std::string> code;
};

CodeSlot& code_slot() {
  static CodeSlot* slot = new CodeSlot;
  return *slot;
}

void store_code(std::string code) {
  std::lock_guard lock(code_slot().mutex);
  code_slot().code = std::move(code);
}

void clear_code() {
  std::lock_guard lock(code_slot().mutex);
  code_slot().code.reset();
}

void send_all(SOCKET fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    int n = ::send(fd, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return;  // the browser went away: nothing to do
    sent += static_cast<std::size_t>(n);
  }
}

// Serves one accepted connection; true when it was the callback.
bool serve_connection(SOCKET connection, SOCKET listener, std::chrono::milliseconds read_timeout) {
  // An accepted socket inherits the listener's non-blocking mode.
  u_long blocking = 0;
  ::ioctlsocket(connection, FIONBIO, &blocking);
  DWORD timeout = static_cast<DWORD>(read_timeout.count());
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);

  std::string buffer(kReadLimit, '\0');
  int n = ::recv(connection, buffer.data(), static_cast<int>(buffer.size()), 0);
  if (n < 0) return false;  // read error or nothing within the time-out: no response
  buffer.resize(static_cast<std::size_t>(n));

  CallbackVerdict verdict = judge_callback_request(buffer);
  if (verdict.is_callback) {
    // The port is given back before the browser sees the page, so a new sign-in started after
    // it always finds the port free.
    ::closesocket(listener);
    if (verdict.code) store_code(std::move(*verdict.code));
  }
  send_all(connection, callback_response(verdict.is_callback));
  return verdict.is_callback;
}

void listen_for_callback(SOCKET listener, OAuthListenerOptions options) {
  const auto deadline = std::chrono::steady_clock::now() + options.deadline;
  while (std::chrono::steady_clock::now() < deadline) {
    SOCKET connection = ::accept(listener, nullptr, nullptr);
    if (connection == INVALID_SOCKET) {
      if (::WSAGetLastError() == WSAEWOULDBLOCK) {
        std::this_thread::sleep_for(options.accept_pause);
        continue;
      }
      break;  // any other accept error ends the listener
    }
    bool was_callback = serve_connection(connection, listener, options.read_timeout);
    ::closesocket(connection);
    if (was_callback) return;  // the listener is already closed
  }
  ::closesocket(listener);
}

std::string socket_error_text() {
  return windows_error_text(static_cast<DWORD>(::WSAGetLastError()));
}

}  // namespace

Result<std::string> oauth_start(const OAuthListenerOptions& options) {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return fail("OAuth callback port 47839 is busy: " + socket_error_text());
  SOCKET listener = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                 WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (listener == INVALID_SOCKET) {
    return fail("OAuth callback port 47839 is busy: " + socket_error_text());
  }
  // On Windows SO_REUSEADDR would let another program take the port over; this one keeps it ours,
  // and a port in TIME_WAIT may still be bound.
  BOOL yes = TRUE;
  ::setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kOAuthPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0) {
    std::string text = socket_error_text();
    ::closesocket(listener);
    return fail("OAuth callback port 47839 is busy: " + text);
  }
  u_long non_blocking = 1;
  if (::ioctlsocket(listener, FIONBIO, &non_blocking) != 0) {
    std::string text = socket_error_text();
    ::closesocket(listener);
    return fail(text);
  }

  clear_code();
  try {
    std::thread(listen_for_callback, listener, options).detach();
  } catch (const std::exception& e) {
    ::closesocket(listener);
    return fail(std::string("Cannot start the sign-in listener: ") + e.what());
  }
  return std::string(kOAuthRedirectAddress);
}

std::optional<std::string> oauth_poll() {
  std::lock_guard lock(code_slot().mutex);
  std::optional<std::string> code = std::move(code_slot().code);
  code_slot().code.reset();
  return code;
}

}  // namespace veltrane
