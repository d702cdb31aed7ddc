/*
 * Exercises reading and saving text files against real folders, checking exact error texts, file
 * bytes and leftover files. The simpler tests call the functions in the test process, while those
 * that need a resource limit, another user, a private mount or a sudden death run the save in a
 * forked child and judge the folder from what it leaves or reports. The crash tests install a
 * probe that kills the child at a chosen step, then repeat the save in a fresh folder for the next
 * step. Most of the access and crash tests are compiled for POSIX only, and a separate group at
 * the end covers Windows.
 */
#include "workspace/text_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "base/test_folder.h"
#include "workspace/file_version.h"
#include "workspace/workspace_test_support.h"
#ifdef _WIN32
#include "base/wide_text.h"
#endif

namespace veltrane {
namespace {

#ifndef _WIN32
using testing::in_child;
#endif
using testing::read_bytes;
using testing::repeat;
using testing::TestFolder;

// The order matters because size is checked before the content is read, and kind before size. A
// file of exactly 5,242,880 bytes passes since the check refuses only sizes above the limit; one
// byte more is refused.
TEST(ReadTextFile, ReadsAndRefusesInTheOrderOfItsChecks) {
  TestFolder dir;
  struct Case {
    std::string path;
    std::string expected_error;  // empty: success
  };
  // The cp1251 bytes fail as UTF-8 at once: 0xCF opens a two-byte sequence and 0xF0 cannot
  // continue it. The empty file checks that a size of zero ends the read loop with empty content
  // and no error.
  const Case cases[] = {
      {dir.write("exact.txt", std::string(kEditorSizeLimit, 'a')), ""},
      {dir.write("over.txt", std::string(kEditorSizeLimit + 1, 'a')),
       "File is larger than the 5 MB editor limit"},
      {dir.write("cp1251.txt", "\xcf\xf0\xe8\xe2\xe5\xf2"),
       "This file is not UTF-8 text or cannot be read: stream did not contain valid UTF-8"},
      {dir.str("missing.txt"), "Cannot open file: " + testing::missing_file_text()},
      {dir.make_folder("folder"), "This is not a file"},
      {dir.write("empty.txt", ""), ""},
  };
  for (const auto& c : cases) {
    auto file = read_text_file(c.path);
    if (c.expected_error.empty()) {
      // The streamed text is evaluated only when the assertion fails, so error() is not asked of a
      // successful result.
      ASSERT_TRUE(file.ok()) << c.path << ": " << file.error();
      EXPECT_EQ(file->content, read_bytes(c.path));
    } else {
      ASSERT_FALSE(file.ok()) << c.path;
      EXPECT_EQ(file.error(), c.expected_error);
    }
  }
}

// Neither direction may normalise anything: the mark, the CRLF and the lone LF sit in one file, so
// a change to any of them shows up in the byte comparison.
TEST(TextFile, KeepsByteOrderMarkAndLineEndsBothWaysAndThePathAsGiven) {
  TestFolder dir;
  const std::string bytes = "\xEF\xBB\xBFline\r\nnext\n";
  std::string path = dir.write("bom.txt", bytes);
  // The extra slash and dot name the same file but differ as text, which proves that the path is
  // handed back without being tidied.
  std::string odd_path = dir.str() + "//./bom.txt";
  auto file = read_text_file(odd_path);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->path, odd_path);
  Json expected = Json::object();
  expected["path"] = odd_path;
  expected["content"] = bytes;
  expected["version"] = content_version(bytes);
  EXPECT_EQ(to_json(*file).dump(), expected.dump());
  // What was read through the odd path is saved through the plain one, so the round trip covers
  // both functions on the same file.
  ASSERT_TRUE(write_text_file(path, file->content).ok());
  EXPECT_EQ(read_bytes(path), bytes);
}

// The cases follow the checks from the size down to the destination. Each refusal comes before a
// temporary file is made.
TEST(WriteTextFile, RefusesInTheOrderOfItsChecks) {
  TestFolder dir;
  dir.make_folder("sub");
  struct Case {
    std::string path;
    std::string content;
    std::string expected_error;
  };
  // The limit counts bytes, not characters: "ж" takes two bytes, so 2,621,441 of them make
  // 5,242,882, two over the limit. A bare name has an empty parent and "/" has none, and both are
  // reported as a missing folder. For "sub/" the trailing separator is dropped when the parent is
  // worked out, so the parent is found and the folder itself is what gets refused.
  const Case cases[] = {
      {dir.str("big.txt"), repeat("ж", 2'621'441), "File is larger than the 5 MB editor limit"},
      {"bare-name.txt", "x", "Destination directory does not exist"},
      {dir.str("missing/new.txt"), "x", "Destination directory does not exist"},
      {dir.str("sub"), "x", "Destination is a directory"},
      {dir.str("sub/"), "x", "Destination is a directory"},
      {"/", "x", "Destination directory does not exist"},
  };
  for (const auto& c : cases) {
    auto written = write_text_file(c.path, c.content);
    ASSERT_FALSE(written.ok()) << c.path;
    EXPECT_EQ(written.error(), c.expected_error);
  }
  // A refused save must create neither the file nor its missing parent folder. The bare name is
  // looked up in the working directory, where a relative path would have landed.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "big.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  EXPECT_FALSE(std::filesystem::exists("bare-name.txt"));
}

TEST(WriteTextFile, WritesExactBytesUpToTheLimit) {
  TestFolder dir;
  std::string path = dir.str("limit.txt");
  ASSERT_TRUE(write_text_file(path, std::string(kEditorSizeLimit, 'z')).ok());
  EXPECT_EQ(std::filesystem::file_size(path), kEditorSizeLimit);
  // Empty text gives the chunk loop nothing to write, yet the save must still replace the 5 MB
  // file with an empty one.
  ASSERT_TRUE(write_text_file(path, "").ok());
  EXPECT_EQ(read_bytes(path), "");
}

TEST(WriteTextFile, ReplacesAtomicallyKeepingModeAndLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX modes and symbolic links; WriteTextFile.ReplacesOrWritesInPlaceOnWindows "
                  "covers Windows";
#else
  TestFolder dir;
  std::string target = dir.write("real.txt", "old");
  ::chmod(target.c_str(), 0640);
  // The link's target is a relative name, so it has to be resolved from the link's own folder
  // rather than from the working directory.
  std::string link = dir.str("link.txt");
  std::filesystem::create_symlink("real.txt", link);

  ASSERT_TRUE(write_text_file(link, "new through link").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(read_bytes(target), "new through link");
  // A rename brings in a new file with a mode of its own, so 0640 survives only because it is
  // copied onto the temporary file before the rename.
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
  // The two entries are the link and its target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "no temporary file is left behind";
#endif
}

TEST(WriteTextFile, InterruptedSaveLeavesTheOldFileWhole) {
#ifdef _WIN32
  GTEST_SKIP() << "needs fork and a file-size limit (setrlimit), which Windows does not have";
#else
  TestFolder dir;
  // The old text is never opened for writing on this path: the failure hits the temporary file,
  // which is then removed.
  std::string path = dir.write("keep.txt", "the user's precious text");
  // A file-size limit makes the write fail midway, as a full disk would.
  std::string error = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The 1 MiB text is a single chunk, and the limit stops it after 4096 bytes. With SIGXFSZ
    // ignored the write returns an error instead of ending the process. Both settings stay in the
    // child, so later tests can still write large files.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto written = write_text_file(path, std::string(1 << 20, 'x'));
    return written.ok() ? std::string("saved") : written.error();
  });
  EXPECT_EQ(error, "Cannot save file: File too large (os error 27)");
  EXPECT_EQ(read_bytes(path), "the user's precious text");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
#endif
}

