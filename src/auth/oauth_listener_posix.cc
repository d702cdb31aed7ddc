#include "auth/oauth_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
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

void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the browser went away: nothing to do
    sent += static_cast<std::size_t>(n);
  }
}

// Serves one accepted connection; true when it was the callback.
bool serve_connection(int connection, int listener, std::chrono::milliseconds read_timeout) {
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(read_timeout.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((read_timeout.count() % 1000) * 1000);
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

  std::string buffer(kReadLimit, '\0');
  ssize_t n;
  do {
    n = ::recv(connection, buffer.data(), buffer.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;  // read error or nothing within the time-out: no response
  buffer.resize(static_cast<std::size_t>(n));

  CallbackVerdict verdict = judge_callback_request(buffer);
  if (verdict.is_callback) {
    // The port is given back before the browser sees the page, so a new sign-in started after
    // it always finds the port free.
    ::close(listener);
    if (verdict.code) store_code(std::move(*verdict.code));
  }
  send_all(connection, callback_response(verdict.is_callback));
  return verdict.is_callback;
}

void listen_for_callback(int listener, OAuthListenerOptions options) {
  const auto deadline = std::chrono::steady_clock::now() + options.deadline;
  while (std::chrono::steady_clock::now() < deadline) {
    int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        std::this_thread::sleep_for(options.accept_pause);
        continue;
      }
      if (errno == EINTR) continue;
      break;  // any other accept error ends the listener
    }
    bool was_callback = serve_connection(connection, listener, options.read_timeout);
    ::close(connection);
    if (was_callback) return;  // the listener is already closed
  }
  ::close(listener);
}

}  // namespace

Result<std::string> oauth_start(const OAuthListenerOptions& options) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    return fail("OAuth callback port 47839 is busy: " + last_system_error_text());
  }
  // Lets a new sign-in bind the port while connections of the last one linger in TIME_WAIT; a
  // port that another socket listens on stays refused.
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kOAuthPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0) {
    std::string text = last_system_error_text();
    ::close(listener);
    return fail("OAuth callback port 47839 is busy: " + text);
  }
  int flags = ::fcntl(listener, F_GETFL);
  if (flags < 0 || ::fcntl(listener, F_SETFL, flags | O_NONBLOCK) != 0) {
    std::string text = last_system_error_text();
    ::close(listener);
    return fail(text);
  }

  clear_code();
  try {
    std::thread(listen_for_callback, listener, options).detach();
  } catch (const std::exception& e) {
    ::close(listener);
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
