#pragma once

// libcurl, loaded the first time an AI command needs it. A program that never talks to an AI
// service (a window without the assistant, every other `--invoke`) never maps libcurl and the
// thirty libraries it brings.

#include <curl/curl.h>

#include "base/result.h"

namespace veltrane {

// The entry points of libcurl the HTTP transport uses.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* line);
  void (*slist_free_all)(curl_slist* list);
};

// Loads libcurl and runs its global initialisation once per process; later calls give the same
// library or the same error text.
Result<const CurlLibrary*> curl_library();

// True once libcurl has been loaded into this process.
bool curl_library_loaded();

}  // namespace veltrane