TEST(WriteTextFile, ReadOnlyFileAndReadOnlyFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX access rights as another user; "
                  "WriteTextFile.ReplacesOrWritesInPlaceOnWindows covers a read-only file";
#else
  TestFolder dir;
  ::chmod(dir.str().c_str(), 0777);
  // The folder around this file is open to everyone, so a rename over it would succeed by folder
  // rights alone. Only the explicit check for write access keeps the read-only file refused.
  std::string locked = dir.write("locked.txt", "old");
  ::chmod(locked.c_str(), 0444);
  std::string folder = dir.make_folder("frozen");
  // The opposite arrangement: the file may be written but its folder takes no new entry, so
  // creating the temporary file fails and the save falls back to writing in place.
  std::string inside = dir.write("frozen/open.txt", "old");
  ::chmod(inside.c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  // As an unprivileged user, so that access rights apply even when the tests run as root.
  std::string data = dir.make_folder("data");
  ::chmod(data.c_str(), 0777);
  std::string reply = in_child(
      [&] {
        auto refused = write_text_file(locked, "new");
        // The copy of the old text goes to the data folder: the file's own folder takes none.
        auto in_place = write_text_file(inside, "new content", {data});
        // The child hands back one string, so both results travel in it, separated by a bar.
        return (refused.ok() ? std::string("saved") : refused.error()) + "|" +
               (in_place.ok() ? std::string("saved") : in_place.error());
      },
      /*unprivileged=*/true);
  EXPECT_EQ(reply, "Cannot save file: Permission denied (os error 13)|saved");
  EXPECT_EQ(read_bytes(locked), "old");
  EXPECT_EQ(read_bytes(inside), "new content") << "a folder without room for a new file: in place";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), {}), 0)
      << "the copy is removed once the new text is flushed";
