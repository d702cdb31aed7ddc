#pragma once

// The one-shot loopback listener that catches the browser's sign-in redirect.

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"

namespace veltrane {

inline constexpr int kOAuthPort = 47839;
inline constexpr const char* kOAuthRedirectAddress = "http://127.0.0.1:47839/callback";

struct OAuthListenerOptions {
  std::chrono::milliseconds deadline = std::chrono::seconds(180);  // from the thread's start
  std::chrono::milliseconds accept_pause = std::chrono::milliseconds(150);  // when nobody waits
  std::chrono::milliseconds read_timeout = std::chrono::seconds(5);
};

// Binds 127.0.0.1:47839, clears the code slot and leaves a detached thread listening; replies
// with the redirect address.
Result<std::string> oauth_start(const OAuthListenerOptions& options = {});

// Takes the code from the slot, leaving it empty; nullopt when there is none.
std::optional<std::string> oauth_poll();

}  // namespace veltrane
