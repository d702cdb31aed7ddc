/*
 * Binds the names and argument lists of two commands to the clients that do the HTTP work. A
 * handler reads its decoded arguments, takes fresh options from the environment, waits for the
 * client's answer and wraps text or error with to_reply. Nothing is kept between calls.
 */
#include "ai/ai_commands.h"

#include "ai/gemini_client.h"
#include "ai/ollama_client.h"

namespace veltrane {

void register_ai_commands(CommandTable& table) {
  table.add({"ollama_chat",
             {{"model", ArgType::kString}, {"prompt", ArgType::kString}},
             Lane::kConcurrent,
             [](const Args& args, const AppContext&) -> Result<Json> {
               return to_reply(ollama_chat(args.str("model"), args.str("prompt"),
                                           ollama_options_from_environment()));
             }});
  table.add(
      {"gemini_chat",
       {{"apiKey", ArgType::kString}, {"model", ArgType::kString}, {"prompt", ArgType::kString}},
       Lane::kConcurrent,
       [](const Args& args, const AppContext&) -> Result<Json> {
         return to_reply(gemini_chat(args.str("apiKey"), args.str("model"), args.str("prompt"),
                                     gemini_options_from_environment()));
       }});
}

}  // namespace veltrane
