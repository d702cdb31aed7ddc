/*
 * Opens libcurl at run time and fills a table of function pointers that callers use instead of
 * linking to it. The first curl_library call does the loading, binding and global initialisation;
 * its outcome, good or bad, is stored and returned from then on, so a failed load is not retried.
 */
#include "ai/curl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace veltrane {
namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

// Atomic because it can be read on one thread while another is still loading.
std::atomic<bool> loaded{false};

template <class F>
bool bind(void* handle, const char* name, F& slot) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) return false;
  slot = reinterpret_cast<F>(symbol);
  return true;
}

Result<const CurlLibrary*> load() {
  // Static, since the returned pointer refers to it after load() has ended.
  static CurlLibrary library{};
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
  void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return fail(std::string("the HTTP client library could not be loaded: ") +
                (reason != nullptr ? reason : kLibraryName));
  }
  bool complete = bind(handle, "curl_global_init", library.global_init) &&
                  bind(handle, "curl_easy_init", library.easy_init) &&
                  bind(handle, "curl_easy_cleanup", library.easy_cleanup) &&
                  bind(handle, "curl_easy_setopt", library.easy_setopt) &&
                  bind(handle, "curl_easy_perform", library.easy_perform) &&
                  bind(handle, "curl_easy_getinfo", library.easy_getinfo) &&
                  bind(handle, "curl_easy_strerror", library.easy_strerror) &&
                  bind(handle, "curl_slist_append", library.slist_append) &&
                  bind(handle, "curl_slist_free_all", library.slist_free_all);
  if (!complete) {
    return fail(std::string("the HTTP client library is incomplete: ") + kLibraryName);
  }
  // The handle stays open for the life of the process.
  CURLcode init = library.global_init(CURL_GLOBAL_DEFAULT);
  if (init != CURLE_OK) return fail(library.easy_strerror(init));
  loaded = true;
  return &library;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  static std::once_flag once;
  static Result<const CurlLibrary*> result = fail("");
  // Threads that arrive during the first load wait here until `result` is set.
  std::call_once(once, [] { result = load(); });
  return result;
}

bool curl_library_loaded() { return loaded; }

}  // namespace veltrane
