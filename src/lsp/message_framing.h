#pragma once

// JSON-RPC framing of the language server protocol: each message is a header block
// ("Content-Length: N\r\n", perhaps "Content-Type: …\r\n", then "\r\n") followed by N bytes of
// JSON. Pure code: bytes in, message texts out, whatever the pipe's read sizes were.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltrane::lsp {

// The largest message body taken from a server (a workspace's symbols, a large file's tokens).
inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
// The largest header block: a server that sends more without an empty line is not speaking the
// protocol.
inline constexpr std::size_t kMaxHeaderBytes = 8 * 1024;

// The bytes that carry one message body.
std::string frame_message(std::string_view body);

// Splits a byte stream into message bodies. Feed it what was read, then take bodies until it has
// no whole one left. A malformed header is an error from then on (the stream cannot be resynced).
class MessageReader {
 public:
  void feed(std::string_view bytes);
  // The next whole body, none while it is still incomplete, or why the stream is malformed.
  Result<std::optional<std::string>> next();
  // Bytes received and not yet handed out.
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;                   // where the unread bytes begin
  std::optional<std::size_t> body_length_;  // known once the headers of the next message are read
  std::optional<std::string> broken_;
};

}  // namespace veltrane::lsp
