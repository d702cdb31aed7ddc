// Times one workspace command inside the process: the same table, dispatcher, argument decoding
// and JSON output as `veltrane-studio --invoke`, without the executable's start and exit.
// Built by bench/search and bench/tree against the build tree's libraries.
// Usage: command_timer <runs> <command> '<json args>'  → prints "<median ms> <reply bytes>".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "workspace/workspace_commands.h"

int main(int argc, char** argv) {
  using namespace veltrane;
  if (argc != 4) return 2;
  int runs = std::atoi(argv[1]);
  CommandTable table;
  register_workspace_commands(table);
  Dispatcher dispatcher(std::move(table), AppContext{});
  Json args = Json::parse(argv[3]);
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    Result<Json> reply = dispatcher.call(argv[2], args);
    std::string text = reply.ok() ? reply->dump() : reply.error();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    bytes = text.size();
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f %zu\n", times[times.size() / 2], bytes);
  return 0;
}
