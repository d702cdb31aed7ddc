/*
 * Builds the text list of commands and window facilities, one per line with their typed arguments;
 * the drafts command, for example, gives "drafts_write content:string".
 */
#include "app/command_list.h"

#include "commands/window_facilities.h"

namespace veltrane {
namespace {

std::string_view type_name(ArgType type) {
  switch (type) {
    case ArgType::kString:
      return "string";
    case ArgType::kBoolean:
      return "boolean";
    case ArgType::kOptionalString:
      return "string?";
    case ArgType::kObject:
      return "object";
    case ArgType::kOptionalObject:
      return "object?";
  }
  return "?";
}

}  // namespace

std::string command_list_text(const CommandTable& table) {
  std::string text;
  for (const auto& name : table.names()) {
    text += name;
    // The name comes from the table itself, so find has an entry to give and its result is used
    // unchecked.
    for (const auto& arg : table.find(name)->args) {
      text += " " + arg.key + ":";
      text += type_name(arg.type);
    }
    text += "\n";
  }
  for (const auto& facility : window_facilities::all()) {
    text += facility.name;
    for (const auto& arg : facility.args) {
      text += " ";
      text += arg.key;
      text += ":";
      text += arg.type;
    }
    text += "\n";
  }
  return text;
}

}  // namespace veltrane
