#pragma once

// Whether a screen reader runs on the desktop. The page turns on the editor's accessibility
// support only then: that support writes the focused text field on every render, which costs a
// whole-view repaint per key in WebKitGTK without a GPU.
//
// The desktop's accessibility bus says so (org.a11y.Bus, property ScreenReaderEnabled of
// org.a11y.Status, which the bus launcher keeps in step with the desktop's setting and with
// screen readers that announce themselves); without that bus, GSettings
// (org.gnome.desktop.a11y.applications screen-reader-enabled) answers, and without either no
// screen reader is assumed.

#include <functional>
#include <optional>

#include <gio/gio.h>

namespace veltrane::shell {

// What each source said; nullopt where a source could not be asked.
struct ScreenReaderSources {
  std::optional<bool> bus;
  std::optional<bool> settings;
};

// The accessibility bus wins; GSettings answers without it; neither means no screen reader.
bool screen_reader_running(const ScreenReaderSources& sources);

// The desktop's setting, or nullopt where its schema is not installed.
std::optional<bool> screen_reader_setting();

// Asks without blocking and calls `done` on the thread's main context once. `connection` is the
// session bus to ask; nullptr takes the user's session bus if one is running (never starting one).
void query_screen_reader(GDBusConnection* connection, std::function<void(bool)> done);

}  // namespace veltrane::shell
