/*
 * Runs both ends of an exchange over a Unix socket: the window's process listens while a Git run
 * lasts, and a process started by Git or ssh connects to ask one question. variables() prepares
 * the child's environment, naming the running executable as the asker and adding the socket path
 * and token. A request is the token, a NUL and the question; a reply is "1" plus the answer, or
 * "0". Neither message carries a length, so its end is where the sender stops writing. The
 * server's destructor wakes its thread through a pipe and joins it before releasing what that
 * thread uses.
 */
#include "git/askpass.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "base/file_io.h"

namespace veltrane {
namespace {

constexpr const char* kMarker = "VELTRANE_ASKPASS";
constexpr const char* kSocketVariable = "VELTRANE_ASKPASS_SOCKET";
constexpr const char* kTokenVariable = "VELTRANE_ASKPASS_TOKEN";
// A question or an answer longer than this is not one a person types.
constexpr std::size_t kMessageLimit = 64 * 1024;

std::string own_program() {
  // The link leads to the running binary however it was started; if it cannot be read, the program
  // name stays empty.
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

// The variables every Git run gets: our program as the asker, also for ssh without a display.
EnvironmentVariables base_variables() {
  std::string program = own_program();
  return {{"GIT_ASKPASS", program},
          {"SSH_ASKPASS", program},
          {"SSH_ASKPASS_REQUIRE", "force"},
          {kMarker, "1"}};
}

Result<std::string> random_token() {
  std::array<unsigned char, 24> bytes{};
  int fd = open_for_reading("/dev/urandom");
  if (fd < 0) return fail(std::strerror(errno));
  auto count = read_into(fd, reinterpret_cast<char*>(bytes.data()), bytes.size());
  close_descriptor(fd);
  if (!count || *count != bytes.size()) return fail("Cannot read /dev/urandom");
  std::string token;
  // Two digits per byte, high half first: 0xa7 becomes "a7", so 24 bytes give 48 characters. None
  // is a NUL, which lets answer_one find where the token ends.
  for (unsigned char byte : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    token.push_back(kDigits[byte >> 4]);
    token.push_back(kDigits[byte & 15]);
  }
  return token;
}

// Reads until the other side stops writing, at most `limit` bytes; false on a failure or more.
bool read_until_end(int fd, std::string& text, std::size_t limit) {
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after appending, so exactly `limit` bytes still succeed, while the text may
    // overshoot by up to one buffer before reading stops.
    if (text.size() > limit) return false;
  }
}

bool same_token(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Differences are gathered over the whole length instead of stopping at the first, so the time
  // taken does not tell how many leading characters matched.
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

class PosixAskpassServer : public AskpassServer {
 public:
  PosixAskpassServer(AskpassAnswerer answer, std::string folder, std::string socket_path,
                     std::string token, int listener, int wake_read, int wake_write)
      : answer_(std::move(answer)),
        folder_(std::move(folder)),
        socket_path_(std::move(socket_path)),
        token_(std::move(token)),
        listener_(listener),
        wake_read_(wake_read),
        wake_write_(wake_write) {
    // Started in the body, once every member is set, because serve() reads the descriptors and
    // answer_one() the token and the callback.
    thread_ = std::thread([this] { serve(); });
  }

  ~PosixAskpassServer() override {
    char byte = 1;
    // serve() waits in poll without a timeout, and this byte is what ends the wait. The
    // descriptors are closed only after the join, so the thread never polls a closed or reused
    // number.
    [[maybe_unused]] auto written = ::write(wake_write_, &byte, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_read_);
    ::close(wake_write_);
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  EnvironmentVariables variables() const override {
    EnvironmentVariables all = base_variables();
    all.emplace_back(kSocketVariable, socket_path_);
    all.emplace_back(kTokenVariable, token_);
    return all;
  }

 private:
  void serve() {
    std::array<pollfd, 2> fds{pollfd{listener_, POLLIN, 0}, pollfd{wake_read_, POLLIN, 0}};
    while (true) {
      int ready = ::poll(fds.data(), fds.size(), -1);
      if (ready < 0 && errno == EINTR) continue;
      // The wake pipe is looked at before the listener, so a shutdown wins over a connection that
      // became ready at the same moment.
      if (ready < 0 || fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer_one(client);
      ::close(client);
    }
  }

  void answer_one(int client) {
    std::string request;
    if (!read_until_end(client, request, kMessageLimit)) return;
    std::size_t gap = request.find('\0');
    // The first NUL ends the token, so the question may hold any bytes. A request without a NUL or
    // with another token gets no reply at all, which answer_question sees as an empty one.
    if (gap == std::string::npos || !same_token(request.substr(0, gap), token_)) return;
    std::optional<std::string> answer = answer_(request.substr(gap + 1));
    std::string reply = answer ? "1" + *answer : std::string("0");
    // A client gone meanwhile has nobody left to tell.
    [[maybe_unused]] auto sent = write_all(client, reply.data(), reply.size());
  }

  AskpassAnswerer answer_;
  std::string folder_;
  std::string socket_path_;
  std::string token_;
  int listener_;
  int wake_read_;
  int wake_write_;
  std::thread thread_;
};

std::string runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && std::filesystem::is_directory(runtime)) {
    return runtime;
  }
  return "/tmp";
}

}  // namespace

Result<std::unique_ptr<AskpassServer>> AskpassServer::start(AskpassAnswerer answer) {
  auto token = random_token();
  if (!token) return std::move(token).take_error();
  // mkdtemp makes the folder for this user alone (0700): nobody else can reach the socket.
  std::string folder = runtime_folder() + "/veltrane-askpass-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return fail(std::strerror(errno));
  std::string socket_path = folder + "/socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too, hence >=: with the 108 bytes Linux has here, a path of 107
  // characters is the longest accepted.
  if (socket_path.size() >= sizeof address.sun_path) {
    std::filesystem::remove_all(folder);
    return fail("The socket's path is too long: " + socket_path);
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int wake[2] = {-1, -1};
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 4) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
    // The error text is taken before the cleanup, whose calls may change errno. pipe2 comes last
    // in the chain, so on any failure there is no pipe to close.
    std::string text = std::strerror(errno);
    if (listener >= 0) ::close(listener);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return fail(text);
  }
  return std::unique_ptr<AskpassServer>(new PosixAskpassServer(
      std::move(answer), folder, socket_path, std::move(*token), listener, wake[0], wake[1]));
}

// Holds neither socket nor token: the asker still starts as usual, and answer_question returns 1
// as soon as it finds either one unset.
EnvironmentVariables askpass_declining_variables() { return base_variables(); }

bool started_to_ask() {
  const char* marker = std::getenv(kMarker);
  return marker != nullptr && std::strcmp(marker, "1") == 0;
}

int answer_question(const std::string& question) {
  const char* socket_path = std::getenv(kSocketVariable);
  const char* token = std::getenv(kTokenVariable);
  if (socket_path == nullptr || token == nullptr) return 1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(socket_path) >= sizeof address.sun_path) return 1;
  std::strcpy(address.sun_path, socket_path);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return 1;
  }
  std::string request = std::string(token) + '\0' + question;
  std::string reply;
  // Closing the writing half gives the server its end of input while the reply can still come
  // back. Without it both sides would wait for each other.
  bool sent = write_all(fd, request.data(), request.size()).ok() && ::shutdown(fd, SHUT_WR) == 0;
  // One byte more than the limit, for the "1" that precedes the answer.
  bool read = sent && read_until_end(fd, reply, kMessageLimit + 1);
  ::close(fd);
  // An empty reply means the request was refused, "0" that the person declined. A bare "1" is an
  // empty answer: it prints an empty line and counts as success.
  if (!read || reply.empty() || reply[0] != '1') return 1;
  std::cout << reply.substr(1) << '\n';
  return std::cout.flush() ? 0 : 1;
}

}  // namespace veltrane
