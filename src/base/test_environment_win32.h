#pragma once

// Test support on Windows: the POSIX environment calls the tests use, over the C runtime's
// _putenv_s (force-included into the Windows test binary).

#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
