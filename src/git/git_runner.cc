#include "git/git_runner.h"

#include <string_view>

#include "base/child_process.h"
#include "base/utf8.h"

namespace veltrane {
namespace {

// A character takes at most four bytes, and an invalid sequence at least one byte per U+FFFD, so
// the first `limit` characters of the decoded text come from at most 4 * limit bytes; the decoder
// looks at most three bytes further to decide on the last of them. Keeping that many bytes gives
// the same cut text as keeping everything, without holding a huge diff in memory.
constexpr std::size_t bytes_needed(std::size_t limit) { return 4 * limit + 4; }

std::string decode_and_cut(std::string_view bytes, std::size_t limit) {
  std::string text = utf8::lossy(bytes);
  text.resize(utf8::truncate_scalars(text, limit).size());
  return text;
}

}  // namespace

Result<std::string> run_git(const std::string& root, const std::vector<std::string>& args,
                            const GitEnvironment& environment) {
  ChildSpec spec;
  spec.program = "git";
  spec.arguments.reserve(args.size() + 2);
  spec.arguments.push_back("-C");
  spec.arguments.push_back(root);
  spec.arguments.insert(spec.arguments.end(), args.begin(), args.end());
  spec.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
  if (environment.search_path) spec.environment.emplace_back("PATH", *environment.search_path);
  spec.environment.insert(spec.environment.end(), environment.variables.begin(),
                          environment.variables.end());
  spec.on_stderr = environment.on_stderr;
  spec.on_stdout = environment.on_stdout;
  if (environment.control != nullptr) {
    spec.own_process_group = true;
    spec.control = environment.control;
  }
  spec.stdout_limit = bytes_needed(environment.output_limit);
  spec.stderr_limit = bytes_needed(kGitErrorLimit);

  auto output = run_child(spec);
  if (!output) return fail("Git не найден: " + output.error());
  if (output->exit_code == 0) {
    return decode_and_cut(output->stdout_bytes, environment.output_limit);
  }
  return fail(decode_and_cut(output->stderr_bytes, kGitErrorLimit));
}

}  // namespace veltrane
