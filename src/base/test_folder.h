#pragma once

// Test support: a fresh folder under the system's temp folder, removed with its content.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "base/system_error.h"

namespace veltrane::testing {

// Paths in the program are UTF-8 strings; std::filesystem on Windows would take a std::string in
// the ANSI code page.
inline std::filesystem::path utf8_path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8_string(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TestFolder {
 public:
  TestFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltrane-test-XXXXXX").string();
#ifdef _WIN32
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = pattern.substr(0, pattern.size() - 6) + std::to_string(random() % 1000000);
      if (std::filesystem::create_directory(name)) {
        path_ = name;
        break;
      }
    }
#else
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TestFolder() {
    std::error_code error;
    // Give back write access removed by a test so that everything can be deleted.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
#ifdef _WIN32
      if (!it->is_symlink())
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, error);
#else
      if (!it->is_symlink()) ::chmod(it->path().c_str(), 0700);
#endif
    }
    std::filesystem::remove_all(path_, error);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `relative` inside the folder, with the system's separators ("a/b" is "a\b" on
  // Windows, as the program gives paths back).
  std::string str(const std::string& relative = "") const {
    return relative.empty() ? utf8_string(path_) : utf8_string(inside(relative));
  }

  // Writes a file (making its folders) and returns its path.
  std::string write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = inside(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return utf8_string(file);
  }

  std::string make_folder(const std::string& relative) const {
    std::filesystem::create_directories(inside(relative));
    return utf8_string(inside(relative));
  }

 private:
  std::filesystem::path inside(const std::string& relative) const {
    return (path_ / utf8_path(relative)).make_preferred();
  }

  std::filesystem::path path_;
};

// The system's text for a missing file or folder, as the program's errors carry it.
inline std::string missing_file_text() {
#ifdef _WIN32
  return windows_error_text(2);  // ERROR_FILE_NOT_FOUND
#else
  return system_error_text(2);  // ENOENT
#endif
}

// `piece` written `times` times in a row.
inline std::string repeat(const std::string& piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace veltrane::testing
