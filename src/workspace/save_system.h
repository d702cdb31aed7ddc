#pragma once

// The system calls a save makes, one set per platform (save_system_posix.cc,
// save_system_win32.cc); text_file.cc holds the steps and the decisions. Descriptors are the C
// runtime's (read_into and write_all take them); a failure is the system's error text.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace veltrane::save_system {

struct FileFacts {
  bool folder = false;
  bool regular = false;  // a regular file: not a folder, FIFO, socket or device
  std::uint64_t size = 0;
  std::uint64_t links = 1;  // hard links
};

// What `path` names, links followed; `missing` is set when the failure is that the path or one
// of its folders does not exist (not when the system refuses access or the name is bad).
Result<FileFacts> path_facts(const std::string& path, bool* missing = nullptr);
Result<FileFacts> descriptor_facts(int fd);

// The file a path finally names: links are followed, and a dangling link gives the path of the
// missing file it points to where the system tells it. A loop of links is an error.
Result<std::string> final_target(const std::string& path);

// Refuses an existing file the user may not write.
Status check_writable(const std::string& path);

// Opens an existing file for reading (`missing` set when there is no such file or folder), or
// for reading and writing in place.
Result<int> open_reading(const std::string& path, bool* missing = nullptr);
Result<int> open_for_update(const std::string& path);

// Creates a new file only the user may read (never opening an existing one, never following a
// link at the name), open for writing.
Result<int> create_new_file(const std::string& path);

// Gives a new file what the file it replaces has (owner, group, mode, extended attributes);
// false when something cannot be kept. With nothing replaced, the mode a new file gets.
bool keep_metadata(int fd, const std::optional<std::string>& replaced,
                   const std::optional<FileFacts>& facts);

// Writes the file's data and size through to the disk.
Status flush(int fd);
// Closes; a failure is that of an earlier write.
Status close_file(int fd);
Status seek_start(int fd);
Status truncate_file(int fd, std::uint64_t size);
// Claims the blocks for `size` bytes without changing the file's size; a file system that
// cannot claim ahead is no failure.
Status claim_space(int fd, std::uint64_t size);

void remove_file(const std::string& path);
// Creates a folder only the user may enter, when it does not exist.
void make_private_folder(const std::string& path);
// Makes the folder's new and renamed entries durable.
void sync_folder(const std::string& folder);

// Removes the save's temporary files of this user older than `seconds`: what killed saves left.
void remove_stale_temporaries(const std::string& folder, int seconds);

// Puts the new file `temporary` in the place of `target` (existing or not) in one step.
// `refused` is set when the system refuses the replacement itself (the target in use, a sticky
// folder, another device) and writing in place would still work.
Status replace(const std::string& temporary, const std::string& target, bool exists, bool& refused);

}  // namespace veltrane::save_system
