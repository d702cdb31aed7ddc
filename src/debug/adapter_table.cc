/*
 * Builds a record for each debug adapter: the command that starts it and whether its program can
 * be found. `known_adapters` is the shared core: it probes the system for the built-in adapters,
 * or skips that for an overridden one, then applies the overrides. `list_adapters` asks it for all
 * of them and `find_adapter` for one, turning a missing program into an error text. Overrides come
 * from `read_adapter_overrides`, whose rule that a command is never empty is what lets
 * `command[0]` be read here. Nothing is cached between calls.
 */
#include "debug/adapter_table.h"

#include "base/child_process.h"

namespace veltrane::debug {
namespace {

// `find_spec` looks the module up without running it, so the exit code tells whether it is there:
// 0 for found, 1 for not.
const char* const kPythonCheck =
    "import importlib.util, sys; sys.exit(0 if importlib.util.find_spec('debugpy') else 1)";

// Only resolves the program's path; the program is not started.
bool installed(const std::string& program) {
  ChildSpec spec;
  spec.program = program;
  return resolve_program(spec).ok();
}

// A Python that has debugpy: the one on PATH first (a virtual environment's), then the system's.
std::string python_with_debugpy() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (!installed(python)) continue;
    ChildSpec spec;
    spec.program = python;
    spec.arguments = {"-c", kPythonCheck};
    spec.stdout_limit = 0;
    spec.stderr_limit = 0;
    auto checked = run_child(spec);
    if (checked && checked->exit_code == 0) return python;
  }
  return {};
}

AdapterInfo lldb_adapter() {
  // This command stands when no program is found, so that the error text still has one to name.
  AdapterInfo adapter{"lldb", "lldb-vscode", {"c", "cpp", "rust"}, {"lldb-vscode-15"},
                      false,  "lldb-15"};
  for (const char* program : {"lldb-dap", "lldb-vscode-15", "lldb-vscode"}) {
    if (installed(program)) {
      adapter.command = {program};
      adapter.found = true;
      break;
    }
  }
  return adapter;
}

AdapterInfo debugpy_adapter() {
  AdapterInfo adapter{"debugpy", "debugpy",        {"python"}, {"python3", "-m", "debugpy.adapter"},
                      false,     "python3-debugpy"};
  std::string python = python_with_debugpy();
  if (!python.empty()) {
    // Replaces the interpreter alone: a match on the second candidate gives `/usr/bin/python3 -m
    // debugpy.adapter`.
    adapter.command[0] = python;
    adapter.found = true;
  }
  return adapter;
}

std::string display_language(const AdapterInfo& adapter) {
  if (adapter.id == "lldb") return "C, C++ and Rust";
  if (adapter.id == "debugpy") return "Python";
  return adapter.id;
}

std::string joined(const std::vector<std::string>& command) {
  std::string text;
  for (const auto& part : command) text += (text.empty() ? "" : " ") + part;
  return text;
}

}  // namespace

Json to_json(const AdapterInfo& adapter) {
  Json record = Json::object();
  record["id"] = adapter.id;
  record["name"] = adapter.name;
  record["languages"] = adapter.languages;
  record["command"] = adapter.command;
  record["found"] = adapter.found;
  record["package"] = adapter.package;
  return record;
}

Json to_json(const std::vector<AdapterInfo>& adapters) {
  Json list = Json::array();
  for (const auto& adapter : adapters) list.push_back(to_json(adapter));
  return list;
}

// One bad entry rejects the whole object. `{"lldb": "lldb-vscode"}` fails because the command is
// not a list, and an empty list or an empty text fails too; null means no overrides.
Result<AdapterOverrides> read_adapter_overrides(const Json& overrides) {
  AdapterOverrides read;
  if (overrides.is_null()) return read;
  const char* const kShape =
      "A debugger's command is a list of texts, for example {\"lldb\": [\"lldb-vscode-15\"]}";
  if (!overrides.is_object()) return fail(kShape);
  for (const auto& [id, command] : overrides.items()) {
    if (!command.is_array() || command.empty()) return fail(kShape);
    std::vector<std::string> argv;
    for (const auto& part : command) {
      if (!part.is_string() || part.get<std::string>().empty()) return fail(kShape);
      argv.push_back(part.get<std::string>());
    }
    read.emplace_back(id, std::move(argv));
  }
  return read;
}

namespace {

// The known adapters (only the one named `only`, when given: finding each one runs programs).
std::vector<AdapterInfo> known_adapters(const AdapterOverrides& overrides,
                                        const std::string& only) {
  std::vector<AdapterInfo> adapters;
  for (const char* id : {"lldb", "debugpy"}) {
    if (!only.empty() && only != id) continue;
    bool overridden = false;
    for (const auto& entry : overrides) overridden = overridden || entry.first == id;
    if (overridden) {
      // The override decides the command: the search for the usual one is not needed.
      AdapterInfo adapter =
          std::string(id) == "lldb"
              ? AdapterInfo{"lldb", "lldb-vscode", {"c", "cpp", "rust"}, {}, false, "lldb-15"}
              : AdapterInfo{"debugpy", "debugpy", {"python"}, {}, false, "python3-debugpy"};
      adapters.push_back(adapter);
    } else {
      adapters.push_back(std::string(id) == "lldb" ? lldb_adapter() : debugpy_adapter());
    }
  }
  // Fills in the command left empty above and looks for its program. An id that is not built in,
  // such as `gdb`, becomes a record of its own with the id as its name and its language, and no
  // package.
  for (const auto& [id, command] : overrides) {
    if (!only.empty() && only != id) continue;
    bool known = false;
    for (auto& adapter : adapters) {
      if (adapter.id != id) continue;
      known = true;
      adapter.command = command;
      adapter.found = installed(command[0]);
    }
    if (!known) {
      adapters.push_back({id, id, {id}, command, installed(command[0]), ""});
    }
  }
  return adapters;
}

}  // namespace

std::vector<AdapterInfo> list_adapters(const AdapterOverrides& overrides) {
  return known_adapters(overrides, "");
}

Result<AdapterInfo> find_adapter(const std::string& id, const AdapterOverrides& overrides) {
  // With a non-empty id the other adapters are neither probed nor returned, so the first record is
  // the one asked for. An unknown id without an override gives an empty list and falls through to
  // the last error.
  for (auto& adapter : known_adapters(overrides, id)) {
    if (!adapter.found) {
      std::string text = "No debugger for " + display_language(adapter) + " found (" +
                         joined(adapter.command) + ")";
      if (!adapter.package.empty()) text += ": install the package " + adapter.package;
      return fail(text);
    }
    return adapter;
  }
  return fail("There is no debugger named \"" + id + "\"");
}

}  // namespace veltrane::debug
