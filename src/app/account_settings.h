#pragma once

// The two settings of the optional user account: the account service's project address and its
// publishable client key. They come from `account.json` in the data folder, else from the values
// given when the program was built (both empty unless set), and reach the page through the
// `account_config` command and the window's Content-Security-Policy.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "commands/command_table.h"

namespace veltrane {

// The file name inside the data folder.
inline constexpr const char* kAccountSettingsFile = "account.json";

struct AccountSettings {
  std::string url;              // "https://host[:port][/path]" without a trailing "/", or ""
  std::string publishable_key;  // or ""
  // Why the settings could not be taken; url and key are then both empty. Never holds a key.
  std::optional<std::string> error;
};

// The values given at build time (VELTRANE_ACCOUNT_URL, VELTRANE_ACCOUNT_PUBLISHABLE_KEY), taken
// through the same checks as the file.
AccountSettings built_in_account_settings();

// Checks and tidies one pair of values (whitespace trimmed, trailing "/" of the address removed).
// Both empty: the account is off, no error. `source` names where they came from in error texts.
AccountSettings check_account_settings(std::string_view source, std::string_view url,
                                       std::string_view publishable_key);

// Reads `account.json` from `data_folder`: {"url": string, "publishableKey": string}, nothing else.
// A missing file gives `defaults`; every other problem an error naming the file. Never fails.
AccountSettings read_account_settings(const std::filesystem::path& data_folder,
                                      const AccountSettings& defaults);

// The origin ("scheme://host[:port]", lower-cased) of a checked address; nullopt for "".
std::optional<std::string> account_origin(std::string_view url);

// {"url": string, "publishableKey": string, "error": string or null}
Json to_json(const AccountSettings& settings);

// `account_config`: no arguments, answers at once with the settings read afresh.
void register_account_settings_command(CommandTable& table);

}  // namespace veltrane
