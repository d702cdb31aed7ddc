/*
 * Sorts addresses by scheme and origin and decides what becomes of a navigation. url_scheme does
 * the groundwork: the app and external checks compare its lower-cased result, and
 * decide_navigation asks them in that order. app_request_path goes on only with what is_app_url
 * accepts, which is what makes its cut by a fixed length valid.
 */
#include "shell/app_url.h"

#include "app/config.h"

namespace veltrane::shell {
namespace {

bool is_scheme_char(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (first) return false;
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string start_page_url() { return std::string(kAppOrigin) + "/" + config::kStartPage; }

std::optional<std::string> url_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!is_scheme_char(c, i == 0)) return std::nullopt;
    scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return scheme;
}

bool is_app_url(std::string_view url) {
  auto scheme = url_scheme(url);
  if (!scheme || *scheme != kAppScheme) return false;
  // The scheme keeps its length when lower-cased, so this cut lands just after the colon even for
  // "VELTRANE:".
  std::string_view rest = url.substr(scheme->size() + 1);
  constexpr std::string_view kHost = "//app";
  if (rest.substr(0, kHost.size()) != kHost) return false;
  rest.remove_prefix(kHost.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_external_url(std::string_view url) {
  auto scheme = url_scheme(url);
  return scheme &&
         (*scheme == "http" || *scheme == "https" || *scheme == "mailto" || *scheme == "tel");
}

std::optional<std::string> app_request_path(std::string_view uri) {
  if (!is_app_url(uri)) return std::nullopt;
  std::string_view rest = uri.substr(kAppOrigin.size());
  // Cutting comes before decoding, so an escaped "%3F" stays a "?" within the path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      // Two digits must follow: in "/bad%2" the sign is at index 4, and 4 + 2 reaches the size 6.
      if (i + 2 >= rest.size()) return std::nullopt;
      int high = hex_value(rest[i + 1]);
      int low = hex_value(rest[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so "%00" is caught like a raw NUL.
    if (c == '\0') return std::nullopt;
    path.push_back(c);
  }
  if (path.empty()) path.push_back('/');
  return path;
}

Navigation decide_navigation(const NavigationRequest& request) {
  if (is_app_url(request.url)) {
    // One window only: the page's own address never opens a second one.
    return request.new_window ? Navigation::kRefuse : Navigation::kAllow;
  }
  if (is_external_url(request.url) && (request.new_window || request.link_clicked)) {
    return Navigation::kOpenExternally;
  }
  return Navigation::kRefuse;
}

}  // namespace veltrane::shell
