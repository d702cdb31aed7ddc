#pragma once

// Carries the streams' events to the page: a batch at a time, as one call of the page's
// `window.__veltraneEvents(batch)`, and the next batch only once the page has taken the last
// (the call has returned, and the promise it returned, if any, has settled), so a page that
// cannot keep up holds the producers back instead of letting queues grow.

#include <webkit2/webkit2.h>

#include <memory>

#include "streams/stream_hub.h"

namespace veltrane::shell {

// How many bytes of events one call to the page carries at most (one larger event goes alone).
inline constexpr std::size_t kPageBatchBytes = 512 * 1024;

class StreamPump {
 public:
  StreamPump(WebKitWebView* view, std::shared_ptr<StreamHub> streams);
  ~StreamPump();
  StreamPump(const StreamPump&) = delete;
  StreamPump& operator=(const StreamPump&) = delete;

 private:
  static gboolean on_wake(gpointer data);
  static void on_page_ran(GObject* view, GAsyncResult* result, gpointer data);
  void send_next();

  WebKitWebView* view_;
  std::shared_ptr<StreamHub> streams_;
  bool in_flight_ = false;
};

// The script that hands a batch (page_batch_text) to the page.
std::string page_delivery_script(const std::string& batch_text);

}  // namespace veltrane::shell
