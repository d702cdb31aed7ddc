/*
 * Connects the page's commands to remote sessions. `remote_open` opens a status stream, registers
 * a session under its id and runs it on the stream's thread, with a callback that makes it the
 * router's session; `remote_answer` finds the session by that id, and `remote_close` clears the
 * router. The table of sessions is shared under `sessions_mutex` and holds weak pointers, so it
 * keeps no session alive. `ssh_hosts` is independent and only reads a configuration file.
 */
#include "remote/remote_commands.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#include "remote/local_system.h"
#include "remote/remote_session.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// A control socket's path must fit a socket address (108 bytes with the 40 of ssh's %C name).
constexpr std::size_t kLongestControlFolder = 60;

// The cast gives null when the context has no router or one of another kind; both are reported as
// remote folders being unavailable.
Result<std::shared_ptr<RemoteRouter>> router_of(const AppContext& context) {
  auto router = std::dynamic_pointer_cast<RemoteRouter>(context.router);
  if (router == nullptr || !context.streams) {
    return fail("Remote folders are not available here");
  }
  return router;
}

// An empty result is not an error: `ssh_arguments` then leaves out connection sharing and ssh
// connects by itself.
std::string control_folder(const AppContext& context) {
  fs::path folder = context.data_folder / "ssh";
  if (folder.string().size() > kLongestControlFolder) return {};
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return {};
  // Applied even when the folder already existed, so wider permissions from before are replaced by
  // owner-only ones.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return error ? std::string() : folder.string();
}

// The sessions still connecting or open, by their status stream, for the person's answers.
std::mutex sessions_mutex;
// The map is built on first use. Callers hold `sessions_mutex` for as long as they use the
// reference.
std::map<std::string, std::weak_ptr<RemoteSession>>& sessions_by_stream() {
  static std::map<std::string, std::weak_ptr<RemoteSession>> sessions;
  return sessions;
}

Result<Json> open_remote(const Args& args, const AppContext& context) {
  auto router = router_of(context);
  if (!router) return std::move(router).take_error();
  // The router and the address are checked before a stream is opened, so these errors leave
  // nothing to end.
  auto target = parse_ssh_uri(args.str("uri"));
  if (!target) return std::move(target).take_error();
  LinkSettings settings;
  settings.config_file = args.optional_str("configFile").value_or("");
  settings.control_folder = control_folder(context);
  settings.executable = this_executable();
  auto session = std::make_shared<RemoteSession>(*target, settings, context.streams);
  StreamWriter status = context.streams->open();
  {
    std::lock_guard lock(sessions_mutex);
    auto& sessions = sessions_by_stream();
    // Nothing removes a session when it ends; its expired entry stays until the next open clears
    // it here.
    std::erase_if(sessions, [](const auto& entry) { return entry.second.expired(); });
    // Registered before the stream starts, so a question the session asks at once can already be
    // answered by `remote_answer`.
    sessions[status.id()] = session;
  }
  // The stream's thread is the session's: it connects, then watches the connection until the
  // folder is closed.
  auto started = context.streams->start(status, [session, router = *router](StreamWriter out) {
    session->run(out, [router, session] { router->set(session); });
  });
  return to_reply(std::move(started));
}

Result<Json> answer_remote(const Args& args, const AppContext&) {
  std::shared_ptr<RemoteSession> session;
  {
    std::lock_guard lock(sessions_mutex);
    auto found = sessions_by_stream().find(args.str("stream"));
    // `lock` gives null for a session that is gone, and otherwise keeps it alive after the mutex
    // is released.
    if (found != sessions_by_stream().end()) session = found->second.lock();
  }
  int id = 0;
  try {
    // `stoi` throws for text that is not a number and for one too large for an int; both are
    // treated like a question nobody waits for.
    id = std::stoi(args.str("id"));
  } catch (...) {
    return fail("The question is no longer asked");
  }
  if (!session) return fail("The question is no longer asked");
  return to_reply(session->answer(id, args.optional_str("answer")));
}

// Without HOME the path is empty, the file does not open, and `ssh_hosts` answers with an empty
// list.
std::string user_ssh_config() {
  const char* home = std::getenv("HOME");
  return home == nullptr ? std::string() : std::string(home) + "/.ssh/config";
}

}  // namespace

std::vector<std::string> configured_ssh_hosts(std::string_view config_text) {
  std::vector<std::string> hosts;
  std::istringstream lines{std::string(config_text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    // SSH keywords ignore case. The cast matters because `tolower` is undefined for negative char
    // values.
    for (auto& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (keyword != "host") continue;
    std::string name;
    while (words >> name) {
      // One line may hold several names: "Host web *.lan web db # old" gives web and db, since the
      // pattern and the repeat are skipped and the comment ends the line.
      if (name.front() == '#') break;
      bool pattern = name.find_first_of("*?!") != std::string::npos;
      if (!pattern && std::find(hosts.begin(), hosts.end(), name) == hosts.end()) {
        hosts.push_back(name);
      }
    }
  }
  return hosts;
}

void register_remote_commands(CommandTable& table) {
  table.add({"remote_open",
             {{"uri", ArgType::kString}, {"configFile", ArgType::kOptionalString}},
             Lane::kImmediate,
             open_remote});
  table.add({"remote_answer",
             {{"stream", ArgType::kString},
              {"id", ArgType::kString},
              {"answer", ArgType::kOptionalString}},
             Lane::kImmediate,
             answer_remote});
  table.add({"remote_close",
             {},
             Lane::kImmediate,
             [](const Args&, const AppContext& context) -> Result<Json> {
               // Clearing the router drops only its own reference; the stream's thread holds
               // another until `run` returns.
               auto router = router_of(context);
               if (!router) return std::move(router).take_error();
               (*router)->set(nullptr);
               return Json(nullptr);
             }});
  table.add({"ssh_hosts",
             {{"configFile", ArgType::kOptionalString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext&) -> Result<Json> {
               std::string path = args.optional_str("configFile").value_or(user_ssh_config());
               std::ifstream file(path);
               // A configuration that cannot be opened means no known hosts, not a failed command.
               if (!file) return Json::array();
               std::ostringstream text;
               text << file.rdbuf();
               return Json(configured_ssh_hosts(text.str()));
             }});
}

}  // namespace veltrane
