/*
 * Runs gemini_chat against a scripted local server and compares both what it returns and what the
 * server received. The tests cover the order of the input checks, the exact request sent, the
 * outcome for many kinds of reply, and failures of the connection. Several also count the recorded
 * requests, which shows that refused input was stopped before sending, or search for the key in
 * error texts and in other headers, where it must not appear.
 */
#include "ai/gemini_client.h"

#include <gtest/gtest.h>

#include "ai/test_http_server.h"

namespace veltrane {
namespace {

using testing::http_response;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;

using namespace std::chrono_literals;

const std::string kAnswer =
    R"({"candidates":[{"content":{"parts":[{"text":"Ответ"}],"role":"model"},"finishReason":"STOP"}]})";

// The added slash makes these tests also cover the trimming in gemini_endpoint; without it the
// expected target would start with two slashes.
GeminiOptions options_for(const ScriptedHttpServer& server,
                          std::chrono::milliseconds timeout = 10s) {
  return {server.base_url() + "/", timeout};
}

TEST(GeminiChat, ChecksKeyThenModelThenSizeBeforeSending) {
  ScriptedHttpServer server({{http_response("200 OK", kAnswer)}});
  struct Case {
    std::string key;
    std::string model;
    std::string prompt;
    const char* error;  // nullptr: sent
  };
  // Cases with several faults fix the order of the checks. The first has a blank key, an unknown
  // model and 120001 bytes, and must report the key; the third has a good key and reports the
  // model. The pair of 120001 and 120000 bytes marks the limit, which is inclusive. An empty
  // prompt is sent.
  const Case cases[] = {
      {" \t\n", "Gemini", std::string(120001, 'a'), "Добавь Google Gemini API key"},
      {"", "gemini-2.5-flash", "hi", "Добавь Google Gemini API key"},
      {"k", "Gemini-2.5-flash", std::string(120001, 'a'), "Недопустимая модель Gemini"},
      {"k", "gemini-2.5-flash ", "hi", "Недопустимая модель Gemini"},
      {"k", " gemini-2.5-pro", "hi", "Недопустимая модель Gemini"},
      {"k", "gemini-1.5-pro", "hi", "Недопустимая модель Gemini"},
      {"k", "gemini-2.0-flash", std::string(120001, 'a'), "Слишком длинный запрос"},
      {"k", "gemini-2.0-flash", std::string(120000, 'a'), nullptr},
      {"k", "gemini-2.5-flash", "", nullptr},
      {"k", "gemini-2.5-pro", "hi", nullptr},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    auto answer = gemini_chat(c.key, c.model, c.prompt, options_for(server));
    if (c.error == nullptr) {
      ++sent;
      ASSERT_TRUE(answer.ok()) << c.model << ": " << answer.error();
      EXPECT_EQ(*answer, "Ответ");
    } else {
      ASSERT_FALSE(answer.ok()) << c.model;
      EXPECT_EQ(answer.error(), c.error) << c.model;
    }
  }
  // Three cases have no error, so three requests are expected; a refused case that still reached
  // the server would raise the count.
  EXPECT_EQ(server.requests().size(), sent);
}

TEST(GeminiChat, SendsTheKeyOnlyInItsHeader) {
  ScriptedHttpServer server({{http_response("200 OK", kAnswer)}});
  // The key has whitespace on both sides, and the prompt has quotes, Cyrillic and a line break, to
  // check trimming and JSON escaping together.
  auto answer = gemini_chat("  AIza-secret_123 \n", "gemini-2.5-pro", "Объясни \"код\"\n",
                            options_for(server));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, "Ответ");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1beta/models/gemini-2.5-pro:generateContent");
  EXPECT_EQ(request.header("x-goog-api-key"), "AIza-secret_123");
  EXPECT_EQ(request.header("content-type"), "application/json");
  // Compared as text, so member order, compact form and number formatting are fixed as well as the
  // values. Cyrillic stays as UTF-8 and is not escaped.
  EXPECT_EQ(request.body, R"({"contents":[{"parts":[{"text":"Объясни \"код\"\n"}],"role":"user"}],)"
                          R"("generationConfig":{"maxOutputTokens":4096,"temperature":0.35}})");
  for (const auto& [name, value] : request.headers) {
    // "secret" is part of the key, so finding it in another header would mean the key had leaked
    // there. Target and body are covered by the exact comparisons above.
    if (name != "x-goog-api-key") {
      EXPECT_EQ(value.find("secret"), std::string::npos) << name;
    }
  }
}

