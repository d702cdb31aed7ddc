/*
 * Combines a fixed table of servers with the user's command overrides, looks up which programs can
 * be run, and answers queries on the result. `read_overrides` checks the page's JSON before its
 * list reaches `list_servers`, which rebuilds the whole list on each call; `find_server` runs that
 * and turns an unusable entry into an error text. The state kept between calls is the constant
 * table and a mutex-guarded memory of programs that have answered `--version`. `find_root` stands
 * apart and looks only at folders.
 */
#include "lsp/server_table.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/child_process.h"

namespace veltrane::lsp {
namespace {

using Overrides = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct BuiltIn {
  const char* id;
  const char* name;
  std::vector<std::string> languages;
  std::vector<std::string> command;
  std::vector<std::string> fallback;  // started instead when `command` is not installed
  std::vector<std::string> root_markers;
  // Set when the program may be a stand-in: asked for its version before it counts as found, and
  // this is said when it fails.
  const char* missing_when_no_version = nullptr;
};

// Allocated once and never freed, so references into the table stay valid even while static
// objects are destroyed at program end.
const std::vector<BuiltIn>& built_in_servers() {
  static const auto* table = new std::vector<BuiltIn>{
      {"clangd",
       "clangd",
       {"c", "cpp"},
       {"clangd"},
       {},
       {"compile_commands.json", "compile_flags.txt", ".clangd"}},
      {"pylsp",
       "pylsp",
       {"python"},
       {"pylsp"},
       {"pyright-langserver", "--stdio"},
       {"pyproject.toml", "setup.py", "setup.cfg"}},
      {"rust-analyzer",
       "rust-analyzer",
       {"rust"},
       {"rust-analyzer"},
       {},
       {"Cargo.toml"},
       "rust-analyzer is not installed for this toolchain"},
      {"gopls", "gopls", {"go"}, {"gopls"}, {}, {"go.mod"}},
  };
  return *table;
}

// Only the program, `command[0]`, is looked up; the arguments play no part. The first test also
// keeps an empty list from being indexed.
bool installed(const std::vector<std::string>& command) {
  if (command.empty() || command[0].empty()) return false;
  ChildSpec spec;
  spec.program = command[0];
  return resolve_program(spec).ok();
}

constexpr auto kVersionTimeout = std::chrono::seconds(3);

// Whether `program --version` answers (exit code 0) within the time-out; a program that does not
// answer in time has its group ended.
bool answers_version(const std::string& program) {
  ChildControl control(std::chrono::milliseconds(200));
  ChildSpec spec;
  spec.program = program;
  spec.arguments = {"--version"};
  // The output itself is never looked at, only whether the program ended by itself with code 0, so
  // small limits are enough.
  spec.stdout_limit = 4096;
  spec.stderr_limit = 4096;
  spec.own_process_group = true;
  spec.stop_reading_at_exit = true;
  spec.control = &control;
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  // `run_child` blocks this thread, so a second one keeps the time. The predicate makes it return
  // at once if the child finished before the wait began, and ignores spurious wake-ups.
  std::thread timer([&] {
    std::unique_lock lock(mutex);
    if (!done_changed.wait_for(lock, kVersionTimeout, [&] { return done; })) control.stop();
  });
  auto output = run_child(spec);
  {
    // Set under the mutex so that the timer cannot test `done`, miss the change and then sleep
    // through the notification. The join must come before the function returns, because the timer
    // uses `control`, `mutex` and `done` by reference.
    std::lock_guard lock(mutex);
    done = true;
  }
  done_changed.notify_all();
  timer.join();
  // A child stopped by the timer counts as no answer, whatever exit code it left.
  return output.ok() && !output->stopped && output->exit_code == 0;
}

// Asks the program file for its version once while it stays the same file: answers are kept by
// path, size and modification time. A failed answer is asked again next time, so that a
// component installed meanwhile is found.
bool version_answered(const std::string& path) {
  namespace fs = std::filesystem;
  // The time and size are read before the program is run. If the file is replaced during the
  // question, the old values are stored and the next call asks again.
  std::error_code error;
  auto when = fs::last_write_time(path, error);
  if (error) return false;
  auto size = fs::file_size(path, error);
  if (error) return false;
  static std::mutex mutex;
  static auto* answered = new std::map<std::string, std::pair<fs::file_time_type, std::uintmax_t>>;
  {
    // The lock is not held while the program runs, so a slow one does not block lookups of others.
    // Two callers may therefore ask the same program at once, and both store their answer.
    std::lock_guard lock(mutex);
    auto known = answered->find(path);
    if (known != answered->end() && known->second == std::make_pair(when, size)) return true;
  }
  if (!answers_version(path)) return false;
  std::lock_guard lock(mutex);
  (*answered)[path] = {when, size};
  return true;
}

// Sets `found`, and `missing` for a program that is there but cannot serve.
void check_installed(ServerInfo& server, const char* missing_when_no_version) {
  server.found = installed(server.command);
  if (!server.found || missing_when_no_version == nullptr) return;
  ChildSpec spec;
  spec.program = server.command[0];
  // The resolved path is what is asked and remembered, so a different file found first on a later
  // search is asked separately.
  auto path = resolve_program(spec);
  if (path && version_answered(*path)) return;
  // `installed` had set this to true. `missing` is filled only on this path, which lets
  // `find_server` tell "there but unusable" from "not there".
  server.found = false;
  server.missing = missing_when_no_version;
}

// The result points into `overrides` and is valid only as long as that list is.
const std::vector<std::string>* override_for(const Overrides& overrides, const std::string& id) {
  for (const auto& [key, command] : overrides) {
    if (key == id) return &command;
  }
  return nullptr;
}

}  // namespace

Json to_json(const ServerInfo& server) {
  Json record = Json::object();
  record["id"] = server.id;
  record["name"] = server.name;
  record["languages"] = server.languages;
  record["command"] = server.command;
  record["found"] = server.found;
  record["rootMarkers"] = server.root_markers;
  if (!server.missing.empty()) record["missing"] = server.missing;
  if (!server.path.empty()) record["path"] = server.path;
  return record;
}

Result<Overrides> read_overrides(const Json& overrides) {
  Overrides list;
  if (overrides.is_null()) return list;
  const std::string shape = "A language server's command is a list of texts, for example ";
  if (!overrides.is_object()) {
    return fail(shape + "{\"clangd\": [\"clangd-17\"]}");
  }
  for (const auto& [id, command] : overrides.items()) {
    if (id.empty()) return fail("A language server needs an id");
    std::vector<std::string> argv;
    // Stopping at the first part that is not a text leaves `argv` shorter than `command`, which
    // the size test below rejects. For example ["clangd", 5] gives 1 against 2 and becomes an
    // error rather than a shortened command.
    if (command.is_array()) {
      for (const auto& part : command) {
        if (!part.is_string()) break;
        argv.push_back(part.get<std::string>());
      }
    }
    if (!command.is_array() || argv.size() != command.size() || argv.empty() || argv[0].empty()) {
      return fail(shape + "{\"" + id + "\": [\"" + id + "\"]}");
    }
    list.emplace_back(id, std::move(argv));
  }
  return list;
}

std::vector<ServerInfo> list_servers(const Overrides& overrides) {
  std::vector<ServerInfo> servers;
  for (const auto& built_in : built_in_servers()) {
    ServerInfo server{built_in.id,
                      built_in.name,
                      built_in.languages,
                      built_in.command,
                      false,
                      built_in.root_markers,
                      {}};
    // An override is final: if its program is not found, the server is listed as not found and the
    // built-in fallback is not tried.
    if (const auto* command = override_for(overrides, built_in.id)) {
      server.command = *command;
      check_installed(server, built_in.missing_when_no_version);
    } else {
      check_installed(server, built_in.missing_when_no_version);
      // With no pylsp but pyright-langserver installed, the entry keeps the id "pylsp" and takes
      // the command pyright-langserver --stdio. With neither, the command stays pylsp, so the
      // error text names the first choice.
      if (!server.found && !built_in.fallback.empty() && installed(built_in.fallback)) {
        server.command = built_in.fallback;
        server.found = true;
      }
    }
    servers.push_back(std::move(server));
  }
  for (const auto& [id, command] : overrides) {
    bool known = false;
    // Overrides of built-in ids were applied above; adding them here would list those servers
    // twice.
    for (const auto& built_in : built_in_servers()) known = known || id == built_in.id;
    if (known) continue;
    // An override "foo" becomes id, name and sole language "foo". It has no root markers, so
    // `find_root` gives the opened folder for it, and its version is not asked.
    servers.push_back({id, id, {id}, command, installed(command), {}, {}});
  }
  // Where each program found is, for the person to see which one runs.
  for (auto& server : servers) {
    if (!server.found) continue;
    ChildSpec spec;
    spec.program = server.command[0];
    if (auto path = resolve_program(spec)) server.path = *path;
  }
  return servers;
}

std::string language_display_name(const ServerInfo& server) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"c", "C++"}, {"cpp", "C++"}, {"python", "Python"}, {"rust", "Rust"}, {"go", "Go"}};
  if (server.languages.empty()) return server.id;
  // The first language decides: clangd lists "c" before "cpp", and both map to "C++".
  for (const auto& [language, name] : kNames) {
    if (server.languages.front() == language) return name;
  }
  return server.languages.front();
}

