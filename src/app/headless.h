#pragma once

// Running one command without a window (`--invoke`), for scripts, tests and benchmarks.

#include <memory>
#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "streams/stream_hub.h"

namespace veltrane {

// Runs one command without a window. Prints the reply JSON on stdout (0), the error text on
// stderr (1), or a usage error for arguments that are not a JSON object (2). A command that
// opened streams is followed: each event is printed as one JSON line until every stream has
// ended (1, with the error text on stderr, when one failed) or, with `watch_input`, until
// standard input closes, which ends them (0). While they are followed, a line of standard input
// {"invoke": "<command>", "args": {…}} runs that command and prints {"invoked": "<command>",
// "reply": …} or {"invoked": "<command>", "error": "<text>"} as one line among the events.
int run_headless(Dispatcher& dispatcher, const std::shared_ptr<StreamHub>& streams,
                 const std::string& command, const std::optional<std::string>& arguments,
                 bool watch_input);

}  // namespace veltrane
