/*
 * Loads the window module from the executable's own folder, looks up its entry function and hands
 * control to it. Each failure before that prints the start-up error text and returns 1.
 */
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/startup.h"
#include "app/window_loader.h"
#include "app/window_module.h"

namespace veltrane {

int load_and_run_window(const StartOptions& options, const AppContext& context) {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::cerr << running_failed_text("cannot find the program's folder: " + error.message())
              << "\n";
    return 1;
  }
  std::string module = (executable.parent_path() / kWindowModuleName).string();
  // RTLD_NOW resolves the module's undefined functions here, so a missing one is reported as a
  // load failure instead of ending the program at its first call.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::cerr << running_failed_text(std::string("cannot load the window: ") + ::dlerror()) << "\n";
    return 1;
  }
  auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(handle, kWindowModuleEntry));
  if (entry == nullptr) {
    std::cerr << running_failed_text(std::string("cannot load the window: ") + ::dlerror()) << "\n";
    return 1;
  }
  // The module stays loaded until the process ends: WebKit's threads may outlive the loop.
  return entry(&options, &context);
}

}  // namespace veltrane
