/*
 * Turns the page's requests into project searches and replacements, and their results into JSON. A
 * search request is checked in full first, so a bad root, query or document list fails the command
 * itself and no stream starts. The stream's body then runs the search, pushing each file's matches
 * as they come, and closes with a summary, an error or, when cancelled, nothing more. Replacement
 * has no stream: its edits are parsed, applied and answered in one reply.
 */
#include "search/search_commands.h"

#include <atomic>
#include <map>
#include <memory>

#include "search/replace_files.h"
#include "search/search_all.h"
#include "streams/stream_hub.h"
#include "workspace/project_root.h"

namespace veltrane {
namespace {

Json match_json(const TextMatch& match) {
  Json json = Json::object();
  json["line"] = match.line;
  json["column"] = match.column;
  json["length"] = match.length;
  json["offset"] = match.offset;
  json["bytes"] = match.bytes;
  json["before"] = match.before;
  json["text"] = match.text;
  json["after"] = match.after;
  // The key is left out when there is no replacement, which keeps that apart from replacing with
  // an empty text.
  if (match.replacement) json["replacement"] = *match.replacement;
  return json;
}

// Pushes a file's matches in events of at most kFileEventMatches; false once the stream ended.
bool push_file(StreamWriter& out, const FileMatches& file) {
  std::size_t at = 0;
  // The test comes last so that a file with an empty match list still sends one event. `at`
  // carries over between rounds: 1200 matches go out as 0 to 499, 500 to 999 and 1000 to 1199.
  // With a count of 1200 the events carry 1200, 0 and 0, so a reader can add them up.
  do {
    Json event = Json::object();
    event["kind"] = "file";
    event["path"] = file.path;
    event["hash"] = file.hash;
    event["count"] = at == 0 ? file.count : 0;
    Json matches = Json::array();
    std::size_t end = std::min(file.matches.size(), at + kFileEventMatches);
    for (; at < end; ++at) matches.push_back(match_json(file.matches[at]));
    event["matches"] = std::move(matches);
    if (!out.push(event)) return false;
  } while (at < file.matches.size());
  return true;
}

// The open documents' texts by path, as the page sends them: {"<path>": "<text>", …}.
Result<std::map<std::string, std::string>> parse_documents(const std::string& text) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // check turns into an ordinary failure.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return fail(std::string("The open documents are not in the expected form"));
  }
  std::map<std::string, std::string> documents;
  for (auto& [path, value] : json.items()) {
    if (!value.is_string()) {
      return fail(std::string("The open documents are not in the expected form"));
    }
    documents.emplace(path, value.get<std::string>());
  }
  return documents;
}

Result<Json> start_search_all(const Args& args, const AppContext& context) {
  if (!context.streams) return fail(std::string("Streams need the program's window"));
  MatchOptions options;
  options.query = args.str("query");
  options.match_case = args.boolean("matchCase");
  options.whole_word = args.boolean("wholeWord");
  options.regex = args.boolean("regex");
  options.replace = args.optional_str("replace");
  auto root = check_project_root(args.str("root"));
  if (!root) return std::move(root).take_error();
  auto matcher = TextMatcher::compile(options);
  if (!matcher) return std::move(matcher).take_error();
  auto request = std::make_shared<SearchAllRequest>();
  request->root = *root;
  request->matcher = *matcher;
  // An absent glob list becomes an empty string, so leaving it out and sending "" mean the same.
  request->globs = PathGlobs(args.optional_str("include").value_or(""),
                             args.optional_str("exclude").value_or(""));
  if (const auto& documents = args.optional_str("documents")) {
    auto parsed = parse_documents(*documents);
    if (!parsed) return std::move(parsed).take_error();
    request->documents = std::move(*parsed);
  }
  return to_reply(context.streams->start([request](StreamWriter out) {
    // The cancel callback and the search share this flag; it is atomic so that it can be set while
    // the search is reading it.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    out.on_cancel([cancelled] { cancelled->store(true); });
    auto on_file = [&out](FileMatches&& file) { return push_file(out, file); };
    auto on_progress = [&out](std::size_t files) {
      Json event = Json::object();
      event["kind"] = "progress";
      event["files"] = files;
      out.push_coalesced("progress", event);
    };
    auto summary = search_all(*request, on_file, on_progress, *cancelled);
    if (!summary) {
      out.end(summary.error());
      return;
    }
    // A cancelled search is no error, but its totals are partial, so no "done" event is sent.
    if (summary->cancelled) return;
    Json event = Json::object();
    event["kind"] = "done";
    event.update(to_json(*summary));
    out.push(event);
  }));
}

}  // namespace

void register_search_commands(CommandTable& table) {
  table.add({"search_all_start",
             {{"root", ArgType::kString},
              {"query", ArgType::kString},
              {"matchCase", ArgType::kBoolean},
              {"wholeWord", ArgType::kBoolean},
              {"regex", ArgType::kBoolean},
              {"include", ArgType::kOptionalString},
              {"exclude", ArgType::kOptionalString},
              {"replace", ArgType::kOptionalString},
              {"documents", ArgType::kOptionalString}},
             Lane::kImmediate,
             start_search_all});
  table.add({"replace_in_files",
             {{"edits", ArgType::kString}},
             Lane::kWorkspace,
             [](const Args& args, const AppContext& context) -> Result<Json> {
               auto files = parse_file_replaces(args.str("edits"));
               if (!files) return std::move(files).take_error();
               // Without a data folder, the backup folder keeps its default.
               SaveOptions options;
               if (!context.data_folder.empty())
                 options.backup_folder = context.data_folder / "backups";
               return to_reply(
                   Result<std::vector<ReplaceOutcome>>(replace_in_files(*files, options)));
             }});
}

}  // namespace veltrane
