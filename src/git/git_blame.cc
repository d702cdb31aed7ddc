/*
 * Streams `git blame --incremental` to the page while Git is still writing it. Output chunks go
 * from the runner into BlameReader, which cuts them into lines and builds one group at a time from
 * a header line, detail lines and a closing "filename" line. Finished groups are collected in a
 * batch that is pushed as one event when full, and once more after Git ends. Cancelling the stream
 * stops the child process through the control shared with the stream's callback.
 */
#include "git/git_blame.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>

#include "base/utf8.h"
#include "git/git_repository.h"
#include "git/git_runner.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

constexpr std::chrono::milliseconds kStopGrace{500};

// Accepts the lengths of SHA-1 (40) and SHA-256 (64) names, in the lowercase digits Git prints.
bool is_hex_name(std::string_view word) {
  if (word.size() != 40 && word.size() != 64) return false;
  for (char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Returns what follows the key, or an empty view when the key is absent, so a detail with an empty
// value counts as not given.
std::string_view after(std::string_view line, std::string_view key) {
  return line.substr(0, key.size()) == key ? line.substr(key.size()) : std::string_view();
}

Result<Json> start_blame(const Args& args, const AppContext& context) {
  if (!context.streams) return fail("Blame needs the program's window");
  const std::string& path = args.str("path");
  if (path.empty() || path.find('\0') != std::string::npos) return fail("Некорректный путь");
  std::string folder = std::filesystem::path(path).parent_path().string();
  auto repository = ensure_git_repository(folder);
  if (!repository) return std::move(repository).take_error();
  // The path is copied into the callback, since `path` itself is only a reference into the
  // arguments.
  return to_reply(context.streams->start([folder = *repository, path](StreamWriter out) {
    // Shared with the cancel callback, so either side may finish first; the environment below
    // holds only a plain pointer to it.
    auto control = std::make_shared<ChildControl>(kStopGrace);
    out.on_cancel([control] { control->stop(); });
    // Groups go to the page a few at a time, so a long file takes few events.
    auto batch = std::make_shared<Json>(Json::array());
    auto flush = [out, batch]() mutable {
      if (batch->empty()) return;
      out.push(Json{{"groups", *batch}});
      *batch = Json::array();
    };
    // The reader has its own copy of flush, and the shared batch makes both copies work on the
    // same array. 450 groups leave as 200, 200 and, by the last flush, 50.
    BlameReader reader([batch, flush](BlameGroup group) mutable {
      batch->push_back(to_json(group));
      if (batch->size() >= 200) flush();
    });
    GitEnvironment environment;
    environment.control = control.get();
    environment.on_stdout = [&reader](std::string_view chunk) { reader.add(chunk); };
    // Only what the reader took is needed; the runner keeps a little for its error text.
    environment.output_limit = 1;
    // With literal pathspecs a name such as "a[1].c" is not taken as a pattern, and "--" keeps a
    // path from being read as an option or a revision.
    auto done =
        run_git(folder, {"--literal-pathspecs", "blame", "--incremental", "--", path}, environment);
    // Before the error is reported, so groups found ahead of a failure still reach the page.
    flush();
    if (!done) out.end(done.error());
  }));
}

}  // namespace

Json to_json(const BlameGroup& group) {
  Json json = Json::object();
  json["commit"] = group.commit;
  json["line"] = group.line;
  json["count"] = group.count;
  // Later groups of a commit come without details, and their keys are left out; the reader of the
  // JSON has to remember them by commit.
  if (group.author) json["author"] = *group.author;
  if (group.time) json["time"] = *group.time;
  if (group.summary) json["summary"] = *group.summary;
  return json;
}

BlameReader::BlameReader(std::function<void(BlameGroup)> on_group)
    : on_group_(std::move(on_group)) {}

void BlameReader::add(std::string_view chunk) {
  pending_.append(chunk);
  std::size_t start = 0;
  while (true) {
    std::size_t end = pending_.find('\n', start);
    if (end == std::string::npos) break;
    take_line(std::string_view(pending_).substr(start, end - start));
    start = end + 1;
  }
  // Drops the finished lines in one go and keeps the unfinished tail: after "auth", the chunk "or
  // Ann\n" completes the line "author Ann". Erasing inside the loop would shift the text under
  // `start`.
  pending_.erase(0, start);
}

void BlameReader::take_line(std::string_view line) {
  if (!group_) {
    // "<commit> <line in the commit> <line in the file> <count>"
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos || !is_hex_name(line.substr(0, space))) return;
    BlameGroup group;
    group.commit = std::string(line.substr(0, space));
    // For "<commit> 12 40 3" the rest is "12 40 3"; dropping the 12 leaves "40 3", so line becomes
    // 40 and count 3.
    std::string_view rest = line.substr(space + 1);
    std::size_t second = rest.find(' ');
    if (second == std::string_view::npos) return;
    rest = rest.substr(second + 1);
    auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), group.line);
    if (error != std::errc() || next == rest.data() + rest.size()) return;
    std::from_chars(next + 1, rest.data() + rest.size(), group.count);
    group_ = std::move(group);
    return;
  }
  // The space in the key matters: it keeps "author-time" and "author-mail" lines from matching
  // "author ".
  std::string_view author = after(line, "author ");
  std::string_view time = after(line, "author-time ");
  std::string_view summary = after(line, "summary ");
  if (!author.empty()) {
    group_->author = utf8::lossy(author);
  } else if (!time.empty()) {
    std::int64_t seconds = 0;
    std::from_chars(time.data(), time.data() + time.size(), seconds);
    group_->time = seconds;
  } else if (!summary.empty()) {
    group_->summary = utf8::lossy(summary);
  } else if (line.substr(0, 9) == "filename ") {
    on_group_(std::move(*group_));
    // Moving the group out leaves the optional filled, so it must be reset for the next line to be
    // read as a header.
    group_.reset();
  }
}

void register_git_blame_commands(CommandTable& table) {
  table.add({"git_blame_start", {{"path", ArgType::kString}}, Lane::kGit, start_blame});
}

}  // namespace veltrane
