/*
 * Registers the commands with which the page ends a stream and measures the channel. Numeric
 * arguments arrive as decimal text and are checked before a stream opens, so bad input gives an
 * error and leaves nothing behind. A started probe replies with its stream's id while a producer
 * thread fills the hub, whose queue limit sets the pace when the page is slow.
 */
#include "streams/stream_commands.h"

#include <charconv>
#include <chrono>
#include <string>
#include <thread>

#include "streams/stream_hub.h"

namespace veltrane {
namespace {

// The pointer is borrowed from the context, so handlers use it within the call and do not capture
// it for the producer thread.
Result<StreamHub*> hub_of(const AppContext& context) {
  if (!context.streams) return fail(std::string("Streams need the program's window"));
  return context.streams.get();
}

// A whole number from `min` to `max` written in decimal.
Result<long> bounded_number(const std::string& text, const char* what, long min, long max) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit: for "3x" it reads 3 and leaves `end`
  // at the x, which the second test catches. Empty text and numbers too large for a long come back
  // as an error.
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return fail(std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max));
  }
  return value;
}

// Milliseconds since the epoch with a fraction, as the page's clock reads them.
double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// The stamp is taken when the event is built, before push waits for room, so time spent held back
// counts as delay.
Json probe_event(long n, const std::string& data) {
  Json event = Json::object();
  event["n"] = n;
  event["t"] = now_ms();
  event["data"] = data;
  return event;
}

}  // namespace

void register_stream_commands(CommandTable& table) {
  table.add({"stream_end",
             {{"id", ArgType::kString}},
             Lane::kImmediate,
             [](const Args& args, const AppContext& context) -> Result<Json> {
               auto hub = hub_of(context);
               if (!hub) return std::move(hub).take_error();
               return Json((*hub)->end(args.str("id")));
             }});
  table.add({"stream_probe_start",
             {{"count", ArgType::kString},
              {"size", ArgType::kString},
              {"pause", ArgType::kOptionalString}},
             Lane::kImmediate,
             [](const Args& args, const AppContext& context) -> Result<Json> {
               auto hub = hub_of(context);
               if (!hub) return std::move(hub).take_error();
               auto count = bounded_number(args.str("count"), "count", 0, kProbeMaxCount);
               if (!count) return std::move(count).take_error();
               auto size = bounded_number(args.str("size"), "size", 0, kProbeMaxSize);
               if (!size) return std::move(size).take_error();
               auto pause = bounded_number(args.optional_str("pause").value_or("0"), "pause", 0,
                                           kProbeMaxPauseMicroseconds);
               if (!pause) return std::move(pause).take_error();
               // The numbers are captured by value because the producer thread may outlive this
               // call's arguments.
               return to_reply(
                   (*hub)->start([count = *count, size = *size, pause = *pause](StreamWriter out) {
                     const std::string data(static_cast<std::size_t>(size), 'x');
                     for (long n = 0; n < count; ++n) {
                       if (n > 0 && pause > 0) {
                         std::this_thread::sleep_for(std::chrono::microseconds(pause));
                       }
                       // A false push is how an ended stream stops this loop; one that ends during
                       // the sleep is noticed after it.
                       if (!out.push(probe_event(n, data))) return;
                     }
                   }));
             }});
  table.add({"stream_probe_reply",
             {{"size", ArgType::kString}},
             Lane::kImmediate,
             [](const Args& args, const AppContext&) -> Result<Json> {
               auto size = bounded_number(args.str("size"), "size", 0, kProbeMaxSize);
               if (!size) return std::move(size).take_error();
               return probe_event(0, std::string(static_cast<std::size_t>(*size), 'x'));
             }});
}

}  // namespace veltrane
