/*
 * Turns a typed ssh address into its user, host, port and path, and back into text. Parsing cuts
 * the authority off at the first slash, peels the user from its left and the port from its right,
 * checks what is left as the host, and only then decodes the path. The first problem found ends
 * the parse with a message. Writing builds on the label, which also serves as the connection key.
 */
#include "remote/ssh_target.h"

#include <charconv>

namespace veltrane {
namespace {

constexpr std::string_view kScheme = "ssh://";

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool plain_name(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  for (char c : name) {
    if (!name_char(c)) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result<std::string> decode_path(std::string_view path) {
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    // Both digits must lie inside the text: in "/tmp%2" the % is at 4 and the size is 6, so 4 + 2
    // < 6 is false and the value stays -1. A full %20 gives 2 * 16 + 0 = 32, a space.
    int high = i + 2 < path.size() ? hex_value(path[i + 1]) : -1;
    int low = i + 2 < path.size() ? hex_value(path[i + 2]) : -1;
    if (high < 0 || low < 0)
      return fail("A % in the folder's path must be followed by two hex digits");
    char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return fail("The folder's path holds a zero byte");
    decoded += byte;
    i += 2;
  }
  return decoded;
}

}  // namespace

bool is_ssh_uri(std::string_view text) { return text.substr(0, kScheme.size()) == kScheme; }

Result<SshTarget> parse_ssh_uri(std::string_view text) {
  constexpr std::string_view kForm = " (write ssh://user@host:port/path)";
  if (!is_ssh_uri(text)) return fail("A remote folder begins with ssh://" + std::string(kForm));
  std::string_view rest = text.substr(kScheme.size());
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  SshTarget target;
  // Searched from the right, so a@b@host yields the user "a@b", which plain_name then refuses for
  // its @.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    target.user = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
    if (!plain_name(target.user)) {
      return fail("The user name \"" + target.user + "\" is not a plain name" + std::string(kForm));
    }
  }
  std::string_view host = authority;
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    std::string_view digits = authority.substr(colon + 1);
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so 22x is caught by the end check;
    // a number too large for int is caught by `error`.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        port < 1 || port > 65535) {
      return fail("The port \"" + std::string(digits) + "\" is not a number from 1 to 65535");
    }
    target.port = port;
  }
  if (host.empty()) return fail("The address names no host" + std::string(kForm));
  if (!plain_name(host)) {
    return fail("The host \"" + std::string(host) + "\" is not a host name" + std::string(kForm));
  }
  target.host = std::string(host);
  if (slash == std::string_view::npos || slash + 1 >= rest.size()) {
    return fail("Name the folder after the host" + std::string(kForm));
  }
  // The split came before the decoding, so an encoded %2F cannot end the authority early.
  auto path = decode_path(rest.substr(slash));
  if (!path) return std::move(path).take_error();
  // A trailing "/" names the same folder.
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  target.path = std::move(*path);
  return target;
}

std::string SshTarget::label() const {
  std::string text = user.empty() ? host : user + "@" + host;
  if (port) text += ":" + std::to_string(*port);
  return text;
}

// The port counts as written: build and build:22 give different keys.
std::string SshTarget::connection_key() const { return label(); }

std::string SshTarget::uri() const {
  std::string text = std::string(kScheme) + label();
  for (char c : path) {
    // The parser decodes %XX, so a literal % has to be escaped: a folder named a%20b is written
    // a%2520b and reads back unchanged.
    if (c == '%') {
      text += "%25";
    } else if (c == ' ') {
      text += "%20";
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace veltrane
