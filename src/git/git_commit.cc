/*
 * Commits the index with a message that is trimmed and then checked for length and control
 * characters; the repository is checked first, so its error wins over that of a bad message.
 */
#include "git/git_commit.h"

#include "base/utf8.h"
#include "git/git_repository.h"

namespace veltrane {
namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool is_acceptable_commit_message(std::string_view trimmed_message) {
  if (!utf8::is_valid(trimmed_message)) return false;
  std::size_t count = utf8::count_scalars(trimmed_message);
  if (count == 0 || count > kCommitMessageLimit) return false;
  // decode_at moves i past the character it reads, so the loop needs no step of its own; the
  // validity check above has to come first.
  for (std::size_t i = 0; i < trimmed_message.size();) {
    if (is_control(utf8::decode_at(trimmed_message, i))) return false;
  }
  return true;
}

Result<std::string> git_commit(const std::string& root, const std::string& message,
                               const GitEnvironment& environment) {
  auto folder = ensure_git_repository(root, environment);
  if (!folder) return std::move(folder).take_error();
  std::string_view trimmed = utf8::trim_whitespace(message);
  if (!is_acceptable_commit_message(trimmed)) {
    return fail("Сообщение коммита должно быть от 1 до 180 символов");
  }
  return run_git(*folder, {"commit", "-m", std::string(trimmed)}, environment);
}

}  // namespace veltrane
