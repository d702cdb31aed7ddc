#include "shell/window.h"

#include <iostream>

namespace veltrane {

int run_window(const StartOptions&, const AppContext&) {
  std::cerr << "This build has no window yet; use --invoke <command>.\n";
  return 1;
}

}  // namespace veltrane
