/*
 * Asks an Ollama server for one answer and words each failure for the user.
 * ollama_options_from_environment turns OLLAMA_HOST into a full endpoint address, which the caller
 * hands to ollama_chat. ollama_chat checks its input, posts the JSON body through http_post and
 * maps the stage reached to an error, or passes the complete reply to decode_ollama_reply. Nothing
 * is kept between calls.
 */
#include "ai/ollama_client.h"

#include <cstdlib>

#include "ai/ai_reply.h"
#include "ai/http_transport.h"
#include "base/json.h"
#include "base/utf8.h"

namespace veltrane {
namespace {

// Counted in bytes, not letters: Cyrillic takes two bytes a letter in UTF-8, so 20000 such letters
// fill it.
constexpr std::size_t kPromptLimit = 40000;
constexpr std::size_t kModelLimit = 100;

// ASCII only: each byte of a non-ASCII UTF-8 letter fails these tests, and so do spaces and
// quotes.
bool is_model_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == ':' || c == '_' || c == '-' || c == '/';
}

bool valid_model(std::string_view model) {
  if (model.empty() || model.size() > kModelLimit) return false;
  for (char c : model) {
    if (!is_model_char(c)) return false;
  }
  return true;
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                        s.front() == '\r' || s.front() == '\f' || s.front() == '\v')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                        s.back() == '\r' || s.back() == '\f' || s.back() == '\v')) {
    s.remove_suffix(1);
  }
  return s;
}

// False for empty text, so "host:" keeps the default port instead of getting an empty one.
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string ollama_endpoint_for_host(std::string_view ollama_host) {
  std::string_view value = trim_ascii(ollama_host);
  // Ollama also accepts the value wrapped in quotes.
  while (!value.empty() && (value.front() == '"' || value.front() == '\'')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '"' || value.back() == '\'')) value.remove_suffix(1);
  if (value.empty()) return OllamaOptions().endpoint;

  std::string scheme = "http";
  std::string port = "11434";
  // The scheme has to go before the search for "/", which would otherwise stop at the slashes of
  // "://".
  if (auto marker = value.find("://"); marker != std::string_view::npos) {
    scheme = std::string(value.substr(0, marker));
    value.remove_prefix(marker + 3);
    if (scheme == "http") port = "80";
    if (scheme == "https") port = "443";
  }
  std::string_view path;
  if (auto slash = value.find('/'); slash != std::string_view::npos) {
    path = value.substr(slash);
    value = value.substr(0, slash);
  }
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);

  std::string_view host = value;
  if (value.starts_with('[')) {
    // [v6] or [v6]:port
    auto close = value.find(']');
    if (close != std::string_view::npos) {
      host = value.substr(1, close - 1);
      std::string_view rest = value.substr(close + 1);
      if (rest.starts_with(':') && all_digits(rest.substr(1))) port = std::string(rest.substr(1));
    }
  } else if (auto colon = value.rfind(':');
             colon != std::string_view::npos && value.find(':') == colon) {
    // host:port (a single colon; more colons mean a bare IPv6 address)
    host = value.substr(0, colon);
    std::string_view given = value.substr(colon + 1);
    // The length test runs before atoi, so the number always fits an int. "65536" and "notaport"
    // are both refused, and the port chosen earlier stays.
    if (all_digits(given) && given.size() <= 5 && std::atoi(std::string(given).c_str()) <= 65535) {
      port = std::string(given);
    }
  }
  std::string host_text(host);
  if (host_text.empty() || host_text == "0.0.0.0") host_text = "127.0.0.1";
  if (host_text == "::") host_text = "::1";
  // A colon left in the host means IPv6, which needs brackets in a URL to keep its colons apart
  // from the port's.
  if (host_text.find(':') != std::string::npos) host_text = "[" + host_text + "]";
  return scheme + "://" + host_text + ":" + port + std::string(path) + "/api/generate";
}

OllamaOptions ollama_options_from_environment() {
  OllamaOptions options;
  if (const char* host = std::getenv("OLLAMA_HOST"); host != nullptr) {
    options.endpoint = ollama_endpoint_for_host(host);
  }
  return options;
}

std::string ollama_request_body(const std::string& model, const std::string& prompt) {
  Json body = Json::object();
  body["model"] = model;
  body["prompt"] = prompt;
  // Without this Ollama streams its answer as many JSON objects, while the decoder is given the
  // body as one.
  body["stream"] = false;
  return body.dump();
}

Result<std::string> ollama_chat(const std::string& model, const std::string& prompt,
                                const OllamaOptions& options) {
  // The first failed check decides the message. Trimming serves this test alone; the prompt is
  // sent with its own blanks.
  if (utf8::trim_whitespace(prompt).empty()) return fail("Введите запрос для ИИ");
  if (prompt.size() > kPromptLimit) return fail("Запрос слишком большой (лимит 40 КБ)");
  if (!valid_model(model)) return fail("Недопустимое имя модели Ollama");

  HttpPost post{options.endpoint, {}, ollama_request_body(model, prompt), options.timeout};
  HttpExchange exchange = http_post(post);
  // An HTTP error status still counts as a complete exchange, so a 404 with its error text goes to
  // decode_ollama_reply and not to the cases above it.
  switch (exchange.stage) {
    case HttpStage::kSetup:
      return fail(exchange.error_text);
    case HttpStage::kRequest:
      return fail("Ollama не отвечает. Запусти Ollama и скачай модель: " + exchange.error_text);
    case HttpStage::kBody:
      return fail("Неверный ответ Ollama: " + exchange.error_text);
    case HttpStage::kComplete:
      break;
  }
  return decode_ollama_reply(exchange.status, exchange.body);
}

}  // namespace veltrane
