#pragma once

// One debug adapter for one stream (its process, or a connection to one already running): hands
// each message it sends to the page as an event, passes the page's messages to it, says once why it
// stopped when nobody asked it to, and ends it (a `disconnect` that ends the program being
// debugged, then its process group) when the stream ends. The back end never reads the protocol
// beyond that: the page speaks it.
//
// Events: {"message": <DAP message>}, {"exited": {"code": n}} (after the page's disconnect or
// terminate), {"failed": "<text>"} (the adapter stopped on its own or sent what cannot be read);
// then the stream ends.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "debug/adapter_channel.h"
#include "streams/stream_hub.h"

namespace veltrane::debug {

struct AdapterSessionOptions {
  std::string adapter_name;  // for the texts: "debugpy"
  // How long the adapter has to end the program and exit before its group is signalled.
  std::chrono::milliseconds disconnect_wait = std::chrono::milliseconds(1000);
};

class AdapterSession : public std::enable_shared_from_this<AdapterSession> {
 public:
  AdapterSession(AdapterSessionOptions options, std::shared_ptr<AdapterChannel> channel);

  // Runs the adapter until it stops or the stream ends. On the stream's own thread.
  void run(StreamWriter out);

  // Frames a message and queues it for the adapter; an error once it has ended.
  Status send(const Json& message);

  // The stream ended: `run` ends the adapter and returns. Any thread, never waits.
  void cancel();
  // The program ends: the adapter's process group is killed (or its connection closed) now.
  void kill_now();

 private:
  void end_adapter();
  bool cancelled() const;

  const AdapterSessionOptions options_;
  const std::shared_ptr<AdapterChannel> channel_;
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  bool ended_ = false;
  bool leaving_ = false;  // the page asked the adapter to disconnect or terminate
};

}  // namespace veltrane::debug
