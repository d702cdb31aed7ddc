#include "shell/screen_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace veltrane::shell {
namespace {

TEST(ScreenReader, TheBusWinsThenTheDesktopSettingThenNone) {
  struct Case {
    std::optional<bool> bus;
    std::optional<bool> settings;
    bool running;
  };
  const Case cases[] = {
      {true, false, true},
      {false, true, false},
      {std::nullopt, true, true},
      {std::nullopt, false, false},
      {std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_reader_running({c.bus, c.settings}), c.running)
        << "bus " << c.bus.value_or(-1) << ", settings " << c.settings.value_or(-1);
  }
}

// The accessibility bus's status object as at-spi's bus launcher publishes it.
struct StatusObject {
  bool screen_reader = false;
};

GVariant* get_status(GDBusConnection*, const char*, const char*, const char*, const char* property,
                     GError**, gpointer data) {
  auto* status = static_cast<StatusObject*>(data);
  if (g_strcmp0(property, "ScreenReaderEnabled") == 0) {
    return g_variant_new_boolean(status->screen_reader);
  }
  return g_variant_new_boolean(FALSE);  // IsEnabled
}

constexpr const char* kStatusXml =
    "<node><interface name='org.a11y.Status'>"
    "<property name='IsEnabled' type='b' access='readwrite'/>"
    "<property name='ScreenReaderEnabled' type='b' access='readwrite'/>"
    "</interface></node>";

// Runs the query on the user's session bus (nullptr) and waits for its one answer.
bool ask() {
  std::optional<bool> answer;
  int calls = 0;
  query_screen_reader(nullptr, [&](bool running) {
    answer = running;
    ++calls;
  });
  while (!answer) g_main_context_iteration(nullptr, TRUE);
  // Nothing more arrives later.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(calls, 1);
  return *answer;
}

void set_desktop_setting(bool enabled) {
  GSettings* settings = g_settings_new("org.gnome.desktop.a11y.applications");
  g_settings_set_boolean(settings, "screen-reader-enabled", enabled);
  g_object_unref(settings);
}

TEST(ScreenReader, AsksTheSessionsAccessibilityBusElseTheDesktopSetting) {
  // The desktop setting lives in memory for this process: the user's own is never touched.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  ASSERT_TRUE(screen_reader_setting().has_value())
      << "the schema org.gnome.desktop.a11y.applications is not installed "
         "(gsettings-desktop-schemas)";
  gchar* daemon = g_find_program_in_path("dbus-daemon");
  ASSERT_NE(daemon, nullptr) << "dbus-daemon is not installed";
  g_free(daemon);

  // A session bus of its own, named in DBUS_SESSION_BUS_ADDRESS while it runs.
  GTestDBus* session = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(session);
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(connection, nullptr);

  // Without the accessibility bus, the desktop setting answers.
  for (bool enabled : {true, false}) {
    set_desktop_setting(enabled);
    EXPECT_EQ(ask(), enabled) << "setting " << enabled;
  }

  StatusObject status;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kStatusXml, nullptr);
  const GDBusInterfaceVTable vtable{nullptr, get_status, nullptr, {}};
  const guint object = g_dbus_connection_register_object(
      connection, "/org/a11y/bus", node->interfaces[0], &vtable, &status, nullptr, nullptr);
  ASSERT_GT(object, 0u);
  GVariant* owned = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.a11y.Bus", 4u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  g_variant_unref(owned);

  // With it, the bus answers whatever the desktop setting says.
  for (auto [screen_reader, setting] : {std::pair{true, false}, std::pair{false, true}}) {
    status.screen_reader = screen_reader;
    set_desktop_setting(setting);
    EXPECT_EQ(ask(), screen_reader) << "bus " << screen_reader;
  }

  g_dbus_connection_unregister_object(connection, object);
  g_dbus_node_info_unref(node);
  g_object_unref(connection);
  g_test_dbus_down(session);
  g_object_unref(session);
}

}  // namespace
}  // namespace veltrane::shell
