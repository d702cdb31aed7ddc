/*
 * Accepts loopback connections on one background thread, parses one request from each, stores it
 * and writes back the next scripted bytes. The constructor binds and listens before it starts the
 * thread, so a client may connect as soon as the object exists. serve() takes connections one
 * after another: read_request() fills a RecordedRequest, the record goes under the mutex into the
 * list that requests() copies out, and answer() writes once the batch is full. The destructor sets
 * the atomic stop flag, joins the thread and only then closes the sockets the thread was using.
 */
#pragma once

// Test support: an HTTP server on 127.0.0.1 (a free port) that records each request and answers
// with scripted bytes.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test_sockets.h"

namespace veltrane::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // Ask in lower case, since parse_header() stores names that way. A header that did not come
  // gives the same empty string as one sent without a value.
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct ScriptedReply {
  std::string bytes;       // written as they are
  bool hold_open = false;  // keep the connection open afterwards (until the server ends)
};

// A complete response with a Content-Length header.
inline std::string http_response(const std::string& status_line, const std::string& body,
                                 const std::string& content_type = "application/json") {
  // The length counts bytes, not characters. `Connection: close` fits serve(), which reads one
  // request per connection.
  return "HTTP/1.1 " + status_line + "\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

class ScriptedHttpServer {
 public:
  // Each connection gets the next reply (the last one repeats). With `gather` above one the
  // server waits until that many requests are in before it answers any of them, so only clients
  // that are in flight at the same time get an answer (the others hear nothing for 20 seconds).
  explicit ScriptedHttpServer(std::vector<ScriptedReply> replies, std::size_t gather = 1)
      : replies_(std::move(replies)), gather_(gather) {
    listener_ = open_socket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system choose; getsockname() below reads back which port it was.
    address.sin_port = 0;
    if (listener_ == kNoSocket ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
        ::listen(listener_, 16)) {
      std::abort();
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener without a lock.
    thread_ = std::thread([this] { serve(); });
  }

  // The join must come before the closing: the thread uses open_ and the listener without a lock.
  // read_request() watches the flag too, so a half-sent request does not hold up the join for its
  // full 20 seconds.
  ~ScriptedHttpServer() {
    stop_ = true;
    thread_.join();
    for (Socket fd : open_) close_socket(fd);
    close_socket(listener_);
  }

  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // A copy taken under the lock, so a test may read it while the thread adds more. A request is
  // recorded before it is answered, so a client that has its reply finds its request here.
  std::vector<RecordedRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // True when `gather` requests were in before the first answer went out.
  bool gathered() const { return gathered_; }

 private:
  // Reads one request: the header up to the empty line, then Content-Length bytes of body.
  bool read_request(Socket fd, RecordedRequest& request) {
    std::string data;
    std::size_t header_end = std::string::npos;
    std::size_t body_length = 0;
    // One limit for the whole request, not renewed by each chunk.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && std::chrono::steady_clock::now() < give_up) {
      if (!wait_readable(fd, 50)) continue;
      char chunk[65536];
      auto n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      data.append(chunk, static_cast<std::size_t>(n));
      if (header_end == std::string::npos) {
        header_end = data.find("\r\n\r\n");
        if (header_end == std::string::npos) continue;
        parse_header(data.substr(0, header_end), request);
        // Without the header, strtoul gets an empty string and gives 0, so the request is complete
        // at its empty line.
        body_length = std::strtoul(request.header("content-length").c_str(), nullptr, 10);
      }
      // With the empty line found at 60 and a body of 10, the request is complete at 74 bytes;
      // bytes beyond that are dropped.
      if (data.size() >= header_end + 4 + body_length) {
        request.body = data.substr(header_end + 4, body_length);
        return true;
      }
    }
    return false;
  }

  static void parse_header(const std::string& header, RecordedRequest& request) {
    std::size_t line_end = header.find("\r\n");
    std::string first = header.substr(0, line_end);
    std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    // In "POST /v1/x HTTP/1.1" the spaces are at 4 and 10, so the target is the 5 characters from
    // 5 on.
    request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
    std::size_t at = line_end == std::string::npos ? header.size() : line_end + 2;
    while (at < header.size()) {
      std::size_t end = header.find("\r\n", at);
      if (end == std::string::npos) end = header.size();
      std::string line = header.substr(at, end - at);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        request.headers[name] = value == std::string::npos ? "" : line.substr(value);
      }
      at = end + 2;
    }
  }

  void answer(Socket fd) {
    // Needs at least one reply. With two, the third connection and those after it get index 1
    // again.
    const ScriptedReply& reply = replies_[std::min(answered_, replies_.size() - 1)];
    ++answered_;
    std::size_t sent = 0;
    // send() may take only part of the bytes, so the rest is offered again.
    while (sent < reply.bytes.size()) {
      auto n = ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, kNoSignal);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    if (reply.hold_open) {
      open_.push_back(fd);
    } else {
      close_socket(fd);
    }
  }

  void serve() {
    std::vector<Socket> waiting;
    auto first_arrival = std::chrono::steady_clock::now();
    while (!stop_) {
      // A batch that stays incomplete is answered after all, with gathered_ left as it was.
      if (!waiting.empty() &&
          std::chrono::steady_clock::now() - first_arrival > std::chrono::seconds(20)) {
        for (Socket fd : waiting) answer(fd);
        waiting.clear();
      }
      if (!wait_readable(listener_, 50)) continue;
      Socket fd = accept_socket(listener_);
      if (fd == kNoSocket) continue;
      RecordedRequest request;
      if (!read_request(fd, request)) {
        close_socket(fd);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
      }
      if (waiting.empty()) first_arrival = std::chrono::steady_clock::now();
      waiting.push_back(fd);
      if (waiting.size() >= gather_) {
        if (gather_ > 1) gathered_ = true;
        for (Socket waiting_fd : waiting) answer(waiting_fd);
        waiting.clear();
      }
    }
    for (Socket fd : waiting) close_socket(fd);
  }

  std::vector<ScriptedReply> replies_;
  std::size_t gather_;
  Socket listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gathered_{false};
  std::size_t answered_ = 0;
  std::vector<Socket> open_;
  std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace veltrane::testing
