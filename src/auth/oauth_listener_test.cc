#include "auth/oauth_listener.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "app/all_commands.h"
#include "app/program_for_tests.h"
#include "auth/oauth_request.h"
#include "base/system_error.h"
#include "base/test_sockets.h"
#include "commands/dispatcher.h"

namespace veltrane {
namespace {

using namespace std::chrono_literals;

using testing::close_socket;
using testing::kNoSocket;
using testing::Socket;

sockaddr_in listener_address() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kOAuthPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A TCP connection to the listener's port; kNoSocket when refused (`refused` tells whether the
// port refused it).
Socket connect_to_listener(bool* refused = nullptr) {
  Socket s = testing::open_socket();
  sockaddr_in address = listener_address();
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
#ifdef _WIN32
    bool was_refused = ::WSAGetLastError() == WSAECONNREFUSED;
#else
    bool was_refused = errno == ECONNREFUSED;
#endif
    close_socket(s);
    if (refused != nullptr) *refused = was_refused;
    return kNoSocket;
  }
  return s;
}

// Everything the peer sends until it closes the connection.
std::string read_to_end(Socket s) {
  std::string data;
  char chunk[4096];
  for (;;) {
    if (!testing::wait_readable(s, 20000)) return data + "<no close within 20 s>";
    auto n = ::recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) return data;
    data.append(chunk, static_cast<std::size_t>(n));
  }
}

// Sends a request like a browser and returns the whole response.
std::string browse(const std::string& target) {
  Socket s = connect_to_listener();
  if (s == kNoSocket) return "<refused>";
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:47839\r\n\r\n";
  ::send(s, request.data(), static_cast<int>(request.size()), testing::kNoSignal);
  std::string response = read_to_end(s);
  close_socket(s);
  return response;
}

bool port_refuses() {
  bool refused = false;
  Socket s = connect_to_listener(&refused);
  if (s != kNoSocket) close_socket(s);
  return s == kNoSocket && refused;
}

const std::string kDone = callback_response(true);
const std::string kRefusal = callback_response(false);
#ifdef _WIN32
const std::string kBusy = "OAuth callback port 47839 is busy: " + windows_error_text(WSAEADDRINUSE);
#else
const std::string kBusy = "OAuth callback port 47839 is busy: Address already in use (os error 98)";
#endif

// The listener's port is fixed, so every case that binds it lives in this one test and runs in
// order.
TEST(OAuthListener, CatchesTheCodeOnTheFixedPort) {
  const OAuthListenerOptions quick{30s, 150ms, 300ms};
  Dispatcher dispatcher(build_command_table(), AppContext{});

  // A favicon request, a path without "?" and a silent client do not end the listener.
  ASSERT_EQ(oauth_start(quick).value(), "http://127.0.0.1:47839/callback");
  {
    auto second = oauth_start(quick);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), kBusy);
    auto by_command = dispatcher.call("oauth_start", Json::object());
    ASSERT_FALSE(by_command.ok());
    EXPECT_EQ(by_command.error(), kBusy);
  }
  Socket silent = connect_to_listener();
  ASSERT_NE(silent, kNoSocket);
  EXPECT_EQ(read_to_end(silent), "");  // closed after the read time-out, without a response
  close_socket(silent);
  EXPECT_EQ(browse("/favicon.ico"), kRefusal);
  EXPECT_EQ(browse("/callback"), kRefusal);
  EXPECT_EQ(browse("/other?code=abc"), kRefusal);
  EXPECT_EQ(oauth_poll(), std::nullopt);
  EXPECT_EQ(browse("/callback?state=s&code=4%2F0Ab-_.~Z9&code=later"), kDone);
  EXPECT_TRUE(port_refuses());  // the callback closed the listener
  EXPECT_EQ(dispatcher.call("oauth_poll", Json::object()).value(), Json("4%2F0Ab-_.~Z9"));
  EXPECT_EQ(dispatcher.call("oauth_poll", Json::object()).value(), Json(nullptr));

  // Each callback ends its listener; the next start finds the port free again.
  struct Case {
    std::string target;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"/callback?code=" + std::string(2047, 'c'), std::string(2047, 'c')},
      {"/callback?code=" + std::string(2048, 'c'), std::nullopt},
      {"/callback?code=a+b", std::nullopt},
      {"/callback?code=a=b", std::nullopt},
      {"/callback?code=", ""},
      {"/callback?error=access_denied", std::nullopt},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(oauth_start(quick).ok()) << c.target.substr(0, 40);
    EXPECT_EQ(browse(c.target), kDone) << c.target.substr(0, 40);
    EXPECT_TRUE(port_refuses()) << c.target.substr(0, 40);
    EXPECT_EQ(oauth_poll(), c.stored) << c.target.substr(0, 40);
    EXPECT_EQ(oauth_poll(), std::nullopt) << c.target.substr(0, 40);
  }

  // A new start clears a code nobody took; a start that fails does not.
  ASSERT_TRUE(oauth_start(quick).ok());
  EXPECT_EQ(browse("/callback?code=first"), kDone);
  ASSERT_EQ(dispatcher.call("oauth_start", Json::object()).value(), Json(kOAuthRedirectAddress));
  EXPECT_EQ(oauth_poll(), std::nullopt);
  EXPECT_EQ(browse("/callback?code=second"), kDone);
  {
    Socket holder = testing::open_socket();
#ifndef _WIN32
    int yes = 1;
    ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    sockaddr_in address = listener_address();
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    EXPECT_EQ(oauth_start(quick).error(), kBusy);
    close_socket(holder);
  }
  EXPECT_EQ(oauth_poll(), "second");

  // Nobody calls back: the listener gives the port up at its deadline.
  ASSERT_TRUE(oauth_start({300ms, 50ms, 300ms}).ok());
  for (int i = 0; i < 200 && !port_refuses(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(port_refuses());
  EXPECT_EQ(oauth_poll(), std::nullopt);

  // Another process answers through --invoke with a slot of its own.
  for (const char* command : {"oauth_poll", "oauth_start"}) {
    auto run = testing::run_program({"--invoke", command});
    EXPECT_EQ(run.out, std::string(command) == "oauth_poll"
                           ? "null\n"
                           : "\"http://127.0.0.1:47839/callback\"\n");
    EXPECT_EQ(run.code, 0);
  }
}

}  // namespace
}  // namespace veltrane
