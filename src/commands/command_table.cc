/*
 * Keeps the commands in the order they were added and turns a call's JSON arguments into typed
 * ones. A caller finds the spec by name, then decodes the arguments against it before the handler
 * can read them. Decoding either fills in every declared key or fails with one text, so a handler
 * can look up its declared keys without checking for them.
 */
#include "commands/command_table.h"

#include <utility>

namespace veltrane {
namespace {

Error invalid_args(const CommandSpec& spec, const std::string& key, const Json& value,
                   const char* expected) {
  // With a key `path` and a command `open`, the value 5 gives: invalid args `path` for command
  // `open`: invalid type: integer `5`, expected a string.
  return fail("invalid args `" + key + "` for command `" + spec.name +
              "`: " + unexpected_json_text(value) + ", expected " + expected);
}

}  // namespace

// May move the stored specs, so pointers from an earlier find() must not be used after it.
void CommandTable::add(CommandSpec spec) { commands_.push_back(std::move(spec)); }

const CommandSpec* CommandTable::find(std::string_view name) const {
  // If a name was added twice, the first entry is the one found.
  for (const auto& command : commands_) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> result;
  for (const auto& command : commands_) result.push_back(command.name);
  return result;
}

Result<Args> decode_args(const CommandSpec& spec, const Json& args) {
  Args decoded;
  // Arguments that are not an object count as having no keys: required ones are reported missing,
  // optional ones get their empty value.
  const bool is_object = args.is_object();
  // Goes by the declared order and stops at the first failure. Keys the spec does not declare are
  // ignored.
  for (const auto& arg : spec.args) {
    const Json* value = nullptr;
    if (is_object) {
      auto it = args.find(arg.key);
      if (it != args.end()) value = &*it;
    }
    switch (arg.type) {
      case ArgType::kOptionalString:
        if (value == nullptr || value->is_null()) {
          // Stored even when absent, because Args looks keys up with at(), which throws for an
          // unknown key.
          decoded.set_optional(arg.key, std::nullopt);
        } else if (value->is_string()) {
          decoded.set_optional(arg.key, value->get<std::string>());
        } else {
          return invalid_args(spec, arg.key, *value, "a string");
        }
        break;
      case ArgType::kString:
        if (value == nullptr) {
          return fail("command " + spec.name + " missing required key " + arg.key);
        }
        // Null ends up here as a wrong type, not as a missing key.
        if (!value->is_string()) return invalid_args(spec, arg.key, *value, "a string");
        decoded.set_string(arg.key, value->get<std::string>());
        break;
      case ArgType::kBoolean:
        if (value == nullptr) {
          return fail("command " + spec.name + " missing required key " + arg.key);
        }
        if (!value->is_boolean()) return invalid_args(spec, arg.key, *value, "a boolean");
        decoded.set_boolean(arg.key, value->get<bool>());
        break;
      case ArgType::kOptionalObject:
        if (value == nullptr || value->is_null()) {
          decoded.set_object(arg.key, Json::object());
          break;
        }
        // A value that is present and not null follows the same rules as a required object.
        [[fallthrough]];
      case ArgType::kObject:
        if (value == nullptr) {
          return fail("command " + spec.name + " missing required key " + arg.key);
        }
        if (!value->is_object()) return invalid_args(spec, arg.key, *value, "a map");
        decoded.set_object(arg.key, *value);
        break;
    }
  }
  return decoded;
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace veltrane
