#pragma once

// What this machine is, to tell whether this program also runs on another one.

#include <string>

namespace veltrane {

struct SystemKind {
  std::string system;   // as `uname -s` says it: "Linux"
  std::string machine;  // as `uname -m` says it: "x86_64"
};

SystemKind local_system();

// This program's own file; empty when the system does not say.
std::string this_executable();

}  // namespace veltrane
