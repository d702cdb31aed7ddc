// One HTTP POST through WinHTTP: a session per call, no redirect followed, loopback hosts reached
// without a proxy.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "ai/http_transport.h"
#include "base/system_error.h"
#include "base/wide_text.h"

namespace veltrane {
namespace {

// Owns one WinHTTP handle and closes it on scope exit; a null handle is allowed and skipped.
// http_post declares session, connection and request in that order, so they are closed in reverse,
// children before parents.
class Internet {
 public:
  explicit Internet(HINTERNET h) : h_(h) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (h_ != nullptr) ::WinHttpCloseHandle(h_);
  }
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
};

// Compares the text of the host and resolves nothing. The IPv6 loopback is accepted with or
// without its URL brackets.
bool is_loopback(const std::wstring& host) {
  return host == L"localhost" || host == L"::1" || host == L"[::1]" || host.starts_with(L"127.");
}

// The client's own text for the WinHTTP failures a user meets (the same words on every Windows,
// whatever language it speaks); the system's text for the rest.
std::string winhttp_error_text(DWORD code) {
  const char* text = nullptr;
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      text = "Failed to connect to the server";
      break;
    case ERROR_WINHTTP_TIMEOUT:
      text = "Operation timed out";
      break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      text = "Could not resolve host";
      break;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      text = "Connection closed by the server";
      break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      text = "Invalid response from the server";
      break;
    case ERROR_WINHTTP_SECURE_FAILURE:
      text = "TLS connection could not be secured";
      break;
    default:
      // Returns directly, so text is set whenever the line after the switch is reached. A
      // time-out, code 12002, becomes "Operation timed out (os error 12002)".
      return windows_error_text(code);
  }
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

// Opens session, connection and request in turn, each from the handle before it, then sends, waits
// for the header and reads the body. The stage is moved on before each phase starts, so an early
// return already carries the stage in which it failed.
HttpExchange http_post(const HttpPost& post) {
  HttpExchange exchange;
  std::wstring url = to_wide(post.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into url instead of copying.
  // The parts are not null-terminated and live only as long as url does, hence the copies made by
  // length below.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    exchange.error_text = "URL using bad/illegal format or missing URL";
    return exchange;
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra info is the part from "?" on: "/a" and "?b=1" are joined to "/a?b=1", as
  // WinHttpOpenRequest takes both in one string.
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // The proxy mode belongs to the session, and each call makes its own, so it can be chosen for
  // this one host.
  const bool direct = is_loopback(host) || no_proxy_hosts() == "*";
  Internet session(::WinHttpOpen(
      L"Veltrane Studio", direct ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.get() == nullptr) {
    exchange.error_text = "the HTTP client could not be created";
    return exchange;
  }
  // WinHTTP takes an int and reads 0 as no limit, so the value is held between 1 and INT32_MAX;
  // the usual 120 s passes unchanged as 120000.
  int timeout = static_cast<int>(std::clamp<long long>(post.timeout.count(), 1, INT32_MAX));
  ::WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);
  Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  HINTERNET request_handle =
      connection.get() == nullptr
          ? nullptr
          : ::WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr,
                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (request_handle == nullptr) {
    exchange.error_text = winhttp_error_text(::GetLastError());
    return exchange;
  }
  // Each step (resolve, connect, send, the response header, each read) gets the whole limit:
  // WinHTTP counts per step, not for the whole exchange.
  ::WinHttpSetTimeouts(request_handle, timeout, timeout, timeout, timeout);
  // The wait for the response header has an option of its own besides the four timeouts.
  DWORD response_timeout = static_cast<DWORD>(timeout);
  ::WinHttpSetOption(request_handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                     sizeof response_timeout);
  // From here on the request is closed on every return; nothing between the null check and this
  // line leaves the function.
  Internet request(request_handle);
  DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                     sizeof no_redirects);
  // WinHTTP takes all the headers as one string, with CRLF between the lines.
  std::wstring headers = L"Content-Type: application/json\r\n";
  for (const std::string& line : post.headers) headers += to_wide(line) + L"\r\n";

  exchange.stage = HttpStage::kRequest;
  // A header length of -1 means that the string is null-terminated. The optional data and the
  // total length are both the body's size, so the whole body goes out with this call. The response
  // is awaited only if sending succeeded.
  BOOL sent = ::WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(-1L),
                                   const_cast<char*>(post.body.data()),
                                   static_cast<DWORD>(post.body.size()),
                                   static_cast<DWORD>(post.body.size()), 0) &&
              ::WinHttpReceiveResponse(request.get(), nullptr);
  // The header lines may hold a secret: they are wiped before the memory goes back.
  volatile wchar_t* wipe = headers.data();
  // Runs on success and failure alike. It makes no system call, so the last error that
  // GetLastError reads below is still that of the send or receive; keep it that way.
  for (std::size_t i = 0; i < headers.size(); ++i) wipe[i] = 0;
  if (!sent) {
    exchange.error_text = winhttp_error_text(::GetLastError());
    return exchange;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  ::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  exchange.status = static_cast<long>(status);
  exchange.stage = HttpStage::kBody;
  std::string body;
  char buffer[65536];
  // A successful read of 0 bytes marks the end of the body. The room left cannot wrap, because a
  // chunk that would pass the limit is refused before it is appended.
  for (;;) {
    DWORD n = 0;
    if (!::WinHttpReadData(request.get(), buffer, sizeof buffer, &n)) {
      exchange.error_text = winhttp_error_text(::GetLastError());
      return exchange;
    }
    if (n == 0) break;
    if (n > kReplyBodyLimit - body.size()) {
      exchange.error_text = body_too_large_text(kReplyBodyLimit);
      return exchange;
    }
    body.append(buffer, n);
  }
  exchange.stage = HttpStage::kComplete;
  exchange.body = std::move(body);
  return exchange;
}

}  // namespace veltrane
