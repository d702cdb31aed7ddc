/*
 * Tests the Ollama client end to end over real sockets on the loopback interface. Most tests start
 * a ScriptedHttpServer with a prepared reply, point OllamaOptions at its port through options_for,
 * call ollama_chat and compare the answer or the exact error text. Where a server must be absent,
 * closed_port supplies a port that refuses connections. The proxy test changes the environment of
 * the whole process, so ProxyEnvironment puts it back when its scope ends. The endpoint test needs
 * no network at all.
 */
#include "ai/ollama_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "ai/http_transport.h"
#include "ai/test_http_server.h"
#include "base/json.h"

namespace veltrane {
namespace {

using testing::http_response;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;

using namespace std::chrono_literals;

OllamaOptions options_for(const ScriptedHttpServer& server,
                          std::chrono::milliseconds timeout = 10s) {
  return {server.base_url() + "/api/generate", timeout};
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port() {
  testing::Socket fd = testing::open_socket();
  // The port is left at 0, so bind picks a free one and getsockname tells which. The socket never
  // listens and is closed again, so a connection to that port is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  testing::socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  testing::close_socket(fd);
  return ntohs(address.sin_port);
}

// Rejected input must give its exact message and must not reach the server.
TEST(OllamaChat, ChecksPromptThenSizeThenModelBeforeSending) {
  ScriptedHttpServer server({{http_response("200 OK", R"({"response":"ok"})")}});
  // 20001 letters of two bytes each make 40002 bytes, which shows that the limit counts bytes: as
  // letters they would fit well within 40000.
  const std::string cyrillic_20001 = [] {
    std::string s;
    for (int i = 0; i < 20001; ++i) s += "ж";
    return s;
  }();
  struct Case {
    std::string model;
    std::string prompt;
    const char* error;  // nullptr: sent
  };
  // The first three cases pair a bad model with a bad prompt, and the prompt's error must win. The
  // second holds only Unicode spaces, so an ASCII trim would miss it. Lengths are tried on both
  // sides of each limit: 40000 and 40001 bytes of prompt, 100 and 101 characters of model name.
  const Case cases[] = {
      {"bad model", " \n\t\r\n ", "Введите запрос для ИИ"},
      {"bad model", "\u3000\u00a0", "Введите запрос для ИИ"},
      {"bad model", std::string(40001, 'a'), "Запрос слишком большой (лимит 40 КБ)"},
      {"llama3", cyrillic_20001, "Запрос слишком большой (лимит 40 КБ)"},
      {"", "hi", "Недопустимое имя модели Ollama"},
      {"llama 3", "hi", "Недопустимое имя модели Ollama"},
      {"llama3 ", "hi", "Недопустимое имя модели Ollama"},
      {"llama+3", "hi", "Недопустимое имя модели Ollama"},
      {"лама", "hi", "Недопустимое имя модели Ollama"},
      {std::string(101, 'm'), "hi", "Недопустимое имя модели Ollama"},
      {"llama3.1:8b", std::string(40000, 'a'), nullptr},
      {"library/qwen2.5-coder_x:7b", "hi", nullptr},
      {std::string(100, 'm'), "hi", nullptr},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    auto answer = ollama_chat(c.model, c.prompt, options_for(server));
    if (c.error == nullptr) {
      ++sent;
      ASSERT_TRUE(answer.ok()) << c.model << ": " << answer.error();
      EXPECT_EQ(*answer, "ok");
    } else {
      ASSERT_FALSE(answer.ok()) << c.model;
      EXPECT_EQ(answer.error(), c.error) << c.model;
    }
  }
  // Only the accepted cases may have produced a request; a check made after sending would raise
  // this count.
  EXPECT_EQ(server.requests().size(), sent);
}

TEST(OllamaChat, SendsOneCompactJsonPost) {
  ScriptedHttpServer server({{http_response("200 OK", R"({"model":"m","response":"Привет"})")}});
  // The leading space and the trailing newline must arrive unchanged in the JSON, and the quotes
  // escaped.
  auto answer = ollama_chat("llama3:8b", " Скажи \"привет\"\n", options_for(server));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, "Привет");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/generate");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].body,
            R"({"model":"llama3:8b","prompt":" Скажи \"привет\"\n","stream":false})");
}

