// Feeds arbitrary bytes to the page's `invoke` channel as the window receives them: the message
// is parsed, then its arguments are decoded for commands of every argument type and for the
// window's own facilities.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/command_table.h"
#include "shell/app_url.h"
#include "shell/bridge.h"

namespace {

const veltrane::CommandSpec& sample_command() {
  static const veltrane::CommandSpec spec{"sample",
                                          {{"path", veltrane::ArgType::kString},
                                           {"directory", veltrane::ArgType::kBoolean},
                                           {"root", veltrane::ArgType::kOptionalString}},
                                          veltrane::Lane::kWorkspace,
                                          nullptr};
  return spec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = veltrane::shell::parse_bridge_message(text);
  if (!call) {
    if (call.error().empty()) std::abort();
    return 0;
  }
  // Whatever the page sent as `args` reaches the decoders, which refuse it with a text.
  auto args = veltrane::decode_args(sample_command(), call->args);
  if (args.ok()) {
    // Every declared key is present after decoding.
    (void)args->str("path");
    (void)args->boolean("directory");
    (void)args->optional_str("root");
  } else if (args.error().empty()) {
    std::abort();
  }
  (void)veltrane::shell::parse_open_dialog_args(call->args);
  (void)veltrane::shell::parse_save_dialog_args(call->args);
  auto url = veltrane::shell::parse_open_url_args(call->args);
  if (url.ok() && !veltrane::shell::is_external_url(*url)) std::abort();
  return 0;
}
