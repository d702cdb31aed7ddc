#pragma once

// The page's own scheme and origin, and the rules for which addresses the web view may show and
// which go to the default browser.

#include <optional>
#include <string>
#include <string_view>

namespace veltrane::shell {

// The page's own scheme and origin.
inline constexpr std::string_view kAppScheme = "veltrane";
inline constexpr std::string_view kAppOrigin = "veltrane://app";

// The address the window opens.
std::string start_page_url();

// The scheme of a URL in lower case ("https"), or nullopt when it has none.
std::optional<std::string> url_scheme(std::string_view url);

// True for an address of the page itself: "veltrane://app/…".
bool is_app_url(std::string_view url);

// True for the schemes handed to the default browser: http, https, mailto, tel.
bool is_external_url(std::string_view url);

// The percent-decoded path of an app URL without query and fragment ("/assets/a.js"), or nullopt
// for any other address or a path that does not decode (bad escape, NUL byte).
std::optional<std::string> app_request_path(std::string_view uri);

// What the window does with a navigation the page starts.
enum class Navigation {
  kAllow,           // the page's own address in the window itself
  kOpenExternally,  // handed to the default browser, the page stays
  kRefuse           // nothing happens
};

struct NavigationRequest {
  std::string_view url;
  bool new_window = false;    // target="_blank", window.open
  bool link_clicked = false;  // the user followed a link
};

Navigation decide_navigation(const NavigationRequest& request);

}  // namespace veltrane::shell