TEST(GeminiChat, KeyThatCannotBeAHeaderValueNeverReachesTheWire) {
  ScriptedHttpServer server({{http_response("200 OK", kAnswer)}});
  // The control characters sit inside the key, where trimming cannot remove them. The NUL case
  // passes its length, 11, because a plain C string would end after "AIza".
  for (const std::string& key :
       std::vector<std::string>{"AIza\r\nX-Injected: 1", "AIza\nsecret", "AIza\x01secret",
                                std::string("AIza\0secret", 11), "AIza\x7fsecret"}) {
    auto answer = gemini_chat(key, "gemini-2.5-flash", "hi", options_for(server));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(),
              "Ошибка соединения с Gemini: the API key contains characters that cannot stand in "
              "an HTTP header (line breaks or other control characters)");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(GeminiChat, MapsEveryReplyToOneOutcome) {
  const std::string no_text = "Gemini не вернул текст (проверь фильтры безопасности и лимиты)";
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool ok;
    std::string text;
    // Set where the text after the prefix comes from the JSON parser or the HTTP client, whose
    // wording is not fixed here.
    bool prefix_only = false;
  };
  // The last two cases break off at different stages. One promises 50 bytes and delivers six, so
  // the failure is in the body; the other sends nothing, so it is a connection error.
  const Case cases[] = {
      {"first part of first candidate",
       {http_response("200 OK",
                      R"({"candidates":[{"content":{"parts":[{"text":"one"},{"text":"two"}]}},)"
                      R"({"content":{"parts":[{"text":"three"}]}}]})")},
       true,
       "one"},
      {"blocked prompt",
       {http_response("200 OK", R"({"promptFeedback":{"blockReason":"SAFETY"}})")},
       false,
       no_text},
      {"candidate without parts",
       {http_response("200 OK", R"({"candidates":[{"finishReason":"SAFETY"}]})")},
       false,
       no_text},
      {"empty text",
       {http_response("200 OK", R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})")},
       false,
       no_text},
      {"text of another type",
       {http_response("200 OK", R"({"candidates":[{"content":{"parts":[{"text":7}]}}]})")},
       false,
       no_text},
      {"rejected key",
       {http_response(
           "400 Bad Request",
           R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})")},
       false,
       "Gemini HTTP 400: API key not valid. Please pass a valid API key."},
      {"error without message",
       {http_response("429 Too Many Requests", R"({"error":{"code":429}})")},
       false,
       "Gemini HTTP 429: Неизвестная ошибка"},
      {"message of another type",
       {http_response("500 Internal Server Error", R"({"error":{"message":1}})")},
       false,
       "Gemini HTTP 500: Неизвестная ошибка"},
      {"outage page",
       {http_response("503 Service Unavailable", "<html>Service Unavailable</html>", "text/html")},
       false,
       "Некорректный ответ Gemini: error decoding response body: ",
       true},
      {"success body not json",
       {http_response("200 OK", "nope", "text/plain")},
       false,
       "Некорректный ответ Gemini: error decoding response body: ",
       true},
      {"body that never ends",
       {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"cand", true},
       false,
       "Некорректный ответ Gemini: ",
       true},
      {"no answer at all", {"", true}, false, "Ошибка соединения с Gemini: ", true},
  };
  for (const Case& c : cases) {
    // A new server for each case keeps the replies apart. The short timeout is what ends the two
    // cases in which the server leaves the reply unfinished.
    ScriptedHttpServer server({c.reply});
    auto answer =
        gemini_chat("secret-key-42", "gemini-2.5-flash", "hi", options_for(server, 700ms));
    ASSERT_EQ(answer.ok(), c.ok) << c.name << ": " << (answer.ok() ? *answer : answer.error());
    const std::string& got = c.ok ? *answer : answer.error();
    if (c.prefix_only) {
      EXPECT_TRUE(got.starts_with(c.text)) << c.name << ": " << got;
      // The prefix alone is not enough; some description must follow it.
      EXPECT_GT(got.size(), c.text.size()) << c.name << ": the client's text is missing";
    } else {
      EXPECT_EQ(got, c.text) << c.name;
    }
    // Checked for answers and errors alike, since error texts are shown to the user.
    EXPECT_EQ(got.find("secret-key-42"), std::string::npos) << c.name;
  }
}

TEST(GeminiChat, DeeplyNestedReplyIsAnError) {
  // Dropping the first brace of kAnswer lets its members follow `x` in one object. The reply is
  // therefore valid JSON with a usable answer, and the 70000 nested arrays are the sole reason to
  // refuse it.
  ScriptedHttpServer server(
      {{http_response("200 OK", R"({"x":)" + std::string(70000, '[') + std::string(70000, ']') +
                                    "," + kAnswer.substr(1))}});
  auto answer = gemini_chat("key", "gemini-2.5-flash", "hi", options_for(server));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(),
            "Некорректный ответ Gemini: error decoding response body: JSON nested deeper than 256 "
            "levels");
}

TEST(GeminiChat, UnreachableServiceIsAConnectionError) {
  // Port 1 on the local machine normally has no listener, so the connection is refused at once;
  // the five seconds are just an upper bound.
  GeminiOptions options{"http://127.0.0.1:1", 5s};
  auto answer = gemini_chat("secret-key-42", "gemini-2.5-flash", "hi", options);
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(answer.error().starts_with("Ошибка соединения с Gemini: ")) << answer.error();
  EXPECT_EQ(answer.error().find("secret-key-42"), std::string::npos);
}

}  // namespace
}  // namespace veltrane
