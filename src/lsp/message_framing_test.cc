/*
 * Checks the framing by pushing lists of chunks through a reader and comparing the bodies and
 * error texts that come out. A table covers well-formed, incomplete and malformed streams, a
 * second test cuts a stream of two messages at every position, and the last one drives the reader
 * directly to see that an error persists.
 */
#include "lsp/message_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane::lsp {
namespace {

// Feeds `chunks` one by one, taking every whole message after each: the bodies in order, then
// "error: <text>" if the stream broke.
std::vector<std::string> read_all(const std::vector<std::string>& chunks) {
  MessageReader reader;
  std::vector<std::string> got;
  for (const auto& chunk : chunks) {
    reader.feed(chunk);
    // One chunk may complete several messages, so bodies are taken until next has none. An
    // incomplete tail adds nothing to the result, which is why the waiting case expects an empty
    // list.
    while (true) {
      auto body = reader.next();
      if (!body) {
        got.push_back("error: " + body.error());
        return got;
      }
      if (!*body) break;
      got.push_back(**body);
    }
  }
  return got;
}

// The same bytes cut at every position: what a pipe may hand over.
std::vector<std::vector<std::string>> every_split(const std::string& bytes) {
  std::vector<std::vector<std::string>> splits;
  // The bound includes the full size, so n bytes give n + 1 pairs; the first and last pair each
  // contain an empty chunk, which the reader must accept.
  for (std::size_t at = 0; at <= bytes.size(); ++at) {
    splits.push_back({bytes.substr(0, at), bytes.substr(at)});
  }
  return splits;
}

TEST(MessageFraming, ReadsMessagesHoweverTheBytesArrive) {
  const std::string one = R"({"jsonrpc":"2.0","id":1,"result":null})";
  // The accented letter takes more than one byte in UTF-8, so a length counted in characters would
  // cut this body short. Inside the raw string, \r\n is four ordinary characters and not a line
  // break.
  const std::string two = R"({"jsonrpc":"2.0","method":"x","params":{"t":"é\r\n"}})";
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> expected;
  };
  // The oversized length must fit in size_t to reach the limit check; if it overflowed, the error
  // would be the one for a value that is not a number. The endless header is 8193 bytes, one past
  // the limit.
  const std::vector<Case> cases = {
      {"one message in one read", {frame_message(one)}, {one}},
      {"two messages in one read", {frame_message(one) + frame_message(two)}, {one, two}},
      {"a message and the start of the next",
       {frame_message(one) + "Content-Len",
        "gth: " + std::to_string(two.size()) + "\r\n\r\n" + two},
       {one, two}},
      {"byte by byte",
       [&] {
         std::vector<std::string> bytes;
         for (char c : frame_message(two)) bytes.emplace_back(1, c);
         return bytes;
       }(),
       {two}},
      {"a content type and a differently written name",
       {"content-length:  " + std::to_string(one.size()) +
        "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + one},
       {one}},
      {"an empty body", {"Content-Length: 0\r\n\r\n"}, {""}},
      {"an incomplete body waits", {"Content-Length: 10\r\n\r\n12345"}, {}},
      {"no Content-Length",
       {"Content-Type: x\r\n\r\n{}"},
       {"error: a message without Content-Length"}},
      {"a length that is not a number",
       {"Content-Length: ten\r\n\r\n"},
       {"error: Content-Length is not a number: \"ten\""}},
      {"a negative length",
       {"Content-Length: -1\r\n\r\n"},
       {"error: Content-Length is not a number: \"-1\""}},
      {"a line without a colon",
       {"Content-Length 5\r\n\r\nhello"},
       {"error: a header line without a colon: \"Content-Length 5\""}},
      {"a body larger than the limit",
       {"Content-Length: 999999999999\r\n\r\n"},
       {"error: a message of 999999999999 bytes is larger than 64 MiB"}},
      {"headers that never end",
       {std::string(kMaxHeaderBytes + 1, 'x')},
       {"error: a header block longer than 8192 bytes"}},
      {"a good message, then garbage",
       {frame_message(one) + "garbage\r\n\r\n"},
       {one, "error: a header line without a colon: \"garbage\""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_all(c.chunks), c.expected) << c.name;
  }
}

TEST(MessageFraming, AMessageSplitAnywhereComesOutWhole) {
  const std::string body = R"({"jsonrpc":"2.0","id":7,"result":{"contents":"ü"}})";
  // The second copy shows that the reader finds the next header exactly where the first body
  // ended.
  const std::string bytes = frame_message(body) + frame_message(body);
  for (const auto& split : every_split(bytes)) {
    // The size of the first part is the cut position, printed when a split fails.
    EXPECT_EQ(read_all(split), (std::vector<std::string>{body, body})) << split[0].size();
  }
}

TEST(MessageFraming, StaysBrokenAfterABadHeader) {
  MessageReader reader;
  reader.feed("Content-Length: x\r\n\r\n");
  ASSERT_FALSE(reader.next().ok());
  // This frame is valid by itself, so a reader that recovered would return "{}" here instead of
  // the first error.
  reader.feed(frame_message("{}"));
  auto again = reader.next();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Content-Length is not a number: \"x\"");
}

}  // namespace
}  // namespace veltrane::lsp
