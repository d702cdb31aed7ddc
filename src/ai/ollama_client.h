#pragma once

// The Ollama client: where the local server is (OLLAMA_HOST, read the way Ollama reads it), and one
// non-streaming generate request turned into the answer or the user's error text.

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

struct OllamaOptions {
  std::string endpoint = "http://127.0.0.1:11434/api/generate";
  std::chrono::milliseconds timeout = std::chrono::seconds(120);
};

// The generate endpoint for a value of OLLAMA_HOST, read the way Ollama reads it: "host",
// "host:port" or "scheme://host:port[/path]"; port 11434 when none is given without a scheme (80
// or 443 with one); 0.0.0.0 and :: stand for this machine. No value or a blank one gives the
// default endpoint.
std::string ollama_endpoint_for_host(std::string_view ollama_host);

// The options for the environment of this process (OLLAMA_HOST).
OllamaOptions ollama_options_from_environment();

// Checks the prompt and the model name, then asks the server for one answer without streaming.
Result<std::string> ollama_chat(const std::string& model, const std::string& prompt,
                                const OllamaOptions& options);

// The request body: {"model":…,"prompt":…,"stream":false}, compact.
std::string ollama_request_body(const std::string& model, const std::string& prompt);

}  // namespace veltrane
