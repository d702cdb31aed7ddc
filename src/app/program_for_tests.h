#pragma once

// Test support: runs the built program (headless) and gathers what it printed.

#include <string>
#include <utility>
#include <vector>

#include "base/child_process.h"

namespace veltrane::testing {

struct Invocation {
  std::string out;
  std::string err;
  int code = -1;  // -1 when the program could not start or a signal ended it
};

inline Invocation run_program(std::vector<std::string> args,
                              std::vector<std::pair<std::string, std::string>> environment = {}) {
  ChildSpec spec;
  spec.program = VELTRANE_EXECUTABLE;
  spec.arguments = std::move(args);
  spec.environment = std::move(environment);
  auto output = run_child(spec);
  if (!output) return {"", output.error(), -1};
  return {output->stdout_bytes, output->stderr_bytes, output->exit_code.value_or(-1)};
}

}  // namespace veltrane::testing
