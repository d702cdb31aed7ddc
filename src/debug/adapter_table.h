#pragma once

// Which debug adapters the editor knows (lldb-vscode for C, C++ and Rust; debugpy for Python),
// where each one's program is, the user's overrides (an adapter's id → its command), and the text
// that names the package bringing a missing one.

#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace veltrane::debug {

struct AdapterInfo {
  std::string id;                      // "lldb", "debugpy"
  std::string name;                    // for the texts: "lldb-vscode"
  std::vector<std::string> languages;  // the editor's language ids it debugs
  std::vector<std::string> command;    // the argument vector it is started with
  bool found = false;
  std::string package;  // the Debian package that brings it
};

using AdapterOverrides = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Members in order: id, name, languages, command, found, package.
Json to_json(const AdapterInfo& adapter);
Json to_json(const std::vector<AdapterInfo>& adapters);

// Reads the page's overrides: an object of adapter id → a non-empty list of texts.
Result<AdapterOverrides> read_adapter_overrides(const Json& overrides);

// The known adapters with the overrides applied, each with `found` set. Looked up afresh on every
// call: an adapter installed while the editor runs is found the next time. lldb's adapter is the
// first of lldb-dap, lldb-vscode-15 and lldb-vscode on PATH; debugpy is the first of python3 on
// PATH and /usr/bin/python3 that can import it.
std::vector<AdapterInfo> list_adapters(const AdapterOverrides& overrides);

// The adapter to start for `id`, or the text the page shows when it cannot be started:
// "No debugger for Python found (python3 -m debugpy.adapter): install the package python3-debugpy".
Result<AdapterInfo> find_adapter(const std::string& id, const AdapterOverrides& overrides);

}  // namespace veltrane::debug