#endif
}

TEST(WriteTextFile, PathsHoldingNulAreRefused) {
  TestFolder dir;
  std::string file = dir.write("hello.txt", "hello");
  // The explicit length keeps the leading NUL, because a plain literal would end there and add
  // nothing. A system call taking a C string would read this path as hello.txt, so without the
  // refusal the save would overwrite that file; the last check of the test guards against it.
  std::string nul_path = file + std::string("\0.bak", 5);
  auto written = write_text_file(nul_path, "gone");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Cannot save file: file name contained an unexpected NUL byte");
  auto read = read_text_file(nul_path);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Cannot open file: file name contained an unexpected NUL byte");
  EXPECT_EQ(read_bytes(file), "hello");
}

#ifndef _WIN32
// A folder the user may not enter is refused in the system's words, never named as missing; a
// folder that is not there still is. The saves run as an ordinary user in a child.
TEST(WriteTextFile, TellsAnUnreachableFolderFromAMissingOne) {
  TestFolder dir;
  ::chmod(dir.str().c_str(), 0755);
  // The inner folder exists, but looking at it means passing through "locked", which an ordinary
  // user may not enter. That lookup must be told apart from one that finds nothing.
  dir.make_folder("locked/inner");
  ::chmod(dir.str("locked").c_str(), 0700);
  dir.make_folder("open");
  ::chmod(dir.str("open").c_str(), 0777);
  // Two links pointing at each other never resolve, which gives a lookup error that is neither
  // missing nor denied.
  std::filesystem::create_symlink("loop-b", dir.path() / "loop-a");
  std::filesystem::create_symlink("loop-a", dir.path() / "loop-b");
  const std::pair<std::string, std::string> cases[] = {
      {dir.str("locked/inner/new.txt"), "Cannot save file: Permission denied (os error 13)"},
      {dir.str("locked/new.txt"), "Cannot save file: Permission denied (os error 13)"},
      {dir.str("loop-a/new.txt"),
       "Cannot save file: Too many levels of symbolic links (os error 40)"},
      {dir.str("open/missing/new.txt"), "Destination directory does not exist"},
  };
  for (const auto& [path, expected] : cases) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    pid_t pid = ::fork();
    // The child leaves through _exit on each path, so it never returns into the test runner and
    // reports results a second time.
    if (pid == 0) {
      ::close(pipe_ends[0]);
      // The group is changed first, because a process that has given up user 0 may no longer
      // change its group. Exit code 3 marks a failed switch, so a save that ran with too many
      // rights is not taken for a result.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
      Status written = write_text_file(path, "text");
      std::string said = written.ok() ? "saved" : written.error();
      ::_exit(::write(pipe_ends[1], said.data(), said.size()) < 0 ? 4 : 0);
    }
    ::close(pipe_ends[1]);
    std::string said;
    char buffer[256];
    // The loop ends when the pipe reports its end, which happens only once every write end is
    // closed. The parent therefore closes its own copy first, or it would wait here for ever.
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Codes 3 and 4 mean that the user switch or the reply failed; the reply is compared only
    // after both are ruled out.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
    EXPECT_EQ(said, expected) << path;
  }
  ::chmod(dir.str("locked").c_str(), 0755);
}
#endif

// ---- what a crash leaves ------------------------------------------------------------------

#ifndef _WIN32
// The point where the saving child stops itself with SIGKILL.
struct KillPoint {
  // Compared by content with the step name the probe receives.
  const char* step;
  // Must equal a count the probe reports, so it is zero or the end of a chunk; a value between two
  // chunks would never match.
  std::size_t bytes;
};
// The probe is a plain function pointer and cannot carry state, so the point sits in a global. It
// is set in the child after the fork, and the parent's copy keeps the empty step, which matches no
// step of a save.
KillPoint kill_point{"", 0};

