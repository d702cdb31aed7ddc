#pragma once

// Turns a command's reply into a value of the page's script context.

#include <jsc/jsc.h>

#include "base/json.h"

namespace veltrane::shell {

// A new reference to `reply` as a value of `context`, or nullptr when it cannot be made. Small
// replies are built value by value, so that a large string in them (a file's text) is copied once
// instead of being escaped into JSON text and parsed back; replies of many values (listings) go
// through JSON text, which the engine reads faster than one call per value. Text that is not
// valid UTF-8 has each invalid part replaced with U+FFFD.
JSCValue* reply_value(JSCContext* context, const Json& reply);

}  // namespace veltrane::shell
