/*
 * Checks lookup, request answering, content types and the policy text against small tables of
 * cases, mostly with a handmade asset table so the results do not depend on the real build. One
 * test does read the embedded page, and fails if the start page or a script it names is not there.
 * The policy test searches the finished text for whole directives rather than comparing all of it.
 */
#include "shell/page_assets.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane::shell {
namespace {

// The files cover the lookup steps: "/docs.html" is reached by adding ".html", "/guide/index.html"
// by adding "/index.html", and "/index.html" is the last fallback. The table keeps views, which
// works for literals because they live as long as the program.
AssetTable sample_table() {
  return AssetTable({
      {"/index.html", "<!doctype html>root"},
      {"/docs.html", "docs page"},
      {"/guide/index.html", "guide index"},
      {"/assets/app-1a2b.js", "console.log(1)"},
      {"/assets/style.css", "body{}"},
      {"/assets/font.woff2", "wOF2"},
  });
}

TEST(AssetLookup, TriesPathThenHtmlThenIndexThenTheStartPage) {
  const AssetTable table = sample_table();
  struct Case {
    std::string path;
    const char* expected;  // nullptr: a real 404
  };
  // The two "/guide" spellings must agree, because trailing slashes are dropped before the lookup.
  // The ".JS" case has an extension, so it ends in null instead of the start page.
  const Case cases[] = {
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/settings/appearance", "/index.html"},  // no extension: the page's own route
      {"/assets/missing.js", nullptr},          // a missing file with an extension
      {"/favicon.ico", nullptr},
      {"/assets/app-1a2b.JS", nullptr},  // lookup is exact
  };
  for (const auto& c : cases) {
    const Asset* asset = lookup_asset(table, c.path);
    if (c.expected == nullptr) {
      EXPECT_EQ(asset, nullptr) << c.path;
    } else {
      // Stops the test on null, since the next line reads through the pointer.
      ASSERT_NE(asset, nullptr) << c.path;
      EXPECT_EQ(asset->path, c.expected) << c.path;
    }
  }
}

TEST(AssetLookup, AnswersRequestUris) {
  const AssetTable table = sample_table();
  struct Case {
    const char* uri;
    int status;
    const char* body;
    const char* type;
  };
  // "%73" is the escape for "s", so that row shows the path is decoded before lookup, and the
  // "?v=3#x" row that query and fragment are cut off. A foreign host and a broken escape get the
  // same 404 as a missing file.
  const Case cases[] = {
      {"veltrane://app/index.html", 200, "<!doctype html>root", "text/html; charset=utf-8"},
      {"veltrane://app/", 200, "<!doctype html>root", "text/html; charset=utf-8"},
      {"veltrane://app", 200, "<!doctype html>root", "text/html; charset=utf-8"},
      {"veltrane://app/assets/app-1a2b.js?v=3#x", 200, "console.log(1)",
       "text/javascript; charset=utf-8"},
      {"veltrane://app/assets/%73tyle.css", 200, "body{}", "text/css; charset=utf-8"},
      {"veltrane://app/assets/font.woff2", 200, "wOF2", "font/woff2"},
      {"veltrane://app/assets/missing.js", 404, "Not Found", "text/plain; charset=utf-8"},
      {"veltrane://other/index.html", 404, "Not Found", "text/plain; charset=utf-8"},
      {"veltrane://app/bad%zz.js", 404, "Not Found", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    PageResponse response = resolve_page_request(table, c.uri);
    EXPECT_EQ(response.status, c.status) << c.uri;
    EXPECT_EQ(response.body, c.body) << c.uri;
    EXPECT_EQ(response.content_type, c.type) << c.uri;
  }
}

TEST(AssetLookup, ContentTypesByExtension) {
  // "/a.JSON" needs the lower-casing. The last two rows have no usable extension; in
  // "/dir.v1/file" the only dot sits in a directory name.
  const std::pair<const char*, const char*> cases[] = {
      {"/a.html", "text/html; charset=utf-8"},
      {"/a.mjs", "text/javascript; charset=utf-8"},
      {"/a.JSON", "application/json"},
      {"/a.svg", "image/svg+xml"},
      {"/a.ttf", "font/ttf"},
      {"/a.wasm", "application/wasm"},
      {"/a.unknown", "application/octet-stream"},
      {"/dir.v1/file", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(AssetLookup, TheEmbeddedPageHasItsStartPage) {
  const Asset* index = page_assets().find("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->data.find("<html"), std::string_view::npos);
  // Every script the start page names is embedded under the same path.
  std::string_view html = index->data;
  for (auto at = html.find("src=\"/"); at != std::string_view::npos;
       at = html.find("src=\"/", at + 1)) {
    // Skips the five characters up to and including the opening quote and stays on the slash,
    // because asset keys begin with one.
    auto start = at + 5;
    auto end = html.find('"', start);
    std::string path(html.substr(start, end - start));
    EXPECT_NE(page_assets().find(path), nullptr) << path;
  }
}

TEST(ContentSecurityPolicy, ScriptsAndWorkersFromThePageConnectionsToThePageAndTheAccount) {
  const std::string plain = content_security_policy(std::nullopt);
  for (const char* directive :
       {"default-src 'none'", "script-src 'self'", "worker-src 'self'", "connect-src 'self';",
        "style-src 'self' 'unsafe-inline'", "frame-src 'none'", "object-src 'none'"}) {
    EXPECT_NE(plain.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(plain.find("unsafe-eval"), std::string::npos);
  // A space after 'self' would mean a further script source; in the policy a semicolon follows
  // directly.
  EXPECT_EQ(plain.find("script-src 'self' "), std::string::npos) << "nothing else runs scripts";

  struct Case {
    std::string address;
    // Written with its closing semicolon, so a match also proves that nothing follows the listed
    // sources.
    std::string connect;  // the connect-src directive
  };
  const Case cases[] = {
      {"https://abc.supabase.co", "connect-src 'self' https://abc.supabase.co;"},
      {"HTTPS://Accounts.Example.com:8443/auth/v1?x=1",
       "connect-src 'self' https://accounts.example.com:8443;"},
      {"http://127.0.0.1:54321/", "connect-src 'self' http://127.0.0.1:54321;"},
      {"https://evil.example; script-src *", "connect-src 'self';"},
      {"https://user@host.example", "connect-src 'self';"},
      {"javascript:alert(1)", "connect-src 'self';"},
      {"https://", "connect-src 'self';"},
      {"https://host:", "connect-src 'self';"},
      {"", "connect-src 'self';"},
  };
  for (const auto& c : cases) {
    const std::string policy = content_security_policy(c.address);
    EXPECT_NE(policy.find(c.connect), std::string::npos) << c.address << " -> " << policy;
    EXPECT_EQ(policy.find("script-src *"), std::string::npos) << c.address;
  }
}

}  // namespace
}  // namespace veltrane::shell
