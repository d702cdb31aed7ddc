#include "workspace/project_search.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/file_io.h"
#include "base/utf8.h"
#include "workspace/folded_find.h"
#include "workspace/folder_listing.h"
#include "workspace/ignore_rules.h"
#include "workspace/lower_case.h"
#include "workspace/project_root.h"
#include "workspace/search_walk.h"
#include "workspace/text_file.h"

namespace veltrane {
namespace {

class Searcher {
 public:
  explicit Searcher(std::string needle) : needle_(std::move(needle)) {
    needle_ascii_ = is_ascii(needle_);
    // Lines never hold a line feed, so such a needle finds nothing.
    searchable_ = needle_.find('\n') == std::string::npos;
  }

  std::vector<SearchHit> take_hits() { return std::move(hits_); }

  void walk(FolderListing& folder, const std::string& path) {
    walk_search_folder(folder, path, 0, kSearchDepth, *this);
  }

  // The walk's visitor.
  bool stop() const { return done(); }
  bool enter(const std::string&) const { return true; }
  void file(FolderListing& folder, const std::string& path, std::string_view name, EntryKind kind) {
    ++files_;
    // Only regular files are opened: opening a FIFO or a device can block, take a writer's
    // data or act on the device.
    if (kind != EntryKind::kFile || !read_file(folder, name.data())) return;
    file_path_.clear();
    search_text(std::string_view(buffer_.data(), length_), path, name);
  }

 private:
  bool done() const { return hits_.size() >= kSearchHitLimit || files_ >= kSearchFileLimit; }

  // Reads a regular file of at most the size limit into buffer_; false to skip it.
  bool read_file(const FolderListing& folder, const char* name) {
    if (!searchable_) return false;
    int fd = folder.open_file(name, false);
    if (fd < 0) return false;
    std::optional<std::uint64_t> size = regular_file_size(fd);
    bool ok = size && *size <= kSearchFileSize;
    length_ = 0;
    if (ok) {
      // One byte past the limit is room enough to see that a file grew beyond it meanwhile.
      constexpr std::size_t kRoom = static_cast<std::size_t>(kSearchFileSize) + 1;
      if (buffer_.size() < kRoom) buffer_.resize(kRoom);
      Result<std::size_t> length = read_into(fd, buffer_.data(), kRoom);
      if (length) length_ = *length;
      ok = length && length_ <= kSearchFileSize;
    }
    close_descriptor(fd);
    return ok;
  }

  void search_text(std::string_view text, const std::string& folder, std::string_view name) {
    if (is_ascii(text)) {
      // An ASCII line lower-cases to ASCII, so only an ASCII needle can be in it.
      if (needle_ascii_) search_ascii_text(text, folder, name);
      return;
    }
    if (!utf8::is_valid(text)) return;
    search_lines(text, folder, name);
  }

  // Whole-text search of an ASCII file; a candidate counts when it lies within one line's
  // content.
  void search_ascii_text(std::string_view text, const std::string& folder, std::string_view name) {
    const char* base = text.data();
    std::size_t line = 1;
    std::size_t counted = 0;  // line feeds before this offset are counted in `line`
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t at = find_folded(text, needle_, pos);
      if (at == std::string_view::npos) return;
      line += static_cast<std::size_t>(std::count(base + counted, base + at, '\n'));
      counted = at;
      std::size_t before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
      std::size_t start = before == std::string_view::npos ? 0 : before + 1;
      const void* after = std::memchr(base + at, '\n', text.size() - at);
      std::size_t end = after ? static_cast<const char*>(after) - base : text.size();
      std::size_t content_end = end;
      if (after && content_end > start && base[content_end - 1] == '\r') --content_end;
      if (at + needle_.size() <= content_end) {
        add_hit(folder, name, line, text.substr(start, content_end - start));
        if (hits_.size() >= kSearchHitLimit) return;
      }
      pos = end + 1;
    }
  }

  // Line by line for text that holds other characters: ASCII lines take the fast path, the rest
  // is lower-cased by ICU.
  void search_lines(std::string_view text, const std::string& folder, std::string_view name) {
    std::size_t start = 0;
    std::size_t line = 0;
    while (start < text.size()) {
      const void* after = std::memchr(text.data() + start, '\n', text.size() - start);
      std::size_t end = after ? static_cast<const char*>(after) - text.data() : text.size();
      std::size_t content_end = end;
      if (after && content_end > start && text[content_end - 1] == '\r') --content_end;
      ++line;
      std::string_view content = text.substr(start, content_end - start);
      if (line_matches(content)) {
        add_hit(folder, name, line, content);
        if (hits_.size() >= kSearchHitLimit) return;
      }
      start = end + 1;
    }
  }

  bool line_matches(std::string_view content) {
    if (is_ascii(content)) {
      return needle_ascii_ && find_folded(content, needle_, 0) != std::string_view::npos;
    }
    lower_.lower(content, unicode_line_);
    return std::string_view(unicode_line_).find(needle_) != std::string_view::npos;
  }

  void add_hit(const std::string& folder, std::string_view name, std::size_t line,
               std::string_view content) {
    if (file_path_.empty()) file_path_ = join_path(folder, search_display_name(name));
    std::string_view preview =
        utf8::truncate_scalars(utf8::trim_whitespace(content), kSearchPreviewLimit);
    hits_.push_back(SearchHit{file_path_, line, std::string(preview)});
  }

  std::string needle_;
  bool needle_ascii_ = true;
  bool searchable_ = true;
  LowerCaser lower_;
  std::vector<SearchHit> hits_;
  std::size_t files_ = 0;
  std::string buffer_;
  std::size_t length_ = 0;
  std::string unicode_line_;
  std::string file_path_;
};

}  // namespace

Json to_json(const SearchHit& hit) {
  Json json = Json::object();
  json["path"] = hit.path;
  json["line"] = hit.line;
  json["preview"] = hit.preview;
  return json;
}

Result<std::vector<SearchHit>> search_project(const std::string& root, const std::string& query) {
  if (utf8::trim_whitespace(query).empty()) return std::vector<SearchHit>{};
  if (utf8::count_scalars(query) > kSearchQueryLimit) return fail("Search query too long");
  auto canonical = check_project_root(root);
  if (!canonical) return std::move(canonical).take_error();
  Searcher searcher(LowerCaser().lower(query));
  FolderListing folder = FolderListing::open(*canonical);
  searcher.walk(folder, *canonical);
  return searcher.take_hits();
}

namespace {

// Counts files as the capped search does, one past its limit at most.
struct ExtentCounter {
  std::size_t files = 0;
  bool stop() const { return files > kSearchFileLimit; }
  bool enter(const std::string&) const { return true; }
  void file(FolderListing&, const std::string&, std::string_view, EntryKind) { ++files; }
};

}  // namespace

Json to_json(const SearchExtent& extent) {
  Json json = Json::object();
  json["files"] = extent.files;
  json["more"] = extent.more;
  return json;
}

Result<SearchExtent> search_project_extent(const std::string& root) {
  auto canonical = check_project_root(root);
  if (!canonical) return std::move(canonical).take_error();
  ExtentCounter counter;
  FolderListing folder = FolderListing::open(*canonical);
  walk_search_folder(folder, *canonical, 0, kSearchDepth, counter);
  return SearchExtent{std::min(counter.files, kSearchFileLimit), counter.files > kSearchFileLimit};
}

}  // namespace veltrane
