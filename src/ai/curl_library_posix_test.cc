#include "ai/curl_library.h"

#include <gtest/gtest.h>

#include "app/program_for_tests.h"

namespace veltrane {
namespace {

// The dynamic loader's own account of what it mapped (LD_DEBUG=libs) tells whether a run of the
// program loaded libcurl.
bool run_loads_curl(std::vector<std::string> args) {
  auto run =
      testing::run_program(std::move(args), {{"LD_DEBUG", "libs"}, {"OLLAMA_HOST", "127.0.0.1:9"}});
  return run.err.find("libcurl.so") != std::string::npos;
}

TEST(CurlLibrary, LoadedOnlyWhenAnAiCommandRuns) {
  EXPECT_FALSE(run_loads_curl({"--invoke", "app_version"}));
  EXPECT_FALSE(run_loads_curl({"--invoke", "edition_info"}));
  // Port 9 refuses the connection; the point is that the transport was reached.
  EXPECT_TRUE(run_loads_curl({"--invoke", "ollama_chat", R"({"prompt":"hi","model":"m"})"}));
}

TEST(CurlLibrary, LoadsOnceAndStaysLoaded) {
  auto first = curl_library();
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = curl_library();
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*first, *second);
  EXPECT_TRUE(curl_library_loaded());
}

}  // namespace
}  // namespace veltrane
