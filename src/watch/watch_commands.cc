/*
 * Adds the command that starts a folder watch: it fails without a stream hub or with a root that
 * does not pass its check, and a watch that fails later ends the stream with the reason.
 */
#include "watch/watch_commands.h"

#include "streams/stream_hub.h"
#include "watch/folder_watcher.h"
#include "workspace/project_root.h"

namespace veltrane {

void register_watch_commands(CommandTable& table) {
  table.add({"watch_folder_start",
             {{"root", ArgType::kString}},
             Lane::kImmediate,
             [](const Args& args, const AppContext& context) -> Result<Json> {
               if (!context.streams)
                 return fail(std::string("Watching needs the program's window"));
               auto root = check_project_root(args.str("root"));
               if (!root) return std::move(root).take_error();
               // The body keeps its own copy of the checked root, independent of the handler's
               // locals.
               return to_reply(context.streams->start([root = *root](StreamWriter out) {
                 auto watched = watch_folder(root, out);
                 if (!watched) out.end("Cannot watch " + root + ": " + watched.error());
               }));
             }});
}

}  // namespace veltrane
