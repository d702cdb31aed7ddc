#include "ai/ai_commands.h"

#include "ai/gemini_client.h"
#include "ai/ollama_client.h"

namespace veltrane {

void register_ai_commands(CommandTable& table) {
  table.add({"ollama_chat",
             {{"model", ArgType::kString}, {"prompt", ArgType::kString}},
             Lane::kConcurrent,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto answer = ollama_chat(args.str("model"), args.str("prompt"),
                                         ollama_options_from_environment());
               if (!answer) return std::move(answer).take_error();
               return Json(std::move(answer).value());
             }});
  table.add(
      {"gemini_chat",
       {{"apiKey", ArgType::kString}, {"model", ArgType::kString}, {"prompt", ArgType::kString}},
       Lane::kConcurrent,
       [](const Args& args, const AppContext&) -> Result<Json> {
         auto answer = gemini_chat(args.str("apiKey"), args.str("model"), args.str("prompt"),
                                   gemini_options_from_environment());
         if (!answer) return std::move(answer).take_error();
         return Json(std::move(answer).value());
       }});
}

}  // namespace veltrane
