/*
 * Lets the page list debug adapters, start one and send messages to it. Starting checks the
 * request, opens a channel to the adapter, wraps it in a session and runs that session on a
 * stream, whose id goes back to the page. Sending finds the session again by that id in a registry
 * shared by the commands. A session leaves the registry when its run returns, and those still
 * there at exit are ended with a bounded wait.
 */
#include "debug/debug_commands.h"

#include <chrono>
#include <cstdlib>

#include "debug/adapter_session.h"
#include "debug/adapter_table.h"
#include "lsp/session_registry.h"
#include "streams/stream_hub.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

using debug::AdapterSession;

// How long the end of the program waits for adapters to end before their groups are killed.
constexpr std::chrono::milliseconds kExitWait(1500);
#ifndef _WIN32
// How long a connection to an adapter on this machine may take: loopback answers at once, so this
// only bounds a listener that never accepts.
constexpr std::chrono::milliseconds kConnectWait(2000);

// The adapter's process, or with `connect` {host, port} a connection to the adapter already
// listening there (a child session it asked for).
Result<std::shared_ptr<debug::AdapterChannel>> open_channel(const Json& connect,
                                                            const debug::AdapterInfo& adapter,
                                                            const std::string& folder) {
  // An empty object counts the same as null: both start a process.
  if (connect.is_null() || (connect.is_object() && connect.empty())) {
    auto process = lsp::ServerProcess::start(adapter.command, folder);
    if (!process) return fail("Cannot start the debugger " + adapter.name + ": " + process.error());
    return debug::process_channel(*process);
  }
  // The null default makes a missing member fail the type check below with a readable error; so
  // does a port sent as text, `"5678"`.
  const Json host = connect.value("host", Json());
  const Json port = connect.value("port", Json());
  if (!host.is_string() || !port.is_number_integer()) {
    return fail("A connection to the debugger needs a host and a port");
  }
  return debug::connect_channel(host.get<std::string>(), port.get<int>(), kConnectWait);
}
#endif

using Sessions = lsp::SessionRegistry<AdapterSession>;

// The registry and its exit handler are made together on the first call, so the handler is
// registered once however many sessions follow.
Sessions& sessions() {
  static auto* all = [] {
    auto* created = new Sessions();  // never destroyed: stream threads may outlive main
    std::atexit([] { sessions().end_all(kExitWait); });
    return created;
  }();
  return *all;
}

Result<Json> list_debug_adapters(const Args& args, const AppContext&) {
  auto overrides = debug::read_adapter_overrides(args.object("overrides"));
  if (!overrides) return std::move(overrides).take_error();
  Json reply = Json::object();
  reply["adapters"] = debug::to_json(debug::list_adapters(*overrides));
  return reply;
}

Result<Json> start_debug_adapter(const Args& args, const AppContext& context) {
#ifdef _WIN32
  (void)args;
  (void)context;
  return fail("Debugging is not available on this system yet");
#else
  if (!context.streams) return fail("Debugging needs the program's window");
  auto overrides = debug::read_adapter_overrides(args.object("overrides"));
  if (!overrides) return std::move(overrides).take_error();
  auto adapter = debug::find_adapter(args.str("adapter"), *overrides);
  if (!adapter) return std::move(adapter).take_error();
  auto folder = check_project_root(args.str("folder"));
  if (!folder) return std::move(folder).take_error();
  // Opened last, after the other checks, so that a refused request leaves no adapter running.
  auto channel = open_channel(args.object("connect"), *adapter, *folder);
  if (!channel) return std::move(channel).take_error();

  debug::AdapterSessionOptions options;
  options.adapter_name = adapter->name;
  auto session = std::make_shared<AdapterSession>(std::move(options), *channel);
  StreamWriter writer = context.streams->open();
  // The hub's address is part of the key, so equal stream ids from two hubs stay apart.
  const Sessions::Key key(context.streams.get(), writer.id());
  // Added before the stream starts: the stream's thread removes the session when `run` returns,
  // and a quick end could otherwise come first and leave a finished session behind.
  sessions().add(key, session);
  auto started = context.streams->start(writer, [session, key](StreamWriter out) {
    session->run(out);
    sessions().remove(key, session.get());
  });
  // Without a running stream `run` will not do its cleanup, so the session is taken out and the
  // adapter killed here.
  if (!started) {
    sessions().remove(key, session.get());
    session->kill_now();
    return std::move(started).take_error();
  }
  Json reply = Json::object();
  reply["stream"] = *started;
  reply["adapter"] = adapter->id;
  reply["name"] = adapter->name;
  return reply;
#endif
}

Result<Json> send_to_debug_adapter(const Args& args, const AppContext& context) {
  // A stream id that is unknown and one whose session has finished get the same answer.
  auto session = sessions().find({context.streams.get(), args.str("stream")});
  if (!session) return fail("The debugger has ended");
  auto sent = session->send(args.object("message"));
  if (!sent) return std::move(sent).take_error();
  return Json::object();
}

}  // namespace

void register_debug_commands(CommandTable& table) {
  table.add({"debug_adapters",
             {{"overrides", ArgType::kOptionalObject}},
             Lane::kImmediate,
             list_debug_adapters});
  table.add({"debug_start",
             {{"adapter", ArgType::kString},
              {"folder", ArgType::kString},
              {"overrides", ArgType::kOptionalObject},
              {"connect", ArgType::kOptionalObject}},
             Lane::kImmediate,
             start_debug_adapter});
  table.add({"debug_send",
             {{"stream", ArgType::kString}, {"message", ArgType::kObject}},
             Lane::kImmediate,
             send_to_debug_adapter});
}

}  // namespace veltrane
