#include "shell/reply_value.h"

#include <glib.h>

#include <cmath>
#include <cstddef>
#include <string>

#include "base/utf8.h"

namespace veltrane::shell {
namespace {

// Above this many values (or this depth) a reply goes through JSON text.
constexpr std::size_t kDirectValueLimit = 64;
constexpr std::size_t kDirectDepthLimit = 16;

// Whether `value` has at most `budget` values in all, none deeper than kDirectDepthLimit;
// `budget` is spent on the way.
bool fits_directly(const Json& value, std::size_t& budget, std::size_t depth = 0) {
  if (budget == 0 || depth > kDirectDepthLimit) return false;
  --budget;
  if (!value.is_structured()) return true;
  for (const auto& item : value) {
    if (!fits_directly(item, budget, depth + 1)) return false;
  }
  return true;
}

JSCValue* string_value(JSCContext* context, const std::string& text) {
  std::string repaired;
  const std::string* source = &text;
  if (!utf8::is_valid(text)) {
    repaired = utf8::lossy(text);
    source = &repaired;
  }
  // The engine copies the bytes while making the string.
  GBytes* bytes = g_bytes_new_static(source->data(), source->size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

JSCValue* direct_value(JSCContext* context, const Json& reply) {
  switch (reply.type()) {
    case Json::value_t::boolean:
      return jsc_value_new_boolean(context, reply.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
      // JSON has no NaN or infinity; its text would say null.
      const double number = reply.get<double>();
      return std::isfinite(number) ? jsc_value_new_number(context, number)
                                   : jsc_value_new_null(context);
    }
    case Json::value_t::string:
      return string_value(context, reply.get_ref<const std::string&>());
    case Json::value_t::array: {
      GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
      for (const auto& item : reply) g_ptr_array_add(items, direct_value(context, item));
      JSCValue* value = jsc_value_new_array_from_garray(context, items);
      g_ptr_array_unref(items);
      return value;
    }
    case Json::value_t::object: {
      JSCValue* value = jsc_value_new_object(context, nullptr, nullptr);
      for (const auto& [name, item] : reply.items()) {
        JSCValue* member = direct_value(context, item);
        // Defined as an own member, as JSON text would: "__proto__" is a name like any other.
        jsc_value_object_define_property_data(
            value, name.c_str(),
            static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE |
                                               JSC_VALUE_PROPERTY_ENUMERABLE |
                                               JSC_VALUE_PROPERTY_WRITABLE),
            member);
        g_object_unref(member);
      }
      return value;
    }
    default:  // null, and the binary and discarded kinds no command replies with
      return jsc_value_new_null(context);
  }
}

}  // namespace

JSCValue* reply_value(JSCContext* context, const Json& reply) {
  std::size_t budget = kDirectValueLimit;
  if (fits_directly(reply, budget)) return direct_value(context, reply);
  const std::string text = reply.dump(-1, ' ', false, Json::error_handler_t::replace);
  return jsc_value_new_from_json(context, text.c_str());
}

}  // namespace veltrane::shell