// Covers the three stages a started exchange can end in: no response, a broken body, and a
// complete reply with its status and JSON judged by the decoder.
TEST(OllamaChat, MapsEveryReplyToOneOutcome) {
  const std::string invalid = "Неверный ответ Ollama: ";
  const std::string silent = "Ollama не отвечает. Запусти Ollama и скачай модель: ";
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool ok;
    std::string text;  // the answer, the error, or the error's beginning (prefix_only)
    // Set where the end of the message comes from the HTTP client or the JSON parser, whose
    // wording is not fixed here.
    bool prefix_only = false;
  };
  // The unfinished body announces 100 bytes and delivers 5, so the header is in and the error
  // speaks of a wrong answer. The two empty replies never give a header, so they are reported as
  // Ollama not responding.
  const Case cases[] = {
      {"answer", {http_response("200 OK", R"({"response":"42","done":true})")}, true, "42"},
      {"no response member", {http_response("200 OK", R"({"done":true})")}, true, ""},
      {"null response, error ignored on success",
       {http_response("200 OK", R"({"response":null,"error":"ignored"})")},
       true,
       ""},
      {"201 is a success", {http_response("201 Created", R"({"response":"x"})")}, true, "x"},
      {"not found with error",
       {http_response("404 Not Found",
                      R"({"error":"model \"llama9\" not found, try pulling it first"})")},
       false,
       "model \"llama9\" not found, try pulling it first"},
      {"error status without error",
       {http_response("503 Service Unavailable", "{}")},
       false,
       "Ollama: HTTP 503 Service Unavailable"},
      {"not found without error",
       {http_response("404 Not Found", R"({"response":"x"})")},
       false,
       "Ollama: HTTP 404 Not Found"},
      {"unknown status", {http_response("599 Whatever", "{}")}, false, "Ollama: HTTP 599"},
      {"html error page",
       {http_response("500 Internal Server Error", "<html><body>Oops</body></html>", "text/html")},
       false,
       invalid + "error decoding response body: ",
       true},
      {"empty error body",
       {http_response("502 Bad Gateway", "")},
       false,
       invalid + "error decoding response body: ",
       true},
      {"response of the wrong type",
       {http_response("200 OK", R"({"response":5})")},
       false,
       invalid + "error decoding response body: invalid type: integer, expected a string for "
                 "`response`"},
      {"not an object",
       {http_response("200 OK", R"(["x"])")},
       false,
       invalid + "error decoding response body: invalid type: sequence, expected an object"},
      {"body that never ends",
       {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"res",
        true},
       false,
       invalid,
       true},
      {"no answer at all", {"", true}, false, silent, true},
      {"connection closed without a response", {"", false}, false, silent, true},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server({c.reply});
    // A short limit, so that a case waiting for its time-out costs 0.7 s and not the default ten.
    auto answer = ollama_chat("llama3", "hi", options_for(server, 700ms));
    ASSERT_EQ(answer.ok(), c.ok) << c.name << ": " << (answer.ok() ? *answer : answer.error());
    const std::string& got = c.ok ? *answer : answer.error();
    if (c.prefix_only) {
      EXPECT_TRUE(got.starts_with(c.text)) << c.name << ": " << got;
      // The prefix alone is not enough: some detail has to follow it.
      EXPECT_GT(got.size(), c.text.size()) << c.name << ": the client's text is missing";
    } else {
      EXPECT_EQ(got, c.text) << c.name;
    }
  }
}

// `levels` arrays nested inside the member "x", followed by the answer.
std::string nested_reply(std::size_t levels) {
  // The outer object is a level too, so kJsonNestingLimit - 1 arrays reach the limit exactly and
  // one more passes it.
  return R"({"x":)" + std::string(levels, '[') + std::string(levels, ']') + R"(,"response":"ok"})";
}

TEST(OllamaChat, DeepOrHugeRepliesAreErrorsNotCrashes) {
  const std::string invalid = "Неверный ответ Ollama: ";
  // The JSON around the answer takes 15 bytes, 13 before it and 2 after. The body is thus 5 bytes
  // under kReplyBodyLimit, and the 10 extra letters of the last case put it 5 bytes over.
  const std::string huge_answer(kReplyBodyLimit - 20, 'a');
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"nesting at the limit", nested_reply(kJsonNestingLimit - 1), true, "ok"},
      {"nesting over the limit", nested_reply(kJsonNestingLimit), false,
       invalid + "error decoding response body: JSON nested deeper than 256 levels"},
      {"70,000 levels", nested_reply(70000), false,
       invalid + "error decoding response body: JSON nested deeper than 256 levels"},
      {"brackets inside strings do not count",
       R"({"response":")" + std::string(70000, '[') + R"("})", true, std::string(70000, '[')},
      {"body at the size limit", R"({"response":")" + huge_answer + R"("})", true, huge_answer},
      {"body over the size limit",
       R"({"response":")" + huge_answer + std::string(10, 'a') + R"("})", false,
       invalid + "the reply is larger than 8 MiB"},
  };
  for (const Case& c : cases) {
    ScriptedHttpServer server({{http_response("200 OK", c.body)}});
    auto answer = ollama_chat("llama3", "hi", options_for(server));
    // Prints a marker or the first 200 bytes, as the texts here can be megabytes long.
    ASSERT_EQ(answer.ok(), c.ok) << c.name << ": "
                                 << (answer.ok() ? "answered" : answer.error().substr(0, 200));
    EXPECT_EQ(c.ok ? *answer : answer.error(), c.text) << c.name;
  }
}