void stop_at_kill_point(const char* step, std::size_t bytes) {
  // SIGKILL cannot be caught, so no destructor, cleanup or rollback runs, as in a real crash.
  if (std::strcmp(step, kill_point.step) == 0 && bytes == kill_point.bytes) ::raise(SIGKILL);
}

constexpr std::size_t kMiB = 1 << 20;
// The old text is longer than two chunks and shorter than the new one. A kill after 1 or 2 MiB
// written in place therefore leaves the file holding neither text whole, which is when the copy
// has to exist.
const std::string kOldText = repeat("old text\\n", (2 * kMiB + 3) / 9);
const std::string kNewText = repeat("NEW", kMiB);  // 3 MiB: the probe sees 1, 2 and 3 MiB

// Every point of both ways of saving, in order.
const KillPoint kKillPoints[] = {
    {"temporary", 0},       {"temporary", kMiB},   {"temporary", 3 * kMiB}, {"backup", 0},
    {"claimed", 0},         {"in-place", 0},       {"in-place", kMiB},      {"in-place", 2 * kMiB},
    {"in-place", 3 * kMiB}, {"flushed", 3 * kMiB},
};

// One way a save can go, set up in a fresh folder.
struct SaveCase {
  const char* name;
  // Decides which list of kill points the save is expected to pass.
  bool in_place;      // the save must write the file itself
  // Such cases are left out unless the tests run as root, since the child has to become another
  // user.
  bool unprivileged;  // the save runs as an ordinary user
  // Creates the files; returns the path to save. `names` gets every path that must show the text
  // (a second hard link, the target of a link).
  std::function<std::string(const TestFolder&, std::vector<std::string>& names)> setup;
};

// The files in `folder` holding exactly `text` (copies of the old text, wherever they are).
bool holds_copy(const std::filesystem::path& folder, const std::string& text) {
  std::error_code error;
  // Errors go to the error code rather than being thrown, so a folder that cannot be listed ends
  // the walk. The walk is recursive because a copy may lie in the backup folder or beside the
  // saved file.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Comparing sizes first avoids reading the files of several megabytes that cannot match.
    if (it->is_regular_file() && it->file_size() == text.size() && read_bytes(it->path()) == text) {
      return true;
    }
  }
  return false;
}

