/*
 * Checks the AI commands from the outside, through the dispatcher and through the program's
 * `--invoke` mode, with a scripted local server in place of both services. The server's address
 * reaches the clients through environment variables: the first test sets them in its own process,
 * the second passes them to the program it starts. A single reply body carries an Ollama and a
 * Gemini answer, so the order in which requests arrive does not matter.
 */
#include "ai/ai_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "ai/test_http_server.h"
#include "app/all_commands.h"
#include "app/program_for_tests.h"
#include "commands/dispatcher.h"

namespace veltrane {
namespace {

using testing::http_response;
using testing::ScriptedHttpServer;

// One body that both clients understand.
const std::string kBothAnswers =
    R"({"response":"from ollama","candidates":[{"content":{"parts":[{"text":"from gemini"}]}}]})";

TEST(AiCommands, TwoCallsAreInFlightAtOnce) {
  // The server answers only once both requests are in: calls served one after the other would
  // never both be answered.
  ScriptedHttpServer server({{http_response("200 OK", kBothAnswers)}}, 2);
  ::setenv("OLLAMA_HOST", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  ::setenv("VELTRANE_GEMINI_BASE_URL", server.base_url().c_str(), 1);
  Dispatcher dispatcher(build_command_table(), AppContext{});

  // The callbacks capture these promises by reference, so both must outlive the replies.
  std::promise<Result<Json>> ollama, gemini;
  dispatcher.dispatch("ollama_chat", Json{{"model", "llama3"}, {"prompt", "hi"}},
                      [&](Result<Json> reply) { ollama.set_value(std::move(reply)); });
  dispatcher.dispatch("gemini_chat",
                      Json{{"apiKey", "key"}, {"model", "gemini-2.5-flash"}, {"prompt", "hi"}},
                      [&](Result<Json> reply) { gemini.set_value(std::move(reply)); });
  // An immediate command is answered while both wait.
  auto version = dispatcher.call("app_version", Json::object());
  ASSERT_TRUE(version.ok());

  // Both replies are awaited before the variables are unset, because the handlers read the
  // environment when they run, not when they are dispatched.
  auto ollama_reply = ollama.get_future().get();
  auto gemini_reply = gemini.get_future().get();
  ::unsetenv("OLLAMA_HOST");
  ::unsetenv("VELTRANE_GEMINI_BASE_URL");
  ASSERT_TRUE(ollama_reply.ok()) << ollama_reply.error();
  ASSERT_TRUE(gemini_reply.ok()) << gemini_reply.error();
  EXPECT_EQ(*ollama_reply, Json("from ollama"));
  EXPECT_EQ(*gemini_reply, Json("from gemini"));
  EXPECT_TRUE(server.gathered());
}

TEST(AiCommands, AnswerThroughInvoke) {
  ScriptedHttpServer server({{http_response("200 OK", kBothAnswers)}});
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int code;
  };
  // The fourth case has a blank key and an unknown model, and the key's error wins. In the last
  // one the key is absent altogether, so argument decoding refuses it before the handler runs.
  const Case cases[] = {
      {{"ollama_chat", R"({"model":"llama3","prompt":"hi"})"}, "\"from ollama\"\n", "", 0},
      {{"gemini_chat", R"({"apiKey":"k","model":"gemini-2.0-flash","prompt":"hi"})"},
       "\"from gemini\"\n",
       "",
       0},
      {{"ollama_chat", R"({"model":"bad model","prompt":"  "})"}, "", "Введите запрос для ИИ\n", 1},
      {{"gemini_chat", R"({"apiKey":" ","model":"x","prompt":"hi"})"},
       "",
       "Добавь Google Gemini API key\n",
       1},
      {{"gemini_chat", R"({"model":"gemini-2.0-flash","prompt":"hi"})"},
       "",
       "command gemini_chat missing required key apiKey\n",
       1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--invoke"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = testing::run_program(args, {{"OLLAMA_HOST", server.base_url()},
                                           {"VELTRANE_GEMINI_BASE_URL", server.base_url()}});
    // Answers go to standard output as JSON, hence the quotes; errors go to standard error as
    // plain text with exit code 1.
    EXPECT_EQ(run.out, c.out) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
    EXPECT_EQ(run.code, c.code) << c.args[1];
  }
  // Two of the five cases are valid; the other three must be refused without a request.
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace veltrane
