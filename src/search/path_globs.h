#pragma once

// Which files "Search all" reads, by include and exclude globs: patterns separated by commas.
// A pattern without "/" is matched against a name (a file's, or any folder's on its way), so
// "*.ts" takes TypeScript files anywhere and "vendor" leaves every folder named so out. A pattern
// with "/" is matched against the path from the project folder ("src/**/*.cc"; a leading "/" or
// "./" is dropped), and also takes or leaves what lies under the folder it names ("src/ui").
// "*" matches within a name, "**" across folders, "?" one character, "[abc]" and "[!a-z]" one of
// a set. Letter case counts.

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

class PathGlobs {
 public:
  PathGlobs() = default;
  PathGlobs(std::string_view include, std::string_view exclude);

  // Whether a folder (path from the project folder) is to be walked: excluded ones are not.
  bool enter_folder(std::string_view relative) const;
  // Whether a file (path from the project folder) is read.
  bool take_file(std::string_view relative) const;

 private:
  std::vector<std::string> include_;
  std::vector<std::string> exclude_;
};

// Whether `text` matches `glob` as a whole ("*" stops at "/", "**" does not).
bool glob_matches(std::string_view glob, std::string_view text);

}  // namespace veltrane
