/*
 * Checks the request judge and the reply builder on literal inputs, with no socket involved. One
 * table pairs request texts with the expected verdict, covering the size limit, the allowed
 * characters, the choice among several parameters and the shape of the target. The replies are
 * compared as whole strings, so a change to a page or a header has to be made here as well.
 */
#include "auth/oauth_request.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(CallbackRequest, TargetAndFirstCodeParameterDecide) {
  // The longest code accepted, and below it the first length refused.
  const std::string code_2047(2047, 'a');
  const std::string code_2048(2048, 'a');
  struct Case {
    std::string request;
    bool is_callback;
    std::optional<std::string> code;
  };
  // A refused code keeps is_callback true, while a wrong target makes it false. In xcode=1&code=2
  // the first parameter is passed over because the name must match from its start, which gives 2.
  // A lone /callback?code=s is the first word, so there is no target.
  const Case cases[] = {
      {"GET /callback?code=abc HTTP/1.1\r\nHost: 127.0.0.1:47839\r\n\r\n", true, "abc"},
      {"GET /callback?state=s1&code=xyz&code=other HTTP/1.1\r\n", true, "xyz"},
      {"GET /callback?xcode=1&code=2 HTTP/1.1\r\n", true, "2"},
      {"GET /callback?code=" + code_2047 + " HTTP/1.1\r\n", true, code_2047},
      {"GET /callback?code=" + code_2048 + " HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?code=a+b HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?code=a=b HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?code=a/b HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?code=bad+one&code=good HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?code=4%2F0Ab-_.~Z9 HTTP/1.1\r\n", true, "4%2F0Ab-_.~Z9"},
      {"GET /callback?code= HTTP/1.1\r\n", true, ""},
      {"GET /callback?code=\xff HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?code=ab?code=cd HTTP/1.1\r\n", true, "ab"},
      {"GET /callback?state=x?code=cd HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback?error=access_denied HTTP/1.1\r\n", true, std::nullopt},
      {"GET /callback? HTTP/1.1\r\n", true, std::nullopt},
      {"POST\t/callback?code=m HTTP/1.1\r\n", true, "m"},
      {"GET\u00a0/callback?code=n", true, "n"},
      {"  GET   /callback?code=o", true, "o"},
      {"GET /callback HTTP/1.1\r\n", false, std::nullopt},
      {"GET /callback/?code=p HTTP/1.1\r\n", false, std::nullopt},
      {"GET /Callback?code=q HTTP/1.1\r\n", false, std::nullopt},
      {"GET /favicon.ico HTTP/1.1\r\n", false, std::nullopt},
      {"GET /other?code=r HTTP/1.1\r\n", false, std::nullopt},
      {"/callback?code=s", false, std::nullopt},
      {"", false, std::nullopt},
      {" \r\n ", false, std::nullopt},
  };
  for (const Case& c : cases) {
    CallbackVerdict verdict = judge_callback_request(c.request);
    // Only 60 characters are printed, as two of the requests run past 2000.
    EXPECT_EQ(verdict.is_callback, c.is_callback) << c.request.substr(0, 60);
    EXPECT_EQ(verdict.code, c.code) << c.request.substr(0, 60);
  }
}

TEST(CallbackRequest, PagesByteForByte) {
  // The length counts the page's bytes: 24 for the heading and 60 for the paragraph make 84.
  EXPECT_EQ(callback_response(true),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 84\r\n"
            "Connection: close\r\n\r\n<h2>Veltrane Studio</h2><p>You may close this tab and return "
            "to the application.</p>");
  EXPECT_EQ(callback_response(false),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 24\r\n"
            "Connection: close\r\n\r\n<p>Invalid callback.</p>");
}

}  // namespace
}  // namespace veltrane