// Saves in a child that kills itself at `point`; gives what the files then hold: "old", "new",
// "copy" (written partly, but a whole copy of the old text exists) or "TORN".
std::string save_and_kill(const SaveCase& c, const KillPoint& point, const std::string& old_text,
                          bool& killed) {
  // Each kill gets a folder of its own, so remains of an earlier one cannot pass for this save's
  // copy.
  TestFolder dir;
  ::chmod(dir.str().c_str(), 0777);
  std::string data = dir.make_folder("data");
  ::chmod(data.c_str(), 0777);
  std::vector<std::string> names;
  std::string path = c.setup(dir, names);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (c.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    kill_point = point;
    set_save_probe(stop_at_kill_point);
    // The "backups" folder does not exist yet; making it is part of the save.
    SaveOptions options{std::filesystem::path(data) / "backups"};
    ::_exit(write_text_file(path, kNewText, options).ok() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // False when the save never reached the point, for example "backup" during a save by rename. It
  // must then have run to its end successfully, and any other exit is reported as FAILED.
  killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!killed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return "FAILED";
  std::string outcome;
  for (const auto& name : names) {
    std::error_code error;
    bool present = std::filesystem::exists(name, error);
    std::string text = present ? read_bytes(name) : "";
    // A missing file counts as old only when there was no old text, as with the dangling link. New
    // text is tested before the copy, so a kill at "flushed" gives "new" although the copy is
    // still there. An empty old text can never count as a copy, since any empty file would match
    // it.
    std::string here = !present && old_text.empty()                            ? "old"
                       : present && text == kNewText                           ? "new"
                       : present && text == old_text                           ? "old"
                       : holds_copy(dir.path(), old_text) && !old_text.empty() ? "copy"
                                                                               : "TORN";
    // All names must tell the same story. If one hard link showed the old text and the other the
    // new, the result would be "TORN (old/new)".
    if (!outcome.empty() && outcome != here) return "TORN (" + outcome + "/" + here + ")";
    outcome = here;
  }
  return outcome;
}

const SaveCase kSaveCases[] = {
    {"normal", false, false,
     [](const TestFolder& dir, std::vector<std::string>& names) {
       names = {dir.write("plain.txt", kOldText)};
       return names[0];
     }},
    {"long name", false, false,
     [](const TestFolder& dir, std::vector<std::string>& names) {
       // 251 letters and ".txt" make 255 bytes. The temporary name has a fixed length of 31 bytes
       // and is not built from the file's name, so it still fits.
       names = {dir.write(std::string(251, 'n') + ".txt", kOldText)};
       return names[0];
     }},
    {"dangling link", false, false,
     [](const TestFolder& dir, std::vector<std::string>& names) {
       // The save goes through the link but has to create the file it points to, so that file is
       // the one inspected.
       std::filesystem::create_symlink("missing.txt", dir.path() / "dangling.txt");
       names = {dir.str("missing.txt")};
       return dir.str("dangling.txt");
     }},
    {"hard link", true, false,
     [](const TestFolder& dir, std::vector<std::string>& names) {
       // A rename would give only first.txt the new text and leave second.txt on the old file, so
       // a link count above one forces the write in place.
       names = {dir.write("first.txt", kOldText), dir.str("second.txt")};
       std::filesystem::create_hard_link(names[0], names[1]);
       return names[0];
     }},
    {"unwritable folder", true, true,
     [](const TestFolder& dir, std::vector<std::string>& names) {
       // The file is writable and the folder is not, so no temporary file can be made beside it
       // and the copy must go to the data folder.
       names = {dir.write("frozen/open.txt", kOldText)};
       ::chmod(names[0].c_str(), 0666);
       ::chmod(dir.str("frozen").c_str(), 0555);
       return names[0];
     }},
    {"another owner", true, true,
     [](const TestFolder& dir, std::vector<std::string>& names) {
       // Here the temporary file can be created, but it belongs to the child's user, who cannot
       // give it to the original owner. The save drops it before writing any text, so no
       // "temporary" step is seen.
       names = {dir.write("shared/group.txt", kOldText)};
       ::chmod(names[0].c_str(), 0666);
       ::chmod(dir.str("shared").c_str(), 0777);
       return names[0];
     }},
};
#endif

TEST(WriteTextFile, AKilledSaveLeavesTheWholeOldOrNewTextOnEveryPath) {
#ifdef _WIN32
  GTEST_SKIP() << "needs fork to kill a save midway";
#else
  for (const auto& c : kSaveCases) {
    if (c.unprivileged && ::geteuid() != 0) continue;  // needs a second user
    // The dangling link is the one case that starts with no file, so its old state is an empty
    // text.
    std::string old_text = std::string(c.name) == "dangling link" ? "" : kOldText;
    std::vector<std::string> seen;
    for (const auto& point : kKillPoints) {
      bool killed = false;
      std::string outcome = save_and_kill(c, point, old_text, killed);
      EXPECT_TRUE(outcome == "old" || outcome == "new" || outcome == "copy")
          << c.name << " killed at " << point.step << " " << point.bytes << ": " << outcome;
      // Only points that really stopped the child are recorded, so the list traces the way the
      // save went, in the order of the kill points.
      if (killed) seen.push_back(std::string(point.step) + " " + std::to_string(point.bytes));
    }
    // The save took the way expected of it: the kill points it passed show which.
    std::vector<std::string> expected =
        c.in_place
            ? std::vector<std::string>{"backup 0",         "claimed 0",        "in-place 0",
                                       "in-place 1048576", "in-place 2097152", "in-place 3145728",
                                       "flushed 3145728"}
            : std::vector<std::string>{"temporary 0", "temporary 1048576", "temporary 3145728"};
    // Without this check a save that quietly took the other way could still leave whole texts and
    // pass.
    EXPECT_EQ(seen, expected) << c.name;
  }
#endif
}

TEST(WriteTextFile, KeepsOwnerGroupModeAndExtendedAttributes) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX owner, group, mode and extended attributes";
#else
  TestFolder dir;
  ::chmod(dir.str().c_str(), 0777);
  std::string file = dir.write("shared.txt", "old");
  ::chmod(file.c_str(), 0664);
  // Some file systems hold no user attributes; the attribute checks further down are then left out
  // instead of failing.
  bool attributes = ::setxattr(file.c_str(), "user.origin", "kept", 4, 0) == 0;
  // Only root can give the file to chosen owners and then save it as someone else.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Saved by another user who may write it: a rename would make the file theirs.
    std::string reply = in_child(
        [&] {
          // No backup folder is given, so the copy of the old text goes beside the file, which the
          // open folder allows.
          auto written = write_text_file(file, "by another user");
          return written.ok() ? std::string("saved") : written.error();
        },
        /*unprivileged=*/true);
    EXPECT_EQ(reply, "saved");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The mask drops the file type bits and keeps the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
  }
  // The owner's own save keeps the mode and the attributes too.
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(write_text_file(file, "by the owner").ok());
  EXPECT_EQ(read_bytes(file), "by the owner");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (attributes) {
    // The attribute is stored as four bytes without a terminator, so the zeroed buffer is what
    // lets the value be compared as a C string.
    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
#endif
}

TEST(WriteTextFile, TemporaryNamesAreShortAndStaleOnesAreRemoved) {
  TestFolder dir;
  // Three files separate the two conditions for removal: this one has the right name and is old,
  // the next has the right name but is new, and the third is old but has the wrong name. Only the
  // first may go.
  std::string stale = dir.write(".veltrane-save-0123456789ab.tmp", "left by a killed save");
  std::string fresh = dir.write(".veltrane-save-ba9876543210.tmp", "a save going on now");
  std::string other = dir.write(".veltrane-save-notours.tmp", "someone else's");
  // Five minutes is well past the 60 seconds after which a leftover counts as stale.
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
  std::filesystem::last_write_time(stale, old_time);
  std::filesystem::last_write_time(other, old_time);
  EXPECT_TRUE(is_save_temporary_name(".veltrane-save-0123456789ab.tmp"));
  // "notours" has seven characters where twelve hexadecimal digits are needed, so the length check
  // already rejects it.
  EXPECT_FALSE(is_save_temporary_name(".veltrane-save-notours.tmp"));

  // A name of 255 bytes, the most a folder entry holds.
  std::string longest = dir.write(std::string(251, 'x') + ".txt", "old");
  // The cleanup runs on the target's folder before the save makes its own temporary file, so one
  // ordinary save is enough to trigger it.
  ASSERT_TRUE(write_text_file(longest, "new").ok());
  EXPECT_EQ(read_bytes(longest), "new");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_TRUE(std::filesystem::exists(other));
}

#ifndef _WIN32
// Runs `body` in a child with a mount namespace of its own and a small tmpfs at `mount_point`;
// "skip: …" when this system does not allow it.
std::string with_small_disk(const std::string& mount_point, const std::string& options,
                            const std::function<std::string()>& body) {
  // The mount belongs to the child's namespace and disappears with it, so nothing has to be
  // unmounted even if the body fails.
  return in_child([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0)
      return "skip: no mount namespace: " + std::string(std::strerror(errno));
    // The mounts are made private first; otherwise the tmpfs could spread to the namespace the
    // tests run in.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      return "skip: cannot mount a tmpfs: " + std::string(std::strerror(errno));
    }
    return body();
  });
}

