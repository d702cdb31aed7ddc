/*
 * Builds the texts that both transports share: the size-limit error and the list of hosts that
 * bypass the proxy.
 */
#include "ai/http_transport.h"

#include <cstdlib>
#include <cstring>

namespace veltrane {

std::string body_too_large_text(std::size_t limit) {
  // Whole MiB by integer division: 8388608 gives "8 MiB".
  return "the reply is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
}

std::string no_proxy_hosts() {
  std::string hosts = "127.0.0.0/8,::1,localhost";
  const char* given = std::getenv("no_proxy");
  // An empty no_proxy counts as unset, so NO_PROXY is tried next.
  if (given == nullptr || *given == '\0') given = std::getenv("NO_PROXY");
  if (given != nullptr && std::strcmp(given, "*") == 0) return "*";  // no proxy for any host
  if (given != nullptr && *given != '\0') hosts = std::string(given) + "," + hosts;
  return hosts;
}

}  // namespace veltrane
