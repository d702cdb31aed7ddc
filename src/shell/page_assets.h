#pragma once

// The page's built files, embedded in the executable, looked up by path for the `veltrane://app/`
// scheme.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrane::shell {

// One file of the page, keyed by its path with a leading slash ("/index.html").
struct Asset {
  std::string_view path;
  std::string_view data;
};

class AssetTable {
 public:
  explicit AssetTable(std::vector<Asset> assets);
  const Asset* find(std::string_view path) const;
  std::size_t size() const { return assets_.size(); }

 private:
  std::vector<Asset> assets_;
  std::unordered_map<std::string_view, const Asset*> by_path_;
};

// The page built into the executable (ui/dist at build time).
const AssetTable& page_assets();

// What the window answers for one request of the page.
struct PageResponse {
  int status = 200;               // 200 or 404
  std::string_view body;          // the asset's bytes, or a short text for 404
  std::string_view content_type;  // with charset for text types
};

// The content type of a file name, by its extension; unknown extensions give
// "application/octet-stream".
std::string_view content_type_for(std::string_view path);

// Looks up a decoded request path ("/", "/assets/x.js", "/settings") in this order: the path,
// the path + ".html", the path + "/index.html", then "/index.html" itself; the last fallback
// only applies when the last segment has no extension, so a missing script or image is a real 404.
const Asset* lookup_asset(const AssetTable& table, std::string_view path);

// The origin ("https://host:port") of an http or https address, lower-cased; nullopt for any
// other address or one that could not be written into a policy safely.
std::optional<std::string> web_origin(std::string_view url);

// The Content-Security-Policy sent with every response of the page: scripts, workers, styles,
// fonts and images only from the page itself (styles may also be inline, as the editor sets
// them; fonts and images may be data: and blob: addresses), connections only to the page and,
// when given, the account service's origin (an address that is not a plain http or https origin
// is left out); no frames, plugins, forms or base address.
std::string content_security_policy(const std::optional<std::string>& account_origin);

// Answers a full request URI of the app scheme ("veltrane://app/...").
PageResponse resolve_page_request(const AssetTable& table, std::string_view uri);

}  // namespace veltrane::shell
