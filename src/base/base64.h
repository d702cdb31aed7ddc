#pragma once

// Base64 (the standard alphabet, with padding), for bytes that travel inside JSON texts.

#include <string>
#include <string_view>

namespace veltrane {

std::string base64_encode(std::string_view bytes);

}  // namespace veltrane
