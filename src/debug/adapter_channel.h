#pragma once

// What a debug session talks to: an adapter's process over its standard input and output, or a
// connection to an adapter that is already running (a child session the adapter asks for, on the
// host and port it names). Both carry the same framed messages; they differ in how they end.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lsp/server_process.h"

namespace veltrane::debug {

// How many bytes of messages may wait for an adapter that does not read them.
inline constexpr std::size_t kAdapterInputLimit = lsp::kServerInputLimit;

class AdapterChannel {
 public:
  using Read = lsp::ServerProcess::Read;
  virtual ~AdapterChannel() = default;

  // Queues bytes for the adapter; `exchange` sends them as it takes them. Any thread.
  virtual Status write(std::string_view bytes) = 0;
  // Makes a waiting `exchange` return now. Any thread.
  virtual void wake() = 0;
  // Waits up to `wait`; sends what it can of the queued bytes and reads what the adapter wrote
  // into `bytes`. kClosed once nothing more can come. One thread calls it.
  virtual Read exchange(std::string& bytes, std::chrono::milliseconds wait) = 0;
  // Whether the other end is gone.
  virtual bool exited() = 0;
  // Asks the adapter to end (a process: its group gets SIGTERM; a connection: nothing), or ends
  // it now (SIGKILL to the group; the connection closed). Any thread.
  virtual void terminate() = 0;
  virtual void kill() = 0;
  // Waits for the end: the process's exit code, 0 for a connection.
  virtual int wait_exit() = 0;
  // The text said once when the adapter stopped without being asked to.
  virtual std::string stopped_text(const std::string& adapter_name, int code) = 0;
};

// An adapter's process (started by the caller).
std::shared_ptr<AdapterChannel> process_channel(std::shared_ptr<lsp::ServerProcess> process);

// Whether `host` names this machine's loopback (127.0.0.0/8, ::1 or "localhost"): a child session
// only ever connects there.
bool is_loopback_host(const std::string& host);

// Connects to an adapter listening on `host`:`port` (a loopback address only). Fails with the
// system's error text, e.g. "Cannot connect to 127.0.0.1:9: Connection refused (os error 111)".
Result<std::shared_ptr<AdapterChannel>> connect_channel(const std::string& host, int port,
                                                        std::chrono::milliseconds timeout);

}  // namespace veltrane::debug
