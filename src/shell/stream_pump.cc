#include "shell/stream_pump.h"

#include <string>
#include <utility>

namespace veltrane::shell {

std::string page_delivery_script(const std::string& batch_text) {
  // The body of an async function: a receiver that returns a promise (a terminal still drawing
  // what it got) holds the next batch back until it settles. The receiver is missing only while
  // a new page loads, and that page owns no stream yet.
  return "return window.__veltraneEvents&&window.__veltraneEvents(" + batch_text + ");";
}

StreamPump::StreamPump(WebKitWebView* view, std::shared_ptr<StreamHub> streams)
    : view_(view), streams_(std::move(streams)) {
  streams_->set_wake([this] { g_main_context_invoke(nullptr, on_wake, this); });
}

StreamPump::~StreamPump() { streams_->set_wake(nullptr); }

gboolean StreamPump::on_wake(gpointer data) {
  static_cast<StreamPump*>(data)->send_next();
  return G_SOURCE_REMOVE;
}

void StreamPump::on_page_ran(GObject* view, GAsyncResult* result, gpointer data) {
  // A page that failed to take a batch (it was reloading) has no use for it either.
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  g_clear_error(&error);
  auto* self = static_cast<StreamPump*>(data);
  self->in_flight_ = false;
  self->send_next();
}

void StreamPump::send_next() {
  if (in_flight_) return;
  auto batch = streams_->take(kPageBatchBytes);
  if (batch.empty()) return;
  std::string script = page_delivery_script(page_batch_text(batch));
  in_flight_ = true;
  webkit_web_view_call_async_javascript_function(view_, script.data(),
                                                 static_cast<gssize>(script.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_page_ran, this);
}

}  // namespace veltrane::shell
