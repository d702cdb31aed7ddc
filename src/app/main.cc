#include <signal.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

#include <iostream>
#include <string>
#include <vector>

#include "app/all_commands.h"
#include "app/command_line.h"
#include "app/command_list.h"
#include "app/config.h"
#include "app/data_folder.h"
#include "app/headless.h"
#include "app/install_mode.h"
#include "app/startup_paths.h"
#include "app/window_loader.h"
#include "base/file_io.h"
#include "git/askpass.h"
#include "remote/remote_session.h"
#include "remote/serve.h"
#include "streams/stream_hub.h"
#ifdef _WIN32
#include "base/wide_text.h"
#endif

namespace {

// The command-line arguments in UTF-8. On Windows argv is in the ANSI code page, so they are
// taken from the wide command line; the standard streams are made binary there, so that JSON and
// file text pass byte for byte (no CR added before LF, none taken away).
std::vector<std::string> program_arguments(int argc, char** argv) {
#ifdef _WIN32
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count); wide != nullptr) {
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(veltrane::from_wide(wide[i]));
    ::LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv + 1, argv + argc);
}

// All of standard input: the JSON arguments of `--invoke <command> -`, which may be larger than
// the kernel allows for one command-line argument.
veltrane::Result<std::string> read_standard_input() {
  std::string text;
  std::size_t used = 0;
  while (true) {
    text.resize(used + 65536);
    auto count = veltrane::read_into(0, text.data() + used, text.size() - used);
    if (!count) return std::move(count).take_error();
    used += *count;
    if (used < text.size()) break;
  }
  text.resize(used);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltrane;
  // A file-size limit (ulimit -f) then fails a write with EFBIG, which the save reports, instead
  // of ending the program with its window and unsaved work. Child processes get the default back.
#ifdef SIGXFSZ
  ::signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<std::string> args = program_arguments(argc, argv);
  // Started by Git or ssh to ask the person something on behalf of a Git run of ours.
  if (started_to_ask()) return answer_question(args.empty() ? std::string() : args.front());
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
    case StartOptions::Mode::kListCommands:
      std::cout << command_list_text(build_command_table());
      return 0;
    default:
      break;
  }

  AppContext context;
  context.streams = std::make_shared<StreamHub>();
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

  if (options->mode == StartOptions::Mode::kServe) {
    context.streams->set_id_prefix(options->stream_prefix);
    Dispatcher dispatcher(build_command_table(), context);
    return run_serve(dispatcher, context.streams, 0, 1);
  }
  context.router = std::make_shared<RemoteRouter>();

  if (options->mode == StartOptions::Mode::kInvoke) {
    if (options->arguments_from_input) {
      auto input = read_standard_input();
      if (!input) {
        std::cerr << "Cannot read the arguments from standard input: " << input.error() << "\n";
        return 2;
      }
      options->arguments = std::move(*input);
    }
    Dispatcher dispatcher(build_command_table(), context);
    // With the arguments on standard input, its end says nothing about the streams.
    return run_headless(dispatcher, context.streams, options->command, options->arguments,
                        !options->arguments_from_input);
  }
  context.startup_paths = resolve_startup_paths(options->paths);
  return load_and_run_window(*options, context);
}
