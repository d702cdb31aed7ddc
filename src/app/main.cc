#include <iostream>
#include <string>
#include <vector>

#include "app/all_commands.h"
#include "app/command_line.h"
#include "app/config.h"
#include "app/data_folder.h"
#include "app/headless.h"
#include "app/install_mode.h"
#include "app/window_loader.h"

int main(int argc, char** argv) {
  using namespace veltrane;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = parse_command_line(args);
  if (!options) {
    std::cerr << options.error() << "\n\n" << usage_text();
    return 2;
  }
  switch (options->mode) {
    case StartOptions::Mode::kHelp:
      std::cout << usage_text();
      return 0;
    case StartOptions::Mode::kVersion:
      std::cout << config::kProductName << " " << config::kVersion << "\n";
      return 0;
    default:
      break;
  }

  AppContext context;
  context.locate_resources = [] { return locate_resources(); };
  if (options->data_folder) {
    context.data_folder = *options->data_folder;
  } else {
    auto folder = default_data_folder();
    if (!folder) {
      std::cerr << folder.error() << "\n";
      return 1;
    }
    context.data_folder = *folder;
  }

  if (options->mode == StartOptions::Mode::kInvoke) {
    Dispatcher dispatcher(build_command_table(), context);
    return run_headless(dispatcher, options->command, options->arguments);
  }
  return load_and_run_window(*options, context);
}
