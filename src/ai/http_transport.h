#pragma once

// One HTTP POST over libcurl: a new handle per call, no connection kept, no redirect followed.

#include <chrono>
#include <string>
#include <vector>

namespace veltrane {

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
  kBody,      // the response header arrived, the body could not be read whole
  kComplete,  // status and whole body are in
};

struct HttpExchange {
  HttpStage stage = HttpStage::kSetup;
  long status = 0;         // when the header arrived
  std::string body;        // raw bytes, when complete
  std::string error_text;  // the client's own text, when not complete
};

HttpExchange http_post(const HttpPost& post);

}  // namespace veltrane