// Fills the disk: files until no inode is left, or one file until no block is left.
void fill(const std::string& folder, bool inodes) {
  // The bound only keeps the loop finite should the disk never report that it is full.
  for (int i = 0; i < 100000; ++i) {
    std::string name = folder + "/filler" + std::to_string(i);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return;
    // With inodes as the aim the files stay empty, so blocks remain free and only the creation of
    // new files fails. Otherwise a single file grows until a write is refused.
    if (!inodes) {
      std::string block(65536, 'f');
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      ::close(fd);
      return;
    }
    ::close(fd);
  }
}

#endif

TEST(WriteTextFile, AFullDiskRefusesTheSaveAndKeepsTheOldText) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a mount namespace with a small tmpfs (Linux)";
#else
  TestFolder dir;
  std::string disk = dir.make_folder("disk");
  std::string outside = dir.make_folder("data");
  struct Case {
    const char* name;
    std::string options;
    // Chooses what is used up before the save: the inodes when true, the blocks when false.
    bool inodes;
    std::string backup_folder;
    std::size_t new_size;
    std::string expected;  // the save's reply, then the file's text
  };
  const std::string old_text(64 * 1024, 'o');
  const Case cases[] = {
      // No block for the new file: refused, the old text kept.
      {"blocks", "size=1m", false, outside, 512 * 1024,
       "Cannot save file: No space left on device (os error 28)|old"},
      // No inode for a new file: written in place, its old text copied outside first.
      {"inodes, copy outside", "size=8m,nr_inodes=6", true, outside, 128 * 1024, "saved|new"},
      // No inode for the copy either: refused before anything is written.
      {"inodes, copy inside", "size=8m,nr_inodes=6", true, disk + "/backups", 128 * 1024,
       "Cannot save file: No space left on device (os error 28)|old"},
      // No inode and no block for the larger text: the claim of space refuses it.
      {"inodes and blocks", "size=1m,nr_inodes=6", true, outside, 2 * 1024 * 1024,
       "Cannot save file: No space left on device (os error 28)|old"},
  };
  for (const auto& c : cases) {
    std::string reply = with_small_disk(disk, c.options, [&] {
      std::string file = disk + "/file.txt";
      // The stream is a temporary object, closed at the end of this statement, so the old text has
      // its space before the disk is filled.
      std::ofstream(file, std::ios::binary) << old_text;
      fill(disk, c.inodes);
      auto written = write_text_file(file, std::string(c.new_size, 'n'), {c.backup_folder});
      std::string text = read_bytes(file);
      // Unexpected names are appended to the reply, so a forgotten temporary file or copy breaks
      // the comparison and shows its name.
      std::string left;
      for (const auto& entry : std::filesystem::directory_iterator(disk)) {
        std::string name = entry.path().filename().string();
        if (name != "file.txt" && name.rfind("filler", 0) != 0) left += " " + name;
      }
      return (written.ok() ? std::string("saved") : written.error()) + "|" +
             (text == old_text                       ? "old"
              : text == std::string(c.new_size, 'n') ? "new"
                                                     : "TORN") +
             left;
    });
    // The reason is passed out of the child as text, because skipping inside it would not reach
    // the test runner.
    if (reply.rfind("skip: ", 0) == 0) GTEST_SKIP() << reply;
    EXPECT_EQ(reply, c.expected) << c.name;
  }
  // This folder lies outside the small disk, so copies made by the children would still be visible
  // here after their mounts are gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 0)
      << "copies of the old text are removed once the save is done or refused";
