// The Windows build has no window shell yet (a WebView2 shell is its own piece of work): asking
// for the window fails with a start-up error; --invoke and the other headless runs work.

#include <iostream>

#include "app/startup.h"
#include "app/window_loader.h"

namespace veltrane {

int load_and_run_window(const StartOptions&, const AppContext&) {
  std::cerr << running_failed_text("the window is not part of this Windows build") << "\n";
  return 1;
}

}  // namespace veltrane
