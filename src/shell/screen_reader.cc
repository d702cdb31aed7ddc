/*
 * Settles a yes/no answer through a chain of GIO callbacks, falling back from D-Bus to GSettings
 * when a bus step fails. A query starts from the caller's connection, from a session bus fetched
 * on demand, or from an idle callback when no bus seems to run, and each route ends in finish().
 * One heap-allocated Query carries the callback along: it is released into a raw pointer for each
 * C callback and wrapped in a unique_ptr again on arrival, so one stage owns it at a time.
 */
#include "shell/screen_reader.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace veltrane::shell {
namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatusInterface = "org.a11y.Status";
constexpr const char* kSettingsSchema = "org.gnome.desktop.a11y.applications";
constexpr const char* kSettingsKey = "screen-reader-enabled";
constexpr int kBusTimeoutMs = 1000;

struct Query {
  std::function<void(bool)> done;
};

// A false from the bus is still an answer: with bus = false the setting is not even read, and
// `done` gets false.
void finish(std::unique_ptr<Query> query, std::optional<bool> bus) {
  ScreenReaderSources sources{bus, std::nullopt};
  if (!bus) sources.settings = screen_reader_setting();
  query->done(screen_reader_running(sources));
}

void on_property(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Query> query(static_cast<Query*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  std::optional<bool> bus;
  if (reply != nullptr) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // The "(v)" reply type says nothing about what the variant holds, and g_variant_get_boolean
    // requires a boolean. Any other type leaves `bus` empty, just as an error or a timeout does,
    // so the setting decides.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) bus = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  } else {
    g_error_free(error);
  }
  finish(std::move(query), bus);
}

void ask_bus(GDBusConnection* connection, std::unique_ptr<Query> query) {
  // No auto-start: a desktop without the accessibility bus running has no screen reader on it.
  g_dbus_connection_call(connection, kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kStatusInterface, "ScreenReaderEnabled"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs,
                         nullptr, on_property, query.release());
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Query> query(static_cast<Query*>(data));
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  if (connection == nullptr) {
    g_error_free(error);
    return finish(std::move(query), std::nullopt);
  }
  ask_bus(connection, std::move(query));
  // The pending call keeps its own reference to the connection, so this one can go before the
  // reply arrives.
  g_object_unref(connection);
}

// Whether the user's session bus runs, without GIO's X11 fallback that would start one.
bool session_bus_running() {
  // A non-empty address counts as running without being tried; if connecting then fails,
  // on_session_bus falls back to the setting.
  if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // With the error_code overload a failed check reads as false instead of throwing.
  return runtime != nullptr && *runtime != '\0' &&
         std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

bool screen_reader_running(const ScreenReaderSources& sources) {
  if (sources.bus) return *sources.bus;
  return sources.settings.value_or(false);
}

std::optional<bool> screen_reader_setting() {
  GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
  if (schemas == nullptr) return std::nullopt;
  // g_settings_new aborts the process on a missing schema, and reading a missing key aborts too,
  // so both are looked up first. TRUE searches the parent sources as well.
  GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, kSettingsSchema, TRUE);
  if (schema == nullptr) return std::nullopt;
  const bool has_key = g_settings_schema_has_key(schema, kSettingsKey);
  g_settings_schema_unref(schema);
  if (!has_key) return std::nullopt;
  GSettings* settings = g_settings_new(kSettingsSchema);
  const bool enabled = g_settings_get_boolean(settings, kSettingsKey);
  g_object_unref(settings);
  return enabled;
}

// `done` runs after this returns, so whatever it captures must live until then.
void query_screen_reader(GDBusConnection* connection, std::function<void(bool)> done) {
  auto query = std::make_unique<Query>(Query{std::move(done)});
  if (connection != nullptr) return ask_bus(connection, std::move(query));
  if (!session_bus_running()) {
    // Answered from the main loop all the same, as a bus's answer would be.
    g_idle_add_once(
        [](gpointer data) { finish(std::unique_ptr<Query>(static_cast<Query*>(data)), {}); },
        query.release());
    return;
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, query.release());
}

}  // namespace veltrane::shell
