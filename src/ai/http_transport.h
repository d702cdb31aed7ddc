#pragma once

// One HTTP POST (libcurl on Linux, WinHTTP on Windows): a new handle per call, no connection kept,
// no redirect followed. Loopback addresses are always reached directly, whatever proxy the
// environment names.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace veltrane {

// The largest reply body read: far above any real answer, small enough to decode in memory.
inline constexpr std::size_t kReplyBodyLimit = 8 * 1024 * 1024;

struct HttpPost {
  std::string url;
  std::vector<std::string> headers;   // "Name: value" lines besides the JSON content type
  std::string body;                   // sent as application/json
  std::chrono::milliseconds timeout;  // the whole exchange: connect, send, wait, read
};

// Where an exchange stopped.
enum class HttpStage {
  kSetup,     // the client could not be made
  kRequest,   // no response arrived (connection, TLS, time-out before the header ended)
  kBody,      // the response header arrived, the body could not be read whole or was too long
  kComplete,  // status and whole body are in
};

struct HttpExchange {
  HttpStage stage = HttpStage::kSetup;
  long status = 0;         // when the header arrived
  std::string body;        // raw bytes, when complete
  std::string error_text;  // the client's own text, when not complete
};

HttpExchange http_post(const HttpPost& post);

// The client's text for a reply body over `limit` bytes.
std::string body_too_large_text(std::size_t limit);

// The hosts reached without a proxy: those of the environment's no_proxy (or NO_PROXY) and the
// loopback addresses.
std::string no_proxy_hosts();

}  // namespace veltrane
