/*
 * Sends one JSON POST through libcurl and reports how far the exchange got. http_post loads the
 * library, makes a Handle that owns the curl handle and its header list, sets the options and runs
 * the transfer in one blocking call. During that call curl passes header lines to on_header and
 * body chunks to on_body, and both record what they see in one Progress on http_post's stack.
 * Afterwards http_post turns curl's result and that Progress into the stage, status, body or error
 * text of the HttpExchange.
 */
#include "ai/http_transport.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "ai/curl_library.h"

namespace veltrane {
namespace {

// Shared by the two callbacks through curl's user pointer; http_post reads it after the transfer
// returns. The body never grows past body_limit, and on_body's subtraction depends on that.
struct Progress {
  long status = 0;           // of the last status line
  bool header_done = false;  // a final (non-1xx) header has ended
  std::size_t body_limit = 0;
  bool too_large = false;
  std::string body;
};

// Curl calls this once per header line, status line and closing blank line included. "HTTP/1.1 200
// OK" sets status to 200, and the blank line after it then sets header_done. After "HTTP/1.1 100
// Continue" the blank line leaves header_done false, because 100 is below 200, and the next status
// line replaces the number.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    auto space = line.find(' ');
    long status = 0;
    if (space != std::string_view::npos) {
      for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
        // Stops after a fourth digit, so a long run of digits cannot overflow the number.
        if (status > 999) break;
      }
    }
    progress->status = status;
  } else if ((line == "\r\n" || line == "\n") && progress->status >= 200) {
    progress->header_done = true;
  }
  // Any other count would tell curl to abort the transfer.
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* progress = static_cast<Progress*>(user);
  // Compares with the room left, which cannot wrap because the body is never longer than the
  // limit. With 8388600 of 8388608 bytes stored, a chunk of 8 is taken and one of 9 is refused.
  if (size * count > progress->body_limit - progress->body.size()) {
    // Returning 0 makes curl fail with a plain write error; this flag lets http_post give the size
    // message in its place.
    progress->too_large = true;
    return 0;
  }
  // An exception must not pass through curl's C frames, so it is caught here and turned into a
  // failed write.
  try {
    progress->body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    return 0;  // makes curl stop with a write error
  }
  return size * count;
}

// Overwrites header lines before they are freed: one of them may hold a secret.
void free_headers(const CurlLibrary& curl, curl_slist* list) {
  for (curl_slist* item = list; item != nullptr; item = item->next) {
    if (item->data != nullptr) {
      // The volatile pointer keeps the compiler from dropping these writes as dead stores before
      // the free. The length is taken once up front, since the first zero written would make
      // strlen return 0.
      volatile char* bytes = item->data;
      for (size_t i = 0, n = std::strlen(item->data); i < n; ++i) bytes[i] = 0;
    }
  }
  curl.slist_free_all(list);
}

// Owns the curl handle and the header list for one call. It cannot be copied, as two owners would
// free both twice.
class Handle {
 public:
  explicit Handle(const CurlLibrary& library) : library_(library), curl_(library.easy_init()) {}
  ~Handle() {
    // The curl handle goes first because it refers to the header list through CURLOPT_HTTPHEADER,
    // which does not copy it.
    if (curl_ != nullptr) library_.easy_cleanup(curl_);
    free_headers(library_, headers_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  CURL* get() const { return curl_; }
  bool add_header(const std::string& line) {
    // The result goes into a separate variable: on failure slist_append returns null and leaves
    // the old list intact, and headers_ must still point to it so the destructor can wipe and free
    // it.
    curl_slist* next = library_.slist_append(headers_, line.c_str());
    if (next == nullptr) return false;
    headers_ = next;
    return true;
  }
  curl_slist* headers() const { return headers_; }

 private:
  const CurlLibrary& library_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
};

}  // namespace

// Every return before easy_perform leaves the stage at kSetup, its default, with only the error
// text filled in.
HttpExchange http_post(const HttpPost& post) {
  HttpExchange exchange;
  auto library = curl_library();
  if (!library.ok()) {
    exchange.error_text = library.error();
    return exchange;
  }
  const CurlLibrary& lib = **library;
  Handle handle(lib);
  if (handle.get() == nullptr) {
    exchange.error_text = "the HTTP client could not be created";
    return exchange;
  }
  // "Expect:" turns off the 100-continue handshake for large bodies.
  bool headers_ok =
      handle.add_header("Content-Type: application/json") && handle.add_header("Expect:");
  // Once one append has failed, the short circuit skips the remaining ones and the request is not
  // sent with part of its headers.
  for (const std::string& line : post.headers) headers_ok = headers_ok && handle.add_header(line);
  if (!headers_ok) {
    exchange.error_text = "the request headers could not be stored";
    return exchange;
  }

  Progress progress;
  progress.body_limit = kReplyBodyLimit;
  const std::string no_proxy = no_proxy_hosts();
  // Starts out zeroed, so an empty first byte means that curl wrote no message and easy_strerror
  // has to supply the text.
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* curl = handle.get();
  // Zero means no time limit to libcurl, so a zero or negative timeout is sent as 1 ms below.
  const long timeout_ms = static_cast<long>(post.timeout.count());
  CURLcode setup = CURLE_OK;
  // Keeps the first failure: later options are still set, but their codes no longer replace it.
  auto set = [&setup](CURLcode code) {
    if (setup == CURLE_OK) setup = code;
  };
  set(lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer));
  set(lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  set(lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(lib.easy_setopt(curl, CURLOPT_URL, post.url.c_str()));
  set(lib.easy_setopt(curl, CURLOPT_NOPROXY, no_proxy.c_str()));
  set(lib.easy_setopt(curl, CURLOPT_POST, 1L));
  set(lib.easy_setopt(curl, CURLOPT_POSTFIELDS, post.body.data()));
  set(lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(post.body.size())));
  set(lib.easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers()));
  set(lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms > 0 ? timeout_ms : 1L));
  set(lib.easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L));
  set(lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header));
  set(lib.easy_setopt(curl, CURLOPT_HEADERDATA, &progress));
  set(lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body));
  set(lib.easy_setopt(curl, CURLOPT_WRITEDATA, &progress));
  if (setup != CURLE_OK) {
    exchange.error_text = error_buffer[0] != '\0' ? error_buffer : lib.easy_strerror(setup);
    return exchange;
  }

  // Blocks until the exchange ends. The body is read straight from post.body meanwhile, because
  // CURLOPT_POSTFIELDS stores the pointer and makes no copy.
  CURLcode result = lib.easy_perform(curl);
  // Also kept for failed exchanges, so a reply cut off in its body still reports its status.
  exchange.status = progress.status;
  // An HTTP error such as 404 also ends in CURLE_OK here, since CURLOPT_FAILONERROR is not set;
  // judging the status is left to the caller.
  if (result == CURLE_OK) {
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    exchange.stage = HttpStage::kComplete;
    exchange.status = status;
    exchange.body = std::move(progress.body);
    return exchange;
  }
  // A failure after the header ended is a body failure; a refused connection or a time-out before
  // that point is a request failure.
  exchange.stage = progress.header_done ? HttpStage::kBody : HttpStage::kRequest;
  if (progress.too_large) {
    exchange.error_text = body_too_large_text(kReplyBodyLimit);
  } else {
    exchange.error_text = error_buffer[0] != '\0' ? error_buffer : lib.easy_strerror(result);
  }
  return exchange;
}

}  // namespace veltrane
