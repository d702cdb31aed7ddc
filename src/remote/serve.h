#pragma once

// The program as a server for an editor on another machine (`--serve`): commands come in on one
// descriptor and replies and stream events go out on another, one JSON object a line.
//
// In:  {"id": 7, "invoke": "read_text_file", "args": {…}}
// Out: {"ready": "<product> <version>"}                  once, first
//      {"opened": "<stream id>"}                          before the reply of the call that opened
//      it
//      {"id": 7, "reply": …} or {"id": 7, "error": "…"}   in the order the calls finish
//      {"batch": [{"id": …, "events": […]}, …]}           stream events, in the page's batch form
//
// The input's end ends every stream and the server.

#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "commands/dispatcher.h"
#include "streams/stream_hub.h"

namespace veltrane {

// What new stream ids begin with; the other side chooses it so that ids of several servers never
// meet. Letters, digits and "-" only.
bool valid_stream_prefix(std::string_view prefix);

// The first line a server writes.
std::string serve_ready_text();

// Serves until `input` ends. Returns 0, or 1 when the output could not be written.
int run_serve(Dispatcher& dispatcher, const std::shared_ptr<StreamHub>& streams, int input,
              int output);

}  // namespace veltrane
