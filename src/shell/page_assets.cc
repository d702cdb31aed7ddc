/*
 * Serves the embedded page: the generated table becomes an AssetTable once, a request URI is
 * reduced to a path and looked up there, and the asset found supplies both body and content type.
 * Bodies stay views of the embedded bytes, so no file is copied per request. Separately, an
 * account address is reduced to a bare origin before it is joined into the policy text.
 */
#include "shell/page_assets.h"

#include <array>
#include <utility>

#include "shell/app_url.h"

namespace {

// The table written by embed_page.cmake.
struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  std::uint64_t size;
};

}  // namespace

extern "C" const EmbeddedAsset veltrane_page_asset_table[];
// The array above has no bound in its declaration, so this count is what ends the loop over it.
extern "C" const std::uint64_t veltrane_page_asset_count;

namespace veltrane::shell {
namespace {

constexpr std::string_view kNotFoundBody = "Not Found";
constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

// A leading or trailing dot does not count: "app.js" passes with its dot at 3, while ".env" (dot
// at 0) and "name." (nothing after the dot) do not.
bool last_segment_has_extension(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = segment.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < segment.size();
}

}  // namespace

AssetTable::AssetTable(std::vector<Asset> assets) : assets_(std::move(assets)) {
  // The index points at the elements of assets_, so the vector must not change afterwards. Of two
  // equal paths, emplace keeps the first.
  for (const auto& asset : assets_) by_path_.emplace(asset.path, &asset);
}

const Asset* AssetTable::find(std::string_view path) const {
  auto it = by_path_.find(path);
  return it == by_path_.end() ? nullptr : it->second;
}

const AssetTable& page_assets() {
  // Built on the first call and kept until the program ends, so pointers handed out by find stay
  // valid.
  static const AssetTable table = [] {
    std::vector<Asset> assets;
    assets.reserve(veltrane_page_asset_count);
    for (std::uint64_t i = 0; i < veltrane_page_asset_count; ++i) {
      const auto& entry = veltrane_page_asset_table[i];
      assets.push_back({entry.path, std::string_view(reinterpret_cast<const char*>(entry.data),
                                                     static_cast<std::size_t>(entry.size))});
    }
    return AssetTable(std::move(assets));
  }();
  return table;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".xml", "application/xml"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: in "/dir.v1/file" the dot is at 4 and the
  // slash at 7, so there is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string extension(path.substr(dot));
  for (auto& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [suffix, type] : kTypes) {
    if (suffix == extension) return type;
  }
  return "application/octet-stream";
}

const Asset* lookup_asset(const AssetTable& table, std::string_view path) {
  std::string base(path);
  // Brings spellings to one form: "" becomes "/", and "guide/" becomes "/guide" once the loop
  // below has dropped the trailing slash.
  if (base.empty() || base.front() != '/') base.insert(base.begin(), '/');
  while (base.size() > 1 && base.back() == '/') base.pop_back();

  if (base != "/") {
    if (const Asset* asset = table.find(base)) return asset;
    if (const Asset* asset = table.find(base + ".html")) return asset;
    if (const Asset* asset = table.find(base + "/index.html")) return asset;
    if (last_segment_has_extension(base)) return nullptr;
  }
  return table.find("/index.html");
}

PageResponse resolve_page_request(const AssetTable& table, std::string_view uri) {
  auto path = app_request_path(uri);
  const Asset* asset = path ? lookup_asset(table, *path) : nullptr;
  if (asset == nullptr) return {404, kNotFoundBody, kTextPlain};
  // The type comes from the asset's own path, not the request's: "/docs" answered by "/docs.html"
  // is sent as HTML.
  return {200, asset->data, content_type_for(asset->path)};
}

std::optional<std::string> web_origin(std::string_view url) {
  std::string origin;
  std::size_t at = 0;
  for (std::string_view scheme : {"https://", "http://"}) {
    if (url.size() >= scheme.size()) {
      std::string head(url.substr(0, scheme.size()));
      for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (head == scheme) {
        origin = head;
        at = scheme.size();
        break;
      }
    }
  }
  if (origin.empty()) return std::nullopt;
  std::size_t host_start = origin.size();
  bool port = false;
  for (; at < url.size() && url[at] != '/' && url[at] != '?' && url[at] != '#'; ++at) {
    char c = url[at];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool letter = (c >= 'a' && c <= 'z') || c == '-' || c == '.';
    bool digit = c >= '0' && c <= '9';
    // The first colon opens the port, after which only digits pass; a second colon falls through
    // to the refusal.
    if (c == ':' && !port) {
      port = true;
    } else if (!(digit || (letter && !port))) {
      return std::nullopt;  // user info, brackets, spaces, quotes, semicolons: not taken
    }
    origin.push_back(c);
  }
  if (origin.size() == host_start || origin.back() == ':' || origin[host_start] == ':') {
    return std::nullopt;
  }
  return origin;
}

std::string content_security_policy(const std::optional<std::string>& account_origin) {
  std::string connect = "connect-src 'self'";
  if (account_origin) {
    // web_origin admits no space or semicolon, so the address cannot add a second source or start
    // a directive of its own.
    if (auto origin = web_origin(*account_origin)) connect += " " + *origin;
  }
  // base-uri, form-action and frame-ancestors do not fall back to default-src, so each is spelled
  // out.
  return "default-src 'none'; script-src 'self'; worker-src 'self'; "
         "style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' data: blob:; "
         "media-src 'self'; manifest-src 'self'; " +
         connect +
         "; frame-src 'none'; child-src 'self'; object-src 'none'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'";
}

}  // namespace veltrane::shell
