#pragma once

// The script installed in every page that sends external links to the default browser.

#include <string_view>

namespace veltrane::shell {

// The script installed in every page: a primary-button click (no Meta or Alt, not already
// handled) on a link whose target is "_blank", or with Ctrl or Shift held, is cancelled and its
// http, https, mailto or tel address goes to the default browser through the `invoke` channel.
std::string_view link_opener_script();

}  // namespace veltrane::shell