// Sets the proxy variables for the lifetime of the object and restores them afterwards.
class ProxyEnvironment {
 public:
  // Every variable is saved before the first one is changed. A null no_proxy means that the
  // variable is unset, which differs from an empty value.
  ProxyEnvironment(const std::string& proxy, const char* no_proxy) {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied into a string, because the pointer from getenv may become invalid once
      // setenv changes the variable.
      saved_.emplace_back(name,
                          value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy"}) {
      ::setenv(name, proxy.c_str(), 1);
    }
    ::unsetenv("NO_PROXY");
    if (no_proxy != nullptr) {
      ::setenv("no_proxy", no_proxy, 1);
    } else {
      ::unsetenv("no_proxy");
    }
  }
  ~ProxyEnvironment() {
    // A variable that did not exist before is removed again, not left behind empty.
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // Must list every variable the constructor touches; one left out would keep its test value for
  // the tests that follow.
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy",
                                           "all_proxy",  "no_proxy",   "NO_PROXY"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The proxy named here refuses connections, so a request sent through it would fail. An answer of
// "direct" proves that the proxy was bypassed.
TEST(OllamaChat, LoopbackNeverGoesThroughAProxy) {
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(closed_port());
  // Without the cast the list would mix nullptr_t with const char*, and its element type could not
  // be deduced.
  for (const char* no_proxy : {static_cast<const char*>(nullptr), "example.com", "*"}) {
    ProxyEnvironment environment(dead_proxy, no_proxy);
    ScriptedHttpServer server({{http_response("200 OK", R"({"response":"direct"})")}});
    for (const std::string& host : {std::string("127.0.0.1"), std::string("localhost")}) {
      OllamaOptions options{
          "http://" + host + ":" + std::to_string(server.port()) + "/api/generate", 10s};
      auto answer = ollama_chat("llama3", "hi", options);
      ASSERT_TRUE(answer.ok()) << host << ": " << answer.error();
      EXPECT_EQ(*answer, "direct");
    }
  }
  // A host list given by the user is extended with the loopback entries, not replaced by them.
  ProxyEnvironment environment(dead_proxy, "example.com");
  EXPECT_EQ(no_proxy_hosts(), "example.com,127.0.0.0/8,::1,localhost");
}

TEST(OllamaChat, ServerNotRunning) {
  // The refusal comes before any response header, so the error has the "not responding" prefix
  // followed by the client's own text. Both transports begin that text with "Failed to connect",
  // which is why the check stops there.
  OllamaOptions options{"http://127.0.0.1:" + std::to_string(closed_port()) + "/api/generate", 5s};
  auto answer = ollama_chat("llama3", "hi", options);
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(answer.error().starts_with(
      "Ollama не отвечает. Запусти Ollama и скачай модель: Failed to connect"))
      << answer.error();
}

TEST(OllamaChat, EndpointFollowsOllamaHost) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "http://127.0.0.1:11434/api/generate"},
      {"  ", "http://127.0.0.1:11434/api/generate"},
      {"127.0.0.1", "http://127.0.0.1:11434/api/generate"},
      {"0.0.0.0", "http://127.0.0.1:11434/api/generate"},
      {"0.0.0.0:8080", "http://127.0.0.1:8080/api/generate"},
      {"localhost:5000", "http://localhost:5000/api/generate"},
      {"gpu-box", "http://gpu-box:11434/api/generate"},
      {"http://gpu-box:7000", "http://gpu-box:7000/api/generate"},
      {"http://gpu-box", "http://gpu-box:80/api/generate"},
      {"https://gpu-box", "https://gpu-box:443/api/generate"},
      {"https://gpu-box:8443/ollama/", "https://gpu-box:8443/ollama/api/generate"},
      {"\"10.0.0.5:9000\"", "http://10.0.0.5:9000/api/generate"},
      {"[::1]:9000", "http://[::1]:9000/api/generate"},
      {"::", "http://[::1]:11434/api/generate"},
      {"host:notaport", "http://host:11434/api/generate"},
  };
  for (const auto& [host, endpoint] : cases) {
    EXPECT_EQ(ollama_endpoint_for_host(host), endpoint) << host;
  }
}

}  // namespace
}  // namespace veltrane
