// Feeds arbitrary addresses to the page's URL and navigation helpers and to the scheme's request
// resolution over a small table of assets.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/app_url.h"
#include "shell/page_assets.h"

// The page built into the program is not part of this target.
extern "C" const void* const veltrane_page_asset_table[] = {nullptr};
extern "C" const std::uint64_t veltrane_page_asset_count = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrane::shell;
  if (size < 1) return 0;
  const bool new_window = data[0] & 1;
  const bool link_clicked = data[0] & 2;
  std::string_view url(reinterpret_cast<const char*>(data + 1), size - 1);

  static const AssetTable table({{"/index.html", "<!doctype html>"},
                                 {"/assets/app.js", "0"},
                                 {"/guide/index.html", "guide"}});
  auto path = app_request_path(url);
  if (path && (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos)) {
    std::abort();
  }
  if (path) (void)lookup_asset(table, *path);
  PageResponse response = resolve_page_request(table, url);
  if (response.status != 200 && response.status != 404) std::abort();
  (void)url_scheme(url);
  Navigation decision = decide_navigation({url, new_window, link_clicked});
  // Only the page's own address is ever shown in the window.
  if (decision == Navigation::kAllow && !is_app_url(url)) std::abort();
  if (decision == Navigation::kOpenExternally && !is_external_url(url)) std::abort();

  auto origin = web_origin(url);
  std::string policy = content_security_policy(std::string(url));
  // An address never adds a directive of its own to the policy.
  if (policy.find(';') != std::string::npos) {
    std::size_t directives = 0;
    for (char c : policy) directives += c == ';';
    static const std::size_t expected = [] {
      std::size_t count = 0;
      for (char c : content_security_policy(std::nullopt)) count += c == ';';
      return count;
    }();
    if (directives != expected) std::abort();
  }
  if (origin && origin->find_first_of(" ;'\",") != std::string::npos) std::abort();
  return 0;
}
