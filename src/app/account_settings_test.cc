/*
 * Runs the settings code against real files in temporary folders and compares address, key and
 * error text exactly. A table covers the accepted and refused forms of the file; the other tests
 * cover a path that cannot be read, the build-time values, the origin taken from an address, and
 * the `account_config` command as found in the full command table. Messages are compared in full,
 * so a new wording in the settings code has to be repeated here.
 */
#include "app/account_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/all_commands.h"
#include "base/test_folder.h"
#include "commands/dispatcher.h"

namespace veltrane {
namespace {

using testing::TestFolder;

// The length matters: in the "not JSON" row the second line has 20 characters before the key and
// 47 in it, so the parser runs out of text at column 68. A key of another length changes that
// expected error.
constexpr const char* kKey = "sb_publishable_Q2xhcmFJc0FLZXlGb3JUZXN0c09ubHkx";
// A token whose payload is {"role":"service_role"}, and one whose payload is {"role":"anon"}.
constexpr const char* kServiceToken = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoic2VydmljZV9yb2xlIn0.c2ln";
// The key check reads the role from the part between the dots alone, so the tokens need no genuine
// signature.
constexpr const char* kAnonToken = "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2ln";

// One row: the file's text and the exact result. Rows that expect an error expect an empty url and
// key with it.
struct Case {
  const char* name;
  std::optional<std::string> file;  // account.json's text; nullopt: no file
  std::string url;
  std::string key;
  std::optional<std::string> error;
};

// The defaults differ from what the files hold, so the first row shows the fallback, and the
// others show that an existing file never mixes with it. Even the "both empty" row must give empty
// values, not the defaults: such a file turns a built-in account off.
TEST(ReadAccountSettings, FileCases) {
  AccountSettings defaults{"https://built.example.com", "sb_publishable_built", std::nullopt};
  const std::string key = kKey;
  const Case cases[] = {
      {"missing file", std::nullopt, defaults.url, defaults.publishable_key, std::nullopt},
      {"valid", R"({"url": "https://abc.supabase.co", "publishableKey": ")" + key + "\"}",
       "https://abc.supabase.co", key, std::nullopt},
      {"trimmed, trailing slashes removed, path kept",
       R"({"url": "  http://127.0.0.1:54321/base//  ", "publishableKey": "  )" + key + " \"}",
       "http://127.0.0.1:54321/base", key, std::nullopt},
      {"a legacy anon token is publishable",
       std::string(R"({"url": "https://a.b", "publishableKey": ")") + kAnonToken + "\"}",
       "https://a.b", kAnonToken, std::nullopt},
      {"both empty: off", R"({"url": "", "publishableKey": " "})", "", "", std::nullopt},
      {"not JSON", "{\"url\": \"https://a.b\",\n \"publishableKey\": \"" + key, "", "",
       "account.json: the file is not valid JSON (line 2, column 68)"},
      {"not an object", "[]", "", "",
       "account.json: the file must hold one object {\"url\": …, \"publishableKey\": …}"},
      {"wrong type", R"({"url": "https://a.b", "publishableKey": 5})", "", "",
       "account.json: \"publishableKey\" must be a string"},
      {"missing member", R"({"url": "https://a.b"})", "", "",
       "account.json: \"publishableKey\" is missing"},
      {"extra member", R"({"url": "https://a.b", "publishableKey": "k", "serviceKey": "x"})", "",
       "",
       "account.json: unknown setting \"serviceKey\"; only \"url\" and \"publishableKey\" belong "
       "here"},
      {"one empty", R"({"url": "https://a.b", "publishableKey": ""})", "", "",
       "account.json: \"publishableKey\" is empty"},
      {"not http", R"({"url": "ftp://a.b", "publishableKey": "k"})", "", "",
       "account.json: \"url\" must be an http or https address"},
      {"no host", R"({"url": "https:///x", "publishableKey": "k"})", "", "",
       "account.json: \"url\" must name a host (and optionally a port 1-65535)"},
      {"bad port", R"({"url": "https://a.b:70000", "publishableKey": "k"})", "", "",
       "account.json: \"url\" must name a host (and optionally a port 1-65535)"},
      {"user info", R"({"url": "https://me:pw@a.b", "publishableKey": "k"})", "", "",
       "account.json: \"url\" must be a plain address: no spaces, user name, query or fragment"},
      {"query", R"({"url": "https://a.b/?x=1", "publishableKey": "k"})", "", "",
       "account.json: \"url\" must be a plain address: no spaces, user name, query or fragment"},
      {"odd key characters", R"({"url": "https://a.b", "publishableKey": "k\"; x"})", "", "",
       "account.json: \"publishableKey\" may hold only letters, digits, '-', '_' and '.'"},
      {"secret key", R"({"url": "https://a.b", "publishableKey": "sb_secret_TopSecret123"})", "",
       "",
       "account.json: \"publishableKey\" holds a secret key; only the publishable key may be used"},
      {"service role token",
       std::string(R"({"url": "https://a.b", "publishableKey": ")") + kServiceToken + "\"}", "", "",
       "account.json: \"publishableKey\" holds a secret key; only the publishable key may be used"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as the expectations below are shared by all rows.
    SCOPED_TRACE(c.name);
    TestFolder dir;
    if (c.file) dir.write(kAccountSettingsFile, *c.file);
    AccountSettings settings = read_account_settings(dir.path(), defaults);
    EXPECT_EQ(settings.url, c.url);
    EXPECT_EQ(settings.publishable_key, c.key);
    EXPECT_EQ(settings.error, c.error);
    if (settings.error) {
      // No error may quote a key. This covers the secret key row; the next line looks for what
      // follows the 15-character prefix of kKey, which a parser message in the "not JSON" row
      // could have repeated.
      EXPECT_EQ(settings.error->find("TopSecret"), std::string::npos);
      EXPECT_EQ(settings.error->find(key.substr(15)), std::string::npos);
    }
  }
}

// A folder stands where the file should be. It exists, so it must not count as a missing file and
// fall back to the defaults.
TEST(ReadAccountSettings, UnreadableFileIsAnErrorNotAStop) {
  TestFolder dir;
  dir.make_folder(kAccountSettingsFile);
  AccountSettings settings = read_account_settings(dir.path(), built_in_account_settings());
#ifdef _WIN32
  // The C runtime refuses to open a folder as a file with EACCES.
  EXPECT_EQ(settings.error, "account.json: cannot be read: Permission denied (os error 13)");
#else
  EXPECT_EQ(settings.error, "account.json: cannot be read: Is a directory (os error 21)");
#endif
  EXPECT_EQ(settings.url, "");
}

// Holds for a build that was given no account values; one that sets them fails the first
// expectations.
TEST(AccountSettings, BuiltInDefaultsAreEmptyAndGiveNoPolicyOrigin) {
  AccountSettings settings = built_in_account_settings();
  EXPECT_EQ(settings.url, "");
  EXPECT_EQ(settings.publishable_key, "");
  EXPECT_EQ(settings.error, std::nullopt);
  EXPECT_EQ(account_origin(settings.url), std::nullopt);
  // The path goes, the port stays and the case is folded.
  EXPECT_EQ(account_origin("HTTPS://Abc.Supabase.co:8443/base"), "https://abc.supabase.co:8443");
}

TEST(AccountSettings, CommandAnswersTheRecordEvenForABrokenFile) {
  TestFolder dir;
  // The "n" could still begin `null`, so the parser gives up at the second character, hence column
  // 2 below.
  dir.write(kAccountSettingsFile, "not json");
  AppContext context;
  context.data_folder = dir.path();
  auto table = build_command_table();
  const CommandSpec* command = table.find("account_config");
  ASSERT_NE(command, nullptr);
  // Calls the handler directly, so the command's lane plays no part.
  auto reply = command->handler(Args(), context);
  ASSERT_TRUE(reply.ok());
  // The exact text also fixes the member order, which is the order in which to_json() adds them.
  EXPECT_EQ(
      reply->dump(),
      R"j({"url":"","publishableKey":"","error":"account.json: the file is not valid JSON (line 1, column 2)"})j");

  // The same command and context now see a new file, which shows that nothing is kept from the
  // first call.
  dir.write(kAccountSettingsFile,
            R"({"url": "https://a.b/", "publishableKey": "sb_publishable_x"})");
  reply = command->handler(Args(), context);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->dump(),
            R"({"url":"https://a.b","publishableKey":"sb_publishable_x","error":null})");
}

}  // namespace
}  // namespace veltrane
