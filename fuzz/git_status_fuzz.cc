// Feeds arbitrary bytes as the output of `git status --porcelain=v1`.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "git/git_overview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = veltrane::parse_git_status(text);
  // Exactly 300 entries still pass; a longer list aborts, which the fuzzer records as a crash.
  if (entries.size() > 300) std::abort();
  // Paths may hold invalid UTF-8, on which dump's default strict handler throws; `replace` writes
  // U+FFFD instead.
  for (const auto& entry : entries)
    (void)veltrane::to_json(entry).dump(-1, ' ', false, veltrane::Json::error_handler_t::replace);
  (void)veltrane::split_git_lines(text);
  return 0;
}