Result<ServerInfo> find_server(const std::string& id, const Overrides& overrides) {
  for (auto& server : list_servers(overrides)) {
    if (server.id != id) continue;
    // Tested before `found`, which is false here as well; otherwise the general "not found" text
    // would hide the specific reason.
    if (!server.missing.empty()) return fail(server.missing);
    if (!server.found) {
      return fail("No language server for " + language_display_name(server) + " found (" +
                  server.command.front() + ")");
    }
    return std::move(server);
  }
  return fail("There is no language server named \"" + id + "\"");
}

std::string find_root(const std::string& folder, const std::string& file,
                      const std::vector<std::string>& markers) {
  namespace fs = std::filesystem;
  fs::path top = fs::path(folder).lexically_normal();
  // "/w/" normalizes to a path with an empty last part; its parent is "/w", the form the walk
  // below compares with. The root "/" has no relative part and is left alone.
  if (!top.has_filename() && top.has_relative_path()) top = top.parent_path();
  // Joining an absolute `file` replaces `top`, while a relative one is taken as inside it. With
  // `top` "/w", "/w/a/b.cc" gives "/w/a".
  fs::path here = (top / fs::path(file)).lexically_normal().parent_path();
  // Only folders inside `top` are searched.
  auto relative = here.lexically_relative(top);
  // The test is on the path text alone, without following links. From "/w", a file in "/x" gives
  // "../x", whose first part is "..", so `folder` is returned.
  if (file.empty() || relative.empty() || *relative.begin() == "..") return folder;
  while (true) {
    for (const auto& marker : markers) {
      std::error_code error;
      if (fs::exists(here / marker, error)) {
        std::string found = here.string();
        if (found.size() > 1 && found.back() == '/') found.pop_back();
        return found;
      }
    }
    // Tested after the markers, so `top` itself is searched too before the walk ends.
    if (here == top || !here.has_parent_path() || here.parent_path() == here) break;
    here = here.parent_path();
  }
  return folder;
}

}  // namespace veltrane::lsp
