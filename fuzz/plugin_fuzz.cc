// Feeds arbitrary bytes as a plugin description file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "workspace/addons.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto plugin = veltrane::parse_plugin_description(text);
  // A refused description simply ends the run. An accepted one is also serialised, with `replace`
  // because the default handler throws on invalid UTF-8.
  if (plugin) {
    (void)veltrane::to_json(*plugin).dump(-1, ' ', false, veltrane::Json::error_handler_t::replace);
  }
  return 0;
}
