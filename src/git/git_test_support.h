#pragma once

// Test support: real repositories in temp folders and stand-in `git` programs.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/test_folder.h"

namespace veltrane::testing {

// Runs the real `git` in `folder` and returns its standard output; a failure fails the test.
inline std::string git_in(const std::string& folder, const std::vector<std::string>& args) {
  ChildSpec spec;
  spec.program = "git";
  spec.arguments = {"-C", folder};
  spec.arguments.insert(spec.arguments.end(), args.begin(), args.end());
  auto output = run_child(spec);
  EXPECT_TRUE(output.ok()) << (output ? "" : output.error());
  if (!output) return "";
  EXPECT_EQ(output->exit_code, 0) << args.front() << ": " << output->stderr_bytes;
  return output->stdout_bytes;
}

// A fresh repository on branch "main" with a committer of its own and no signing.
class TestRepository : public TestFolder {
 public:
  TestRepository() {
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Test User"});
    git({"config", "user.email", "test@example.com"});
    git({"config", "commit.gpgsign", "false"});
  }

  std::string git(const std::vector<std::string>& args) const { return git_in(str(), args); }

  // Writes the file, stages it and commits with `subject`.
  void commit_file(const std::string& relative, const std::string& bytes,
                   const std::string& subject) const {
    write(relative, bytes);
    git({"add", "--", relative});
    git({"commit", "-q", "-m", subject});
  }
};

// A stand-in `git`: a shell script alone in its own folder, to be used as the search path.
class FakeGit {
 public:
  explicit FakeGit(const std::string& script_body) {
    std::string file = folder_.write("git", "#!/bin/sh\n" + script_body + "\n");
#ifndef _WIN32
    ::chmod(file.c_str(), 0755);
#endif
  }
  std::string search_path() const { return folder_.str(); }
  const TestFolder& folder() const { return folder_; }

 private:
  TestFolder folder_;
};

}  // namespace veltrane::testing
