/*
 * Turns the program's arguments into a StartOptions record, or into an error text for the first
 * one it cannot take. parse_command_line() walks the list once from left to right and only records
 * choices; nothing is opened or run here. Whether paths fit the mode is checked after the loop,
 * since a path may stand before the option that sets the mode. The usage text is separate from the
 * parser, so a changed option needs an edit in both.
 */
#include "app/command_line.h"

#include "remote/serve.h"

namespace veltrane {

// The match is exact and case-sensitive; the caller words the error for nullopt.
std::optional<RenderChoice> parse_render_choice(std::string_view text) {
  if (text == "auto") return RenderChoice::kAuto;
  if (text == "gpu") return RenderChoice::kGpu;
  if (text == "software") return RenderChoice::kSoftware;
  return std::nullopt;
}

std::string usage_text() {
  return "Usage: veltrane-studio [options] [folder] [file...]\n"
         "       veltrane-studio --invoke <command> ['<json arguments>' | -]\n"
         "\n"
         "Opens the Veltrane Studio window, or runs one back-end command without a window.\n"
         "A folder opens in the explorer, files open as tabs (the last one active):\n"
         "  veltrane-studio .\n"
         "  veltrane-studio ~/project\n"
         "  veltrane-studio a.py b.md\n"
         "\n"
         "Options:\n"
         "  --invoke <command> [json]  run one command; the reply JSON goes to standard output,\n"
         "                             an error text to standard error (exit status 1)\n"
         "  --invoke <command> -       the same with the JSON arguments read from standard input\n"
         "  --data-dir=PATH            use PATH as the per-user data folder\n"
         "  --automation               let a WebDriver session control the window\n"
         "  --inspector                enable the web inspector\n"
         "  --render=auto|gpu|software how the window draws: auto (the default) draws through\n"
         "                             the GPU when the machine has one, software without it\n"
         "                             (also VELTRANE_RENDER=auto|gpu|software)\n"
         "  --help                     show this help\n"
         "  --version                  show the version\n"
         "  --                         what follows are paths, even when they begin with \"-\"\n";
}

// `args` must not include the program's own name, which would be taken for a path to open.
Result<StartOptions> parse_command_line(const std::vector<std::string>& args) {
  StartOptions options;
  bool only_paths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument counts as a path, but a lone "-" does not and ends as an unknown option,
    // except after --invoke.
    if (only_paths || arg.empty() || arg[0] != '-') {
      options.paths.push_back(arg);
      continue;
    }
    // Returns at once, so what follows is not checked: "--help --bogus" shows the help, while
    // "--bogus --help" fails.
    if (arg == "--help" || arg == "-h") {
      options.mode = StartOptions::Mode::kHelp;
      return options;
    }
    if (arg == "--version" || arg == "-V") {
      options.mode = StartOptions::Mode::kVersion;
      return options;
    }
    if (arg == "--list-commands") {  // hidden: for the page's check of its command map
      options.mode = StartOptions::Mode::kListCommands;
      return options;
    }
    if (arg == "--") {
      only_paths = true;
    } else if (arg == "--invoke") {
      if (i + 1 >= args.size()) return fail("--invoke needs a command name");
      options.mode = StartOptions::Mode::kInvoke;
      options.command = args[++i];
      // The argument after the command is optional: "-" selects standard input, text that begins
      // with "--" is left for the next round as an option, and anything else is taken as the JSON.
      if (i + 1 < args.size() && args[i + 1] == "-") {
        options.arguments_from_input = true;
        ++i;
      } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        options.arguments = args[++i];
      }
    } else if (arg == "--serve" || arg.rfind("--serve=", 0) == 0) {
      // Hidden: started over ssh by an editor on another machine.
      options.mode = StartOptions::Mode::kServe;
      // "--serve=" is 8 characters long, so "--serve=ab-1" gives "ab-1". Plain "--serve" gives an
      // empty prefix, which goes through the same check.
      options.stream_prefix = arg.size() > 8 ? arg.substr(8) : std::string();
      if (!valid_stream_prefix(options.stream_prefix)) {
        return fail("--serve takes letters, digits and -: " + options.stream_prefix);
      }
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--inspector") {
      options.inspector = true;
    } else if (arg.rfind("--render=", 0) == 0) {
      options.render = parse_render_choice(std::string_view(arg).substr(9));
      if (!options.render) return fail("--render takes auto, gpu or software: " + arg.substr(9));
    } else if (arg.rfind("--data-dir=", 0) == 0) {
      std::string folder = arg.substr(11);
      if (folder.empty()) return fail("--data-dir needs a folder");
      // Made absolute now, so a later change of the working directory does not move it: "data"
      // given in /work stays /work/data.
      options.data_folder = std::filesystem::absolute(folder);
    } else {
      return fail("Unknown option: " + arg);
    }
  }
  if (options.mode == StartOptions::Mode::kInvoke && !options.paths.empty()) {
    return fail("--invoke takes no paths to open: " + options.paths.front());
  }
  if (options.mode == StartOptions::Mode::kServe && !options.paths.empty()) {
    return fail("--serve takes no paths to open: " + options.paths.front());
  }
  return options;
}

}  // namespace veltrane
