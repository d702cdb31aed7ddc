/*
 * Refuses each connection on this system with one fixed error, so callers get an ordinary failed
 * result.
 */
#include "debug/adapter_channel.h"

namespace veltrane::debug {

Result<std::shared_ptr<AdapterChannel>> connect_channel(const std::string& host, int port,
                                                        std::chrono::milliseconds) {
  (void)host;
  (void)port;
  return fail("Debugging over a connection is not available on this system yet");
}

}  // namespace veltrane::debug
