/*
 * Turns message bodies into length-prefixed frames and a byte stream back into bodies. The reader
 * keeps one buffer with a read offset: feed appends, and next first parses a complete header block
 * into body_length_, then waits until that many bytes have arrived. A header error is stored in
 * broken_, after which feed ignores input and next repeats the same error.
 */
#include "lsp/message_framing.h"

#include <charconv>

#include "base/utf8.h"

namespace veltrane::lsp {
namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The body length named by a header block (without its closing empty line).
Result<std::size_t> body_length(std::string_view headers) {
  std::optional<std::size_t> length;
  while (!headers.empty()) {
    auto end = headers.find("\r\n");
    std::string_view line = headers.substr(0, end);
    // The last line has no line break left to skip, so it empties the view and ends the loop.
    headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      return fail("a header line without a colon: \"" + utf8::lossy(line) + "\"");
    }
    if (!same_name(trim(line.substr(0, colon)), "Content-Length")) continue;
    std::string_view value = trim(line.substr(colon + 1));
    std::size_t parsed = 0;
    auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // Parsing stops at the first non-digit, so "12x" yields 12 and is caught by the stop check
    // alone. A minus sign and a value too large for size_t are reported through error.
    if (value.empty() || error != std::errc() || stop != value.data() + value.size()) {
      return fail("Content-Length is not a number: \"" + utf8::lossy(value) + "\"");
    }
    if (parsed > kMaxMessageBytes) {
      return fail("a message of " + std::to_string(parsed) + " bytes is larger than " +
                  std::to_string(kMaxMessageBytes >> 20) + " MiB");
    }
    length = parsed;
  }
  if (!length) return fail("a message without Content-Length");
  return *length;
}

}  // namespace

std::string frame_message(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

void MessageReader::feed(std::string_view bytes) {
  if (broken_) return;
  // Drop what was handed out once it is most of the buffer, so the buffer does not grow forever.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

Result<std::optional<std::string>> MessageReader::next() {
  if (broken_) return fail(*broken_);
  std::string_view unread(buffer_.data() + start_, buffer_.size() - start_);
  if (!body_length_) {
    auto end = unread.find(kHeaderEnd);
    // An end mark found beyond the limit counts as missing; the buffer is then longer than the
    // limit too, so the check below reports it.
    if (end == std::string_view::npos || end > kMaxHeaderBytes) {
      if (unread.size() > kMaxHeaderBytes) {
        broken_ = "a header block longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
        return fail(*broken_);
      }
      return std::optional<std::string>();
    }
    auto length = body_length(unread.substr(0, end));
    if (!length) {
      broken_ = length.error();
      return fail(*broken_);
    }
    body_length_ = *length;
    start_ += end + kHeaderEnd.size();
    unread.remove_prefix(end + kHeaderEnd.size());
  }
  // The length survives this return, so the next call does not parse the header again. A length of
  // 0 passes at once and yields an empty string, which differs from no message.
  if (unread.size() < *body_length_) return std::optional<std::string>();
  std::string body(unread.substr(0, *body_length_));
  start_ += *body_length_;
  body_length_.reset();
  return std::optional<std::string>(std::move(body));
}

}  // namespace veltrane::lsp
