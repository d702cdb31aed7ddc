/*
 * Connects the commands of the page to language servers. Starting one resolves its command line,
 * checks the folder, spawns the process and hands a session to a stream of the hub; sending finds
 * that session again by hub and stream id and passes the message on. Sessions sit in one registry
 * for the whole process: they enter it before their stream starts and leave it when their run
 * ends, after which sending answers with an error.
 */
#include "lsp/lsp_commands.h"

#include <chrono>
#include <cstdlib>

#include "lsp/server_session.h"
#include "lsp/server_table.h"
#include "lsp/session_registry.h"
#include "streams/stream_hub.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

using lsp::ServerSession;

// How long the end of the program waits for servers to shut down before their groups are killed.
constexpr std::chrono::milliseconds kExitWait(1500);

using Sessions = lsp::SessionRegistry<ServerSession>;

Sessions& sessions() {
  static auto* all = [] {
    auto* created = new Sessions();  // never destroyed: stream threads may outlive main
    // By the time this runs the static is set, so the inner call to sessions() returns the same
    // registry instead of building another.
    std::atexit([] { sessions().end_all(kExitWait); });
    return created;
  }();
  return *all;
}

Result<std::vector<std::pair<std::string, std::vector<std::string>>>> overrides_of(
    const Args& args) {
  return lsp::read_overrides(args.object("overrides"));
}

Result<Json> list_language_servers(const Args& args, const AppContext&) {
  auto overrides = overrides_of(args);
  if (!overrides) return std::move(overrides).take_error();
  Json reply = Json::object();
  reply["servers"] = to_json(lsp::list_servers(*overrides));
  return reply;
}

Result<Json> start_language_server(const Args& args, const AppContext& context) {
  if (!context.streams) return fail("Language servers need the program's window");
  auto overrides = overrides_of(args);
  if (!overrides) return std::move(overrides).take_error();
  auto server = lsp::find_server(args.str("server"), *overrides);
  if (!server) return std::move(server).take_error();
  auto folder = check_project_root(args.str("folder"));
  if (!folder) return std::move(folder).take_error();
  std::string root =
      lsp::find_root(*folder, args.optional_str("file").value_or(""), server->root_markers);
  // Started before a stream is opened, so a command that cannot run becomes the error of this
  // reply and leaves no stream behind.
  auto process = lsp::ServerProcess::start(server->command, root);
  if (!process) return fail("Cannot start " + server->name + ": " + process.error());

  lsp::SessionOptions options;
  options.server_name = server->name;
  options.command = server->command;
  options.root = root;
  auto session = std::make_shared<ServerSession>(std::move(options), *process);
  StreamWriter writer = context.streams->open();
  // The hub's address is part of the key because two hubs may hand out the same id, such as "s1".
  const Sessions::Key key(context.streams.get(), writer.id());
  // Must come before the stream starts: run() may end at once, and adding the session after its
  // removal would leave a dead entry.
  sessions().add(key, session);
  auto started = context.streams->start(writer, [session, key](StreamWriter out) {
    session->run(out);
    sessions().remove(key, session.get());
  });
  if (!started) {
    sessions().remove(key, session.get());
    return std::move(started).take_error();
  }
  Json reply = Json::object();
  reply["stream"] = *started;
  reply["server"] = server->id;
  reply["root"] = root;
  return reply;
}

Result<Json> send_to_language_server(const Args& args, const AppContext& context) {
  // Without a hub the key holds a null pointer, which lsp_start does not register, so the caller
  // gets the same error as for an ended stream.
  auto session = sessions().find({context.streams.get(), args.str("stream")});
  if (!session) return fail("The language server has ended");
  auto sent = session->send(args.object("message"));
  if (!sent) return std::move(sent).take_error();
  return Json::object();
}

}  // namespace

void register_lsp_commands(CommandTable& table) {
  table.add({"lsp_servers",
             {{"overrides", ArgType::kOptionalObject}},
             Lane::kImmediate,
             list_language_servers});
  table.add({"lsp_start",
             {{"server", ArgType::kString},
              {"folder", ArgType::kString},
              {"file", ArgType::kOptionalString},
              {"overrides", ArgType::kOptionalObject}},
             Lane::kImmediate,
             start_language_server});
  table.add({"lsp_send",
             {{"stream", ArgType::kString}, {"message", ArgType::kObject}},
             Lane::kImmediate,
             send_to_language_server});
}

}  // namespace veltrane
