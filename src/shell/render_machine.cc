// Looks at the machine for the render choice: kept apart from the window because the X11 headers
// define names (Status, None, Bool) that collide with the program's own.
#include "shell/render_choice.h"  // before the X11 headers

#include <filesystem>
#include <string_view>
#include <system_error>

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace veltrane::shell {

RenderMachine probe_render_machine() {
  RenderMachine machine;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().rfind("renderD", 0) == 0) machine.render_node = true;
  }
  const char* software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  machine.software_gl = software != nullptr && (std::string_view(software) == "1" ||
                                                std::string_view(software) == "true" ||
                                                std::string_view(software) == "yes");
  machine.direct_display = true;  // Wayland shares buffers with the GPU
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) {
    // An X server without DRI (Xvfb, a remote display) leaves GL to a software rasteriser.
    Display* x = gdk_x11_display_get_xdisplay(display);
    int opcode = 0;
    int event = 0;
    int failure = 0;
    machine.direct_display = XQueryExtension(x, "DRI3", &opcode, &event, &failure) ||
                             XQueryExtension(x, "DRI2", &opcode, &event, &failure);
  }
#endif
  return machine;
}

}  // namespace veltrane::shell
