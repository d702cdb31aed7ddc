#pragma once

// The command table as data: each command's name, typed arguments, lane and handler. Argument
// decoding is generic and produces the exact rejection texts.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace veltrane {

class StreamHub;

// kObject and kOptionalObject take a JSON object as it is (a message to pass on, a table of
// settings); the handler checks its members.
enum class ArgType { kString, kBoolean, kOptionalString, kObject, kOptionalObject };

// Where a command runs (see Dispatcher).
enum class Lane {
  kImmediate,  // answered at once on the calling thread
  kWorkspace,  // one serial worker, arrival order: files, project, add-ons
  kGit,        // a serial worker of its own for Git, so a slow hook never holds up a save
  kRunner,     // a serial worker of its own for shell commands
  kConcurrent  // a small pool of workers: the AI services
};

struct ArgSpec {
  std::string key;
  ArgType type;
};

// Arguments after decoding: every declared key is present with its declared type.
class Args {
 public:
  const std::string& str(const std::string& key) const { return strings_.at(key); }
  bool boolean(const std::string& key) const { return booleans_.at(key); }
  const std::optional<std::string>& optional_str(const std::string& key) const {
    return optionals_.at(key);
  }
  // An object argument; an optional one left out or null is an empty object.
  const Json& object(const std::string& key) const { return objects_.at(key); }

  void set_string(const std::string& key, std::string value) { strings_[key] = std::move(value); }
  void set_boolean(const std::string& key, bool value) { booleans_[key] = value; }
  void set_optional(const std::string& key, std::optional<std::string> value) {
    optionals_[key] = std::move(value);
  }
  void set_object(const std::string& key, Json value) { objects_[key] = std::move(value); }

 private:
  std::map<std::string, std::string> strings_;
  std::map<std::string, bool> booleans_;
  std::map<std::string, std::optional<std::string>> optionals_;
  std::map<std::string, Json> objects_;
};

// The folder and files named on the command line, resolved when the program starts.
// A file named with a place in it (`main.c:42`, `main.c:42:7`).
struct StartupPlace {
  std::string file;
  int line = 1;    // from 1
  int column = 0;  // from 1; 0 when none was named
};

struct StartupPaths {
  std::optional<std::string> folder;  // the first folder named
  std::optional<std::string> remote;  // the first remote folder named (ssh://…), in its plain form
  std::vector<std::string> files;     // the files named, in order
  std::vector<StartupPlace> places;   // the files among them named at a line
  std::vector<std::string> errors;    // one error text per path that could not be resolved
};

using Completion = std::function<void(Result<Json>)>;

// Sends some commands elsewhere (to the machine a remote folder is on) instead of running them
// here. `forward` takes the call and returns true, or leaves it and returns false.
class CommandRouter {
 public:
  virtual ~CommandRouter() = default;
  virtual bool forward(const std::string& name, const Json& args, Completion& done) = 0;
};

// What the process knows that commands may need.
struct AppContext {
  std::filesystem::path data_folder;  // the per-user data folder
  // Finds the resources folder of an installed copy afresh on every call; unset or empty result:
  // a standalone copy.
  std::function<std::optional<std::filesystem::path>()> locate_resources;
  StartupPaths startup_paths;  // empty without a window
  // Where commands open streams to the page; unset where nothing can receive them.
  std::shared_ptr<StreamHub> streams;
  // Where the calls for a remote folder go; unset where there is none.
  std::shared_ptr<CommandRouter> router;
};

using Handler = std::function<Result<Json>(const Args&, const AppContext&)>;

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  Lane lane;
  Handler handler;
};

class CommandTable {
 public:
  void add(CommandSpec spec);
  // Exact, case-sensitive lookup; nullptr when the name is not in the table.
  const CommandSpec* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<CommandSpec> commands_;
};

// A command's success value as JSON: no value is null, a text is a JSON string, a record is
// written by the `to_json` of its type.
inline Json reply_value(const Ok&) { return nullptr; }
inline Json reply_value(const std::string& text) { return text; }
template <class Record>
Json reply_value(const Record& record) {
  return to_json(record);
}

// A command's reply: its value as JSON, or its error text unchanged.
template <class T>
Result<Json> to_reply(Result<T> result) {
  if (!result) return std::move(result).take_error();
  return reply_value(result.value());
}

// Decodes `args` for `spec` with the dispatcher's rejection texts.
Result<Args> decode_args(const CommandSpec& spec, const Json& args);

// The text for a name that is not in the table.
std::string command_not_found_text(std::string_view name);

}  // namespace veltrane
