#pragma once

// The Google Gemini client: checks what the page sent, builds the generateContent request and turns
// the reply into the answer or the user's error text. The base address can be changed for tests.

#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane {

inline constexpr std::string_view kGeminiDefaultBaseUrl =
    "https://generativelanguage.googleapis.com";

struct GeminiOptions {
  std::string base_url = std::string(kGeminiDefaultBaseUrl);
  std::chrono::milliseconds timeout = std::chrono::seconds(90);
};

// The options for the environment of this process (VELTRANE_GEMINI_BASE_URL when set and not
// blank).
GeminiOptions gemini_options_from_environment();

// Checks the key, the model and the prompt, then asks the service for one answer. The key travels
// only in the x-goog-api-key header.
Result<std::string> gemini_chat(const std::string& api_key, const std::string& model,
                                const std::string& prompt, const GeminiOptions& options);

// The request body, compact: contents (parts with the prompt, role "user"), generationConfig.
std::string gemini_request_body(const std::string& prompt);

// base + "/v1beta/models/" + model + ":generateContent"
std::string gemini_endpoint(std::string_view base_url, std::string_view model);

}  // namespace veltrane
