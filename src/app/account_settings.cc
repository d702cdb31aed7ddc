/*
 * Turns an address and a client key, from the JSON file or from the build, into a checked
 * AccountSettings or into one that carries only an error text. read_account_settings() loads the
 * file through read_file(), parses it, insists on the two string members and no others, and hands
 * them to check_account_settings(), which the built-in values pass through as well. There
 * split_url() vets the address, and is_secret_key() and plain_key() vet the key. Problems travel
 * as data in the error field made by failed(), so the command can answer with them.
 */
#include "app/account_settings.h"

#include <cerrno>
#include <cstddef>
#include <exception>
#include <vector>

#include "app/account_defaults.h"
#include "base/file_io.h"
#include "base/system_error.h"

namespace veltrane {
namespace {

// The file holds two short values; anything larger is not an account file.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

constexpr std::string_view kBuiltInSource = "the built-in account settings";

// The result is a view into `text` and must not outlive it; text of whitespace alone gives an
// empty view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// ASCII only and independent of the C locale, so the bytes of UTF-8 text pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `what` must not quote the key, because to_json() passes the text on to the page.
AccountSettings failed(std::string_view source, std::string_view what) {
  AccountSettings settings;
  settings.error = std::string(source) + ": " + std::string(what);
  return settings;
}

// Splits a trimmed address into its lower-cased origin and the rest (path), or gives the reason
// it is refused. The host must be a plain name or IPv4 address so the window's policy can name it.
struct SplitUrl {
  std::string origin;
  // Points into the address given to split_url(), which must outlive it.
  std::string_view path;
  // Null when the address was accepted. Otherwise a string literal, and origin may then hold just
  // the scheme, so look here first.
  const char* problem = nullptr;
};

SplitUrl split_url(std::string_view url) {
  SplitUrl split;
  std::size_t at = 0;
  for (std::string_view scheme : {"https://", "http://"}) {
    if (url.size() < scheme.size()) continue;
    std::string head;
    for (char c : url.substr(0, scheme.size())) head.push_back(lower(c));
    if (head == scheme) {
      split.origin = head;
      at = scheme.size();
      break;
    }
  }
  if (split.origin.empty()) {
    split.problem = "\"url\" must be an http or https address";
    return split;
  }
  std::size_t end = url.find('/', at);
  if (end == std::string_view::npos) end = url.size();
  std::string_view authority = url.substr(at, end - at);
  split.path = url.substr(end);

  for (char c : url.substr(at)) {
    bool plain = is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
                 c == '/' || c == '%' || c == ':';
    if (!plain) {
      split.problem = "\"url\" must be a plain address: no spaces, user name, query or fragment";
      return split;
    }
  }
  std::size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  bool host_ok = !host.empty() && host.front() != '.' && host.front() != '-';
  for (char c : host) host_ok = host_ok && (is_letter(c) || is_digit(c) || c == '-' || c == '.');
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    // Five digits at most keep the sum below from overflowing; a value such as 70000 gets through
    // here and fails the range check.
    bool port_ok = !port.empty() && port.size() <= 5;
    unsigned value = 0;
    for (char c : port) {
      port_ok = port_ok && is_digit(c);
      if (port_ok) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    host_ok = host_ok && port_ok && value >= 1 && value <= 65535;
  }
  if (!host_ok) {
    split.problem = "\"url\" must name a host (and optionally a port 1-65535)";
    return split;
  }
  for (char c : authority) split.origin.push_back(lower(c));
  return split;
}

// Gathers six bits per character and emits a byte as soon as eight are there: "eyJy" becomes the
// three bytes {"r. Both base64 alphabets are taken, '=' ends the text and leftover bits are
// dropped. Any other character clears `ok` and gives an empty string.
std::string decode_base64url(std::string_view text, bool& ok) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  ok = true;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (is_digit(c))
      value = c - '0' + 52;
    else if (c == '-' || c == '+')
      value = 62;
    else if (c == '_' || c == '/')
      value = 63;
    else if (c == '=')
      break;
    else {
      ok = false;
      return {};
    }
    // Used bits are not cleared: they shift out of the unsigned value, where overflow is defined,
    // and the mask below hides the rest.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// A key that grants more than a browser client may hold: the service's secret keys, or a JSON
// Web Token issued for its service role.
bool is_secret_key(std::string_view key) {
  if (key.substr(0, 10) == "sb_secret_") return true;
  // A JSON Web Token is header.payload.signature, so the claims lie between the first two dots.
  // The signature plays no part here.
  std::size_t first = key.find('.');
  if (first == std::string_view::npos) return false;
  std::size_t second = key.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  bool ok = false;
  std::string payload = decode_base64url(key.substr(first + 1, second - first - 1), ok);
  // The nesting is checked before the parser sees the text. A payload that does not decode names
  // no role, so the key is left to plain_key().
  if (!ok || json_nesting_exceeds(payload)) return false;
  Json claims = Json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (!claims.is_object()) return false;
  auto role = claims.find("role");
  return role != claims.end() && role->is_string() && role->get<std::string>() == "service_role";
}

// An empty key would pass, so check_account_settings() rejects that case earlier.
bool plain_key(std::string_view key) {
  for (char c : key) {
    if (!(is_letter(c) || is_digit(c) || c == '-' || c == '_' || c == '.')) return false;
  }
  return true;
}

// "line L, column C" of a byte offset (1-based) in `text`.
std::string position_text(std::string_view text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The file's bytes; nullopt when it does not exist.
Result<std::optional<std::string>> read_file(const std::filesystem::path& file) {
  int fd = open_for_reading(file);
  if (fd < 0) {
    // errno is looked at before another call can change it. Only a missing file becomes nullopt;
    // other failures stay errors.
    if (errno == ENOENT) return std::optional<std::string>();
    return fail("cannot be read: " + last_system_error_text());
  }
  // One byte more than the limit, so an oversized file shows itself without a size query: 65536
  // bytes pass, 65537 are refused.
  std::string bytes(kMaxFileBytes + 1, '\0');
  auto read = read_into(fd, bytes.data(), bytes.size());
  // Closed before the result is examined, so the error returns below leave no descriptor open.
  close_descriptor(fd);
  if (!read) return fail("cannot be read: " + read.error());
  if (*read > kMaxFileBytes) return fail("the file is larger than 64 KB");
  bytes.resize(*read);
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

AccountSettings check_account_settings(std::string_view source, std::string_view url,
                                       std::string_view publishable_key) {
  url = trim(url);
  std::string_view key = trim(publishable_key);
  if (url.empty() && key.empty()) return {};
  if (url.empty()) return failed(source, "\"url\" is empty");
  if (key.empty()) return failed(source, "\"publishableKey\" is empty");

  SplitUrl split = split_url(url);
  if (split.problem != nullptr) return failed(source, split.problem);
  // Comes before plain_key() so that a secret key gets its own message even when it also holds odd
  // characters.
  if (is_secret_key(key)) {
    return failed(source,
                  "\"publishableKey\" holds a secret key; only the publishable key may be used");
  }
  if (!plain_key(key)) {
    return failed(source, "\"publishableKey\" may hold only letters, digits, '-', '_' and '.'");
  }

  std::string_view path = split.path;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  AccountSettings settings;
  settings.url = url.substr(0, url.size() - split.path.size());
  settings.url += path;
  settings.publishable_key = key;
  return settings;
}

AccountSettings built_in_account_settings() {
  return check_account_settings(kBuiltInSource, account_defaults::kUrl,
                                account_defaults::kPublishableKey);
}

AccountSettings read_account_settings(const std::filesystem::path& data_folder,
                                      const AccountSettings& defaults) {
  const std::string_view source = kAccountSettingsFile;
  auto bytes = read_file(data_folder / kAccountSettingsFile);
  if (!bytes) return failed(source, bytes.error());
  if (!bytes->has_value()) return defaults;
  const std::string& text = **bytes;

  Json document;
  if (json_nesting_exceeds(text)) return failed(source, "the file is not valid JSON");
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The parser's own message quotes the text it read, which may be the key: only the place.
    return failed(source, "the file is not valid JSON (" + position_text(text, e.byte) + ")");
  } catch (const std::exception&) {
    return failed(source, "the file is not valid JSON");
  }
  if (!document.is_object()) {
    return failed(source, "the file must hold one object {\"url\": …, \"publishableKey\": …}");
  }
  // Unknown names are reported before missing ones, so a misspelt "url" is named in the error
  // instead of being called missing.
  for (const auto& [name, value] : document.items()) {
    if (name != "url" && name != "publishableKey") {
      // The cut counts bytes and may split a UTF-8 character; the `replace` handler below turns
      // the broken part into a replacement character where dump() would otherwise throw.
      std::string shown = name.size() > 40 ? name.substr(0, 40) + "…" : name;
      return failed(source, "unknown setting " +
                                Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace) +
                                "; only \"url\" and \"publishableKey\" belong here");
    }
  }
  for (const char* name : {"url", "publishableKey"}) {
    auto member = document.find(name);
    if (member == document.end()) return failed(source, "\"" + std::string(name) + "\" is missing");
    if (!member->is_string()) {
      return failed(source, "\"" + std::string(name) + "\" must be a string");
    }
  }
  return check_account_settings(source, document["url"].get<std::string>(),
                                document["publishableKey"].get<std::string>());
}

// Unchecked text may be passed too: an address that split_url() refuses gives nullopt, the same as
// an empty one.
std::optional<std::string> account_origin(std::string_view url) {
  if (url.empty()) return std::nullopt;
  SplitUrl split = split_url(url);
  if (split.problem != nullptr) return std::nullopt;
  return split.origin;
}

Json to_json(const AccountSettings& settings) {
  Json reply = Json::object();
  reply["url"] = settings.url;
  reply["publishableKey"] = settings.publishable_key;
  // A default Json is null, so the member is present either way.
  reply["error"] = settings.error ? Json(*settings.error) : Json();
  return reply;
}

// A broken file does not fail the command: the handler returns a value and the problem sits in its
// "error" member.
void register_account_settings_command(CommandTable& table) {
  table.add({"account_config",
             {},
             Lane::kImmediate,
             [](const Args&, const AppContext& context) -> Result<Json> {
               return to_json(
                   read_account_settings(context.data_folder, built_in_account_settings()));
             }});
}

}  // namespace veltrane
