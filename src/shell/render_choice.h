#pragma once

// How the window's web view draws. WebKit draws through the GPU by default; on a machine without
// one (no render node, an X server without direct rendering such as Xvfb, software GL asked for)
// that path runs through a software GL rasteriser in two processes, which costs memory and time
// for nothing. The choice comes from --render, then VELTRANE_RENDER, then the machine.

#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"

namespace veltrane::shell {

// What the window finds out about the machine before the web view starts.
struct RenderMachine {
  bool render_node = false;     // a GPU render node (/dev/dri/renderD*) exists
  bool direct_display = false;  // the display renders directly (Wayland, or X with DRI2/DRI3)
  bool software_gl = false;     // LIBGL_ALWAYS_SOFTWARE asks for software GL
};

// What the window sets up: under kGpu nothing is changed from WebKit's defaults.
struct RenderPlan {
  RenderChoice choice = RenderChoice::kGpu;  // kGpu or kSoftware, never kAuto
  bool dmabuf_renderer = true;  // false: WEBKIT_DISABLE_DMABUF_RENDERER=1 for the web process
  std::optional<std::string> warning;  // an unknown VELTRANE_RENDER value, ignored
};

// The plan from the command line's choice (if given), the environment variable's value (if set)
// and the machine. The command line wins over the variable; "auto" and an unknown value of the
// variable leave it to the machine.
RenderPlan plan_rendering(std::optional<RenderChoice> flag,
                          std::optional<std::string_view> variable, const RenderMachine& machine);

// What the machine offers: a GPU render node, a display that renders directly, whether software GL
// was asked for. Needs the display open (after gtk_init).
RenderMachine probe_render_machine();

// The environment variable that chooses when the command line does not.
inline constexpr const char* kRenderVariable = "VELTRANE_RENDER";

}  // namespace veltrane::shell
