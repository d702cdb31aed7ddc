// A connection to a debug adapter over TCP on this machine's loopback: the same framed messages
// as over an adapter's standard input and output, read and written without blocking.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/system_error.h"
#include "debug/adapter_channel.h"

namespace veltrane::debug {
namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// `write` and `kill` may run while another thread waits in `exchange`, so `pending_` and `closed_`
// are touched only under `mutex_`. The descriptors are const and stay open until the destructor,
// so they need no lock. Bytes queued by `write` reach the socket in `exchange`, through
// `send_pending`.
class SocketChannel final : public AdapterChannel {
 public:
  SocketChannel(int socket, int wake_read, int wake_write, std::string peer)
      : socket_(socket), wake_read_(wake_read), wake_write_(wake_write), peer_(std::move(peer)) {}
  ~SocketChannel() override {
    for (int fd : {socket_, wake_read_, wake_write_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  Status write(std::string_view bytes) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return fail("The debugger has closed the connection");
      // The limit counts what is still unsent plus the new bytes, so a message is queued whole or
      // refused whole and the framing stays intact.
      if (pending_.size() + bytes.size() > kAdapterInputLimit) {
        return fail("The debugger is not reading: " + std::to_string(kAdapterInputLimit >> 20) +
                    " MiB of messages wait for it");
      }
      pending_.append(bytes);
    }
    wake();
    return Ok{};
  }

  void wake() override {
    // The pipe does not block: when it is full the byte is dropped, which loses nothing because
    // the waiting `poll` already has something to read.
    char one = 1;
    (void)!::write(wake_write_, &one, 1);
  }

  Read exchange(std::string& bytes, std::chrono::milliseconds wait) override {
    bytes.clear();
    bool sending;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return Read::kClosed;
      sending = !pending_.empty();
    }
    // `POLLOUT` is asked for only with bytes queued: an idle socket is nearly always writable, so
    // `poll` would return at once and the wait would be lost.
    pollfd all[2] = {{socket_, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0},
                     {wake_read_, POLLIN, 0}};
    if (::poll(all, 2, static_cast<int>(wait.count())) < 0) return Read::kIdle;
    if (all[1].revents & POLLIN) {
      char drained[64];
      // Emptied until the read would block, so several wakes cost one round and the next `poll`
      // sleeps again.
      while (::read(wake_read_, drained, sizeof drained) > 0) {
      }
    }
    // Tried whatever `poll` reported: a message queued after `sending` was read arrives with a
    // wake, not with `POLLOUT`.
    if (!send_pending()) return close_now();
    // A hang-up also goes through `recv`: bytes that came before it are still delivered, and the
    // end shows as 0 in a later call.
    if (all[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      bytes.resize(kReadBytes);
      ssize_t got;
      do {
        got = ::recv(socket_, bytes.data(), bytes.size(), 0);
      } while (got < 0 && errno == EINTR);
      if (got > 0) {
        bytes.resize(static_cast<std::size_t>(got));
        return Read::kData;
      }
      bytes.clear();
      if (got == 0 || errno != EAGAIN) return close_now();
    }
    std::lock_guard lock(mutex_);
    return closed_ ? Read::kClosed : Read::kIdle;
  }

  bool exited() override {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  void terminate() override {}
  void kill() override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      closed_ = true;
      pending_.clear();
    }
    // Ends the connection both ways; the descriptor itself is closed with the channel, so a
    // waiting exchange never polls a number that was reused.
    ::shutdown(socket_, SHUT_RDWR);
    wake();
  }
  int wait_exit() override { return 0; }
  std::string stopped_text(const std::string& adapter_name, int) override {
    return "The debugger " + adapter_name + " closed the connection " + peer_;
  }

 private:
  // False when the connection is broken.
  bool send_pending() {
    std::lock_guard lock(mutex_);
    while (!pending_.empty()) {
      // `MSG_NOSIGNAL` turns a write to a closed connection into an error here instead of a
      // SIGPIPE, whose default action ends the process.
      ssize_t written = ::send(socket_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (written <= 0) return false;
      // A partial send is normal: of 10 queued bytes with 4 taken, the last 6 go in the next turn.
      pending_.erase(0, static_cast<std::size_t>(written));
    }
    return true;
  }
  Read close_now() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      pending_.clear();
    }
    ::shutdown(socket_, SHUT_RDWR);
    return Read::kClosed;
  }

  const int socket_;
  const int wake_read_;
  const int wake_write_;
  const std::string peer_;
  std::mutex mutex_;
  std::string pending_;
  bool closed_ = false;
};

}  // namespace

Result<std::shared_ptr<AdapterChannel>> connect_channel(const std::string& host, int port,
                                                        std::chrono::milliseconds timeout) {
  const std::string peer = host + ":" + std::to_string(port);
  if (!is_loopback_host(host)) {
    return fail("The debugger asked for a connection to " + peer +
                ", which is not on this machine: only loopback addresses are connected to");
  }
  // Checked before the cast to 16 bits below, which would turn 70000 into 4464.
  if (port < 1 || port > 65535) return fail("The debugger named the port " + std::to_string(port));
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_INET;
  if (host == "::1" || host == "[::1]") {
    family = AF_INET6;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    v6->sin6_addr = in6addr_loopback;
    length = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    // `inet_pton` reads numeric addresses and resolves no names, so `localhost` is mapped by hand.
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &v4->sin_addr) !=
        1) {
      return fail("The debugger named the address " + host);
    }
    length = sizeof *v4;
  }
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail("Cannot connect to " + peer + ": " + last_system_error_text());
  // Takes the error as an argument, since `close` may overwrite `errno` before the text is made.
  auto refuse = [&](int error) -> Result<std::shared_ptr<AdapterChannel>> {
    ::close(fd);
    return fail("Cannot connect to " + peer + ": " + system_error_text(error));
  };
  int connected;
  do {
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
  } while (connected < 0 && errno == EINTR);
  if (connected < 0 && errno != EINPROGRESS) return refuse(errno);
  // Without blocking, `connect` usually answers `EINPROGRESS`. The socket turns writable when the
  // attempt finishes, whether it worked or not, so `SO_ERROR` gives the result.
  if (connected < 0) {
    pollfd one{fd, POLLOUT, 0};
    int polled;
    do {
      polled = ::poll(&one, 1, static_cast<int>(timeout.count()));
    } while (polled < 0 && errno == EINTR);
    if (polled == 0) return refuse(ETIMEDOUT);
    int error = 0;
    socklen_t size = sizeof error;
    if (polled < 0)
      error = errno;
    else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
      error = errno;
    if (error != 0) return refuse(error);
  }
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  int wake[2];
  // Both ends are non-blocking: `wake` must not wait on a full pipe, and the drain in `exchange`
  // must stop on an empty one. The channel takes over all three descriptors below.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) < 0) return refuse(errno);
  return std::shared_ptr<AdapterChannel>(
      std::make_shared<SocketChannel>(fd, wake[0], wake[1], peer));
}

}  // namespace veltrane::debug
