/*
 * Decides from the raw bytes of one request whether it is the sign-in redirect, and builds the
 * reply. The bytes become text, the target is cut from it, and its query is walked parameter by
 * parameter until the first code. Being a callback and carrying a usable code are separate
 * results, so a rejected code still counts as a callback.
 */
#include "auth/oauth_request.h"

#include "base/utf8.h"

namespace veltrane {
namespace {

constexpr std::size_t kCodeLimit = 2047;

// The second word of the text, words being separated by Unicode white space; "" when there are
// fewer than two.
std::string_view second_word(std::string_view text) {
  std::size_t i = 0;
  int word = 0;
  while (i < text.size()) {
    // Skip white space.
    while (i < text.size()) {
      // Decoding moves "at" past one character; i follows only over white space, so it stops on
      // the word's first byte.
      std::size_t at = i;
      if (!utf8::is_whitespace(utf8::decode_at(text, at))) break;
      i = at;
    }
    if (i >= text.size()) break;
    std::size_t start = i;
    while (i < text.size()) {
      std::size_t at = i;
      if (utf8::is_whitespace(utf8::decode_at(text, at))) break;
      i = at;
    }
    if (++word == 2) return text.substr(start, i - start);
  }
  return {};
}

bool is_code_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

bool is_accepted_code(std::string_view code) {
  if (code.size() > kCodeLimit) return false;
  for (char c : code) {
    if (!is_code_char(c)) return false;
  }
  return true;
}

CallbackVerdict judge_callback_request(std::string_view request_bytes) {
  CallbackVerdict verdict;
  // The target and the query are views into this string, so it must live until the code is copied
  // into the verdict.
  const std::string text = utf8::lossy(request_bytes);
  std::string_view target = second_word(text);
  if (!target.starts_with("/callback?")) return verdict;
  verdict.is_callback = true;

  std::string_view query = target.substr(target.find('?') + 1);
  // A second question mark ends the query: code=ab?code=cd leaves code=ab.
  query = query.substr(0, query.find('?'));
  while (true) {
    std::size_t amp = query.find('&');
    std::string_view parameter = query.substr(0, amp);
    if (parameter.starts_with("code=")) {
      std::string_view value = parameter.substr(5);
      // A refused first code ends the search too: code=bad+one&code=good stores nothing.
      if (is_accepted_code(value)) verdict.code = std::string(value);
      break;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return verdict;
}

std::string callback_response(bool is_callback) {
  std::string_view body = is_callback ? kOAuthDonePage : kOAuthRefusalPage;
  std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  response += std::to_string(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

}  // namespace veltrane
