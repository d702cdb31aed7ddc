/*
 * Checks the address rules mostly with tables of URLs and the answer expected for each: which
 * belong to the page, which go to the browser, how a request path is decoded and what a navigation
 * leads to. The functions keep no state, so the rows are independent and their order does not
 * matter.
 */
#include "shell/app_url.h"

#include <gtest/gtest.h>

namespace veltrane::shell {
namespace {

TEST(AppUrl, RecognisesThePagesOwnAddress) {
  EXPECT_EQ(start_page_url(), "veltrane://app/index.html");
  // The scheme matches in either case, but the host must be "app" as a whole: "application" only
  // begins with it, and "veltrane:app/" lacks the two slashes.
  const std::pair<const char*, bool> cases[] = {
      {"veltrane://app/index.html", true},
      {"veltrane://app/", true},
      {"veltrane://app", true},
      {"VELTRANE://app/x", true},
      {"veltrane://app#top", true},
      {"veltrane://application/", false},
      {"veltrane://other/", false},
      {"veltrane:app/", false},
      {"https://app/", false},
      {"about:blank", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_app_url(url), expected) << url;
}

TEST(AppUrl, ExternalSchemesAreHttpHttpsMailtoAndTel) {
  // The scheme is compared whole, so "httpsx" fails although it begins with "https".
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/", true}, {"HTTP://example.org/", true},
      {"mailto:a@example.org", true}, {"tel:+123", true},
      {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
      {"data:text/html,x", false},    {"ftp://example.org/", false},
      {"veltrane://app/", false},     {"httpsx://example.org", false},
      {"no scheme here", false},      {"", false},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(is_external_url(url), expected) << url;
}

TEST(AppUrl, RequestPathIsDecodedWithoutQueryAndFragment) {
  EXPECT_EQ(app_request_path("veltrane://app/a/b.js?x=1#y"), "/a/b.js");
  // "%D0%B0" decodes byte by byte to the two UTF-8 bytes of one Cyrillic letter, and "%20" to a
  // space.
  EXPECT_EQ(app_request_path("veltrane://app/%D0%B0%20b.txt"), "/\xD0\xB0 b.txt");
  EXPECT_EQ(app_request_path("veltrane://app"), "/");
  EXPECT_EQ(app_request_path("veltrane://app/bad%2"), std::nullopt);
  EXPECT_EQ(app_request_path("veltrane://app/nul%00.js"), std::nullopt);
  EXPECT_EQ(app_request_path("https://app/a.js"), std::nullopt);
}

TEST(AppUrl, NavigationStaysOnThePageOrGoesToTheBrowser) {
  struct Case {
    const char* url;
    bool new_window;
    bool link_clicked;
    Navigation expected;
  };
  // A browser address needs a click or a new window to leave the page; the same URL with neither
  // flag is refused. For file and data addresses the flags make no difference.
  const Case cases[] = {
      {"veltrane://app/index.html", false, false, Navigation::kAllow},
      {"veltrane://app/index.html", false, true, Navigation::kAllow},
      {"veltrane://app/index.html", true, false, Navigation::kRefuse},  // one window only
      {"https://example.org/", false, true, Navigation::kOpenExternally},
      {"https://example.org/", true, false, Navigation::kOpenExternally},
      {"mailto:a@example.org", true, true, Navigation::kOpenExternally},
      {"https://example.org/", false, false, Navigation::kRefuse},  // location.href by script
      {"file:///etc/hostname", true, true, Navigation::kRefuse},
      {"about:blank", false, false, Navigation::kRefuse},
      {"data:text/html,hi", false, true, Navigation::kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation({c.url, c.new_window, c.link_clicked}), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace veltrane::shell