#endif
}

#ifdef _WIN32
// Over an existing file the new text comes in by ReplaceFileW, which keeps the file's attributes;
// a file with a second hard link is written in place; a read-only file is refused.
TEST(WriteTextFile, ReplacesOrWritesInPlaceOnWindows) {
  TestFolder dir;
  std::string hidden = dir.write("hidden.txt", "old");
  ASSERT_TRUE(::SetFileAttributesW(to_wide_path(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
  std::string first = dir.write("first.txt", "old");
  std::string second = dir.str("second.txt");
  std::filesystem::create_hard_link(testing::utf8_path(first), testing::utf8_path(second));
  std::string locked = dir.write("locked.txt", "old");
  ASSERT_TRUE(::SetFileAttributesW(to_wide_path(locked).c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine maps the attribute to the POSIX mode, which does not hold back a root user.
  HANDLE writer = ::CreateFileW(to_wide_path(locked).c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening the file for writing is the trial: a failure means that the attribute is enforced and
  // the refusal can be tested.
  const bool read_only_holds = writer == INVALID_HANDLE_VALUE;
  if (!read_only_holds) {
    ::CloseHandle(writer);
    std::printf("read-only attribute not enforced here (Wine as root): that case is left out\n");
  }
  struct Case {
    std::string path;
    std::string error;                 // empty: saved
    // Both names of the hard-linked file are listed, so a save that reached only one of them
    // fails.
    std::vector<std::string> showing;  // the names that must show the new text
  };
  const Case cases[] = {
      {hidden, "", {hidden}},
      {first, "", {first, second}},
      {dir.str("new.txt"), "", {dir.str("new.txt")}},
      {dir.str("ünïcödé файл.txt"), "", {dir.str("ünïcödé файл.txt")}},
      {locked, "Cannot save file: " + windows_error_text(ERROR_ACCESS_DENIED), {}},
  };
  for (const auto& c : cases) {
    if (c.path == locked && !read_only_holds) continue;
    auto written = write_text_file(c.path, "new");
    if (c.error.empty()) {
      EXPECT_TRUE(written.ok()) << c.path << ": " << written.error();
    } else {
      ASSERT_FALSE(written.ok()) << c.path;
      EXPECT_EQ(written.error(), c.error);
    }
    for (const auto& name : c.showing)
      EXPECT_EQ(read_bytes(testing::utf8_path(name)), "new") << name;
  }
  EXPECT_EQ(read_bytes(testing::utf8_path(locked)), "old");
  EXPECT_NE(::GetFileAttributesW(to_wide_path(hidden).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u)
      << "the replaced file's attributes are kept";
  ::SetFileAttributesW(to_wide_path(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The six are hidden.txt, first.txt, second.txt, locked.txt, new.txt and the file with the
  // non-ASCII name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 6)
      << "no temporary file or copy is left behind";
}

// A save through a symbolic link writes the file it points to; the link stays a link.
TEST(WriteTextFile, ALinkStaysALinkOnWindows) {
  TestFolder dir;
  std::string target = dir.write("real.txt", "old");
  std::string link = dir.str("link.txt");
  bool made = ::CreateSymbolicLinkW(to_wide_path(link).c_str(), to_wide_path(target).c_str(),
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Wine's CreateSymbolicLinkW reports success and makes nothing.
  if (!made || ::GetFileAttributesW(to_wide_path(link).c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no symbolic links here (needs a privilege or developer "
                    "mode on Windows; Wine makes none)";
  }
  ASSERT_TRUE(write_text_file(link, "new through link").ok());
  // This call describes the link itself and does not follow it, so a link replaced by an ordinary
  // file would lose the reparse flag.
  DWORD attributes = ::GetFileAttributesW(to_wide_path(link).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link stays a link";
  EXPECT_EQ(read_bytes(target), "new through link");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "no temporary file is left behind";
}

// Where a save may go on Windows: drive letters and shares as roots, either separator, names
// compared without regard to case, and paths longer than MAX_PATH.
TEST(WriteTextFile, DestinationsOnWindows) {
  TestFolder dir;
  std::string deep = dir.str();
  // Each level adds 28 or 29 characters, 338 over the twelve levels, so the path passes the 260 of
  // MAX_PATH wherever the test folder lies.
  for (int i = 0; i < 12; ++i) deep += "\\a-folder-name-long-enough-" + std::to_string(i);
  ASSERT_GT(deep.size(), 300u);
  std::filesystem::create_directories(to_wide_path(deep));
  dir.write("note.txt", "old");
  struct Case {
    std::string path;
    std::string error;  // empty: saved, and read back
  };
  // The first four paths are nothing but a root: "C:\" is a root of three characters and
  // "\\server\share\" is one along its whole length. They have no parent, so they are refused
  // before the drive or the share is looked up.
  const Case cases[] = {
      {"C:\\", "Destination directory does not exist"},
      {"C:", "Destination directory does not exist"},
      {"\\\\server\\share\\", "Destination directory does not exist"},
      {"\\\\server\\share", "Destination directory does not exist"},
      {dir.str() + "\\missing\\x.txt", "Destination directory does not exist"},
      // Windows resolves ".." in the text: a missing folder before it does not matter.
      {dir.str() + "/missing\\..\\lexical.txt", ""},
      {dir.str() + "/forward.txt", ""},
      {dir.str() + "\\NOTE.TXT", ""},
      {deep + "\\far.txt", ""},
  };
  for (const auto& c : cases) {
    auto written = write_text_file(c.path, "new");
    if (!c.error.empty()) {
      ASSERT_FALSE(written.ok()) << c.path;
      EXPECT_EQ(written.error(), c.error) << c.path;
      continue;
    }
    ASSERT_TRUE(written.ok()) << c.path << ": " << written.error();
    // Reading back through the same text shows that both functions take the path to the same file.
    auto read = read_text_file(c.path);
    ASSERT_TRUE(read.ok()) << c.path << ": " << read.error();
    EXPECT_EQ(read->content, "new") << c.path;
  }
  EXPECT_EQ(read_bytes(dir.path() / "note.txt"), "new") << "NOTE.TXT is note.txt";
  // NOTE.TXT adds no entry of its own, and the deep chain counts once, by its first folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4)
      << "note.txt, lexical.txt, forward.txt and the deep folder; nothing left behind";
}
#endif

}  // namespace
}  // namespace veltrane
