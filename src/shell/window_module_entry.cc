// The entry of the window module. The executable loads this module only to open the window, so
// that headless runs never load GTK or WebKit.

#include <exception>
#include <iostream>

#include "app/window_module.h"
#include "shell/window.h"

extern "C" __attribute__((visibility("default"))) int veltrane_window_main(
    const veltrane::StartOptions* options, const veltrane::AppContext* context) {
  try {
    return veltrane::run_window(*options, *context);
  } catch (const std::exception& e) {
    std::cerr << "error while running Veltrane Studio: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "error while running Veltrane Studio\n";
  }
  return 1;
}
