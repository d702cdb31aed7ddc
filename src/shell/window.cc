#include "shell/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/account_settings.h"
#include "app/all_commands.h"
#include "app/config.h"
#include "app/startup.h"
#include "commands/dispatcher.h"
#include "shell/app_url.h"
#include "shell/bridge.h"
#include "shell/link_opener.h"
#include "shell/page_assets.h"
#include "shell/render_choice.h"
#include "shell/reply_value.h"
#include "shell/screen_reader.h"
#include "shell/stream_pump.h"
#include "streams/stream_hub.h"

namespace veltrane {
namespace {

using shell::Navigation;

struct Window {
  StartOptions options;
  AppContext context;
  std::string content_policy;  // the Content-Security-Policy of every page response
  std::unique_ptr<Dispatcher> dispatcher;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<shell::StreamPump> pump;  // carries the streams' events to the page
};

// ---- replies to the page -------------------------------------------------------------------

// A call of the page waiting for its reply; holds a reference on the reply and on the script
// context the reply value is created in.
struct PendingReply {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* script = nullptr;
  std::optional<Result<Json>> result;
};

gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  const Result<Json>& result = *pending->result;
  if (result) {
    JSCValue* value = shell::reply_value(pending->script, *result);
    if (value != nullptr) {
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(pending->reply,
                                                       "The reply could not be read");
    }
  } else {
    webkit_script_message_reply_return_error_message(pending->reply, result.error().c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->script);
  return G_SOURCE_REMOVE;
}

// Hands a reply to the main loop, from whatever thread finished the call; the page's promise is
// settled there.
void answer(PendingReply* pending, Result<Json> result) {
  pending->result.emplace(std::move(result));
  g_main_context_invoke(nullptr, deliver_reply, pending);
}

// ---- shell facilities ----------------------------------------------------------------------

Result<Ok> show_uri(Window* self, const std::string& url) {
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(self->window), url.c_str(), GDK_CURRENT_TIME, &error)) {
    std::string text = "Cannot open URL: ";
    text += error != nullptr ? error->message : url;
    g_clear_error(&error);
    return fail(std::move(text));
  }
  return Ok{};
}

struct DialogCall {
  PendingReply* pending;
  bool save;
  bool multiple;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(files);
  }
  answer(call->pending, shell::open_dialog_reply(paths, !call->save && call->multiple));
  g_object_unref(dialog);
}

// With --automation the harness may answer the dialog instead of a person.
std::optional<Result<Json>> scripted_dialog_reply(Window* self) {
  if (!self->options.automation) return std::nullopt;
  return shell::take_scripted_dialog_reply(self->context.data_folder / shell::kScriptedDialogFile);
}

void show_dialog(GtkFileChooserNative* dialog, DialogCall* call) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void open_dialog(Window* self, const shell::OpenDialogRequest& request, PendingReply* pending) {
  if (auto scripted = scripted_dialog_reply(self)) {
    answer(pending, std::move(*scripted));
    return;
  }
  auto action =
      request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title ? request.title->c_str() : nullptr,
                                  GTK_WINDOW(self->window), action, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), request.multiple);
  show_dialog(dialog, new DialogCall{pending, false, request.multiple});
}

void save_dialog(Window* self, const shell::SaveDialogRequest& request, PendingReply* pending) {
  if (auto scripted = scripted_dialog_reply(self)) {
    answer(pending, std::move(*scripted));
    return;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title ? request.title->c_str() : nullptr, GTK_WINDOW(self->window),
      GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (request.default_path && !request.default_path->empty()) {
    std::filesystem::path suggested(*request.default_path);
    if (suggested.has_parent_path()) {
      gtk_file_chooser_set_current_folder(chooser, suggested.parent_path().c_str());
    }
    if (suggested.has_filename()) {
      gtk_file_chooser_set_current_name(chooser, suggested.filename().c_str());
    }
  }
  show_dialog(dialog, new DialogCall{pending, true, false});
}

void run_shell_facility(Window* self, const shell::BridgeCall& call, PendingReply* pending) {
  if (call.name == window_facilities::kOpenDialog) {
    auto request = shell::parse_open_dialog_args(call.args);
    if (!request) return answer(pending, std::move(request).take_error());
    return open_dialog(self, *request, pending);
  }
  if (call.name == window_facilities::kSaveDialog) {
    auto request = shell::parse_save_dialog_args(call.args);
    if (!request) return answer(pending, std::move(request).take_error());
    return save_dialog(self, *request, pending);
  }
  if (call.name == window_facilities::kScreenReader) {
    return shell::query_screen_reader(nullptr,
                                      [pending](bool running) { answer(pending, Json(running)); });
  }
  auto url = shell::parse_open_url_args(call.args);
  if (!url) return answer(pending, std::move(url).take_error());
  auto shown = show_uri(self, *url);
  if (!shown) return answer(pending, std::move(shown).take_error());
  answer(pending, Json(nullptr));
}

// ---- the invoke channel --------------------------------------------------------------------

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto* self = static_cast<Window*>(data);
  auto* pending =
      new PendingReply{webkit_script_message_reply_ref(reply),
                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), std::nullopt};
  gchar* text = jsc_value_to_json(message, 0);
  auto call = shell::parse_bridge_message(text != nullptr ? text : "");
  g_free(text);
  if (!call) {
    answer(pending, std::move(call).take_error());
  } else if (shell::is_shell_facility(call->name)) {
    run_shell_facility(self, *call, pending);
  } else {
    self->dispatcher->dispatch(call->name, call->args, [pending](Result<Json> result) {
      answer(pending, std::move(result));
    });
  }
  return TRUE;
}

// ---- the page's scheme ---------------------------------------------------------------------

void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<Window*>(data);
  auto response_data =
      shell::resolve_page_request(shell::page_assets(), webkit_uri_scheme_request_get_uri(request));
  // The bytes are static: the stream reads them in place.
  GInputStream* stream = g_memory_input_stream_new_from_data(
      response_data.body.data(), static_cast<gssize>(response_data.body.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response_data.body.size()));
  std::string content_type(response_data.content_type);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(response_data.status),
                                        response_data.status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The headers replace every header of the response, so the content type goes in them too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Length",
                              std::to_string(response_data.body.size()).c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", shell::kAppOrigin.data());
  soup_message_headers_append(headers, "Content-Security-Policy", self->content_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// ---- navigation ----------------------------------------------------------------------------

void open_externally(Window* self, const char* url) {
  // Nobody waits for this answer; a failure leaves the page where it is.
  (void)show_uri(self, url);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Only the main frame ever holds a document: the `invoke` channel (whose messages do not
    // say which frame sent them) is then reachable from the main frame alone.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(
            WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  auto* self = static_cast<Window*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  shell::NavigationRequest request{
      uri != nullptr ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED};
  switch (shell::decide_navigation(request)) {
    case Navigation::kAllow:
      webkit_policy_decision_use(decision);
      break;
    case Navigation::kOpenExternally:
      open_externally(self, uri);
      webkit_policy_decision_ignore(decision);
      break;
    case Navigation::kRefuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

// window.open: never a second window; allowed addresses go to the default browser.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr &&
      shell::decide_navigation({uri, true, false}) == Navigation::kOpenExternally) {
    open_externally(static_cast<Window*>(data), uri);
  }
  return nullptr;
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  if (self->window != nullptr) gtk_widget_destroy(self->window);
}

// Closing the window asks the page first: with unsaved documents it shows the web view's
// leave-page confirmation, and only an accepted (or absent) confirmation emits the view's
// "close", which ends the window. Declining keeps the window and the page as they are.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  if (self->view == nullptr) return FALSE;
  webkit_web_view_try_close(self->view);
  return TRUE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Window*>(data);
  self->window = nullptr;
  self->context.streams->end_all();
  gtk_main_quit();
}

// ---- the page as the owner of its streams --------------------------------------------------

// A page that loads anew (a reload) or whose web process ended (a crash) ends every stream the
// old page had, with their children and watches.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<Window*>(data)->context.streams->end_all();
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<Window*>(data)->context.streams->end_all();
}

// ---- automation (WebDriver) ----------------------------------------------------------------

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Window*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kProductName);
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// ---- building the window -------------------------------------------------------------------

// Sets up the chosen way of drawing; must run before the first web view starts its web process.
void apply_render_choice(const StartOptions& options) {
  const char* variable = g_getenv(shell::kRenderVariable);
  auto plan = shell::plan_rendering(
      options.render,
      variable != nullptr ? std::optional<std::string_view>(variable) : std::nullopt,
      shell::probe_render_machine());
  if (plan.warning) std::cerr << *plan.warning << "\n";
  // A value the user set for WebKit's own variable stays.
  if (!plan.dmabuf_renderer) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

WebKitWebContext* create_web_context(Window* self) {
  // The web view's own storage (local storage, caches) lives in the data folder's "webview".
  std::filesystem::path storage = self->context.data_folder / "webview";
  WebKitWebsiteDataManager* data_manager =
      webkit_website_data_manager_new("base-data-directory", storage.c_str(),
                                      "base-cache-directory", (storage / "cache").c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // One page, never navigated away from: no back/forward cache or large memory caches. (WebKit's
  // memory-pressure settings, e.g. a 400 MB limit polled every 2 s, measured no smaller after
  // typing and idling than its defaults, so the web context keeps those.)
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(web_context, shell::kAppScheme.data(),
                                         on_app_scheme_request, self, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, shell::kAppScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell::kAppScheme.data());

  if (self->options.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), self);
  }
  return web_context;
}

WebKitWebView* create_view(Window* self, WebKitWebContext* web_context) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(on_invoke),
                   self);
  std::string script(shell::link_opener_script());
  WebKitUserScript* link_opener =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, link_opener);
  webkit_user_script_unref(link_opener);

  // WebKitGTK binds no browser shortcut (reload, zoom, find, print) to the view itself, so every
  // key reaches the page; the developer extras stay off unless asked for.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, self->options.inspector);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, self->options.automation || self->options.inspector);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", self->options.automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  constexpr unsigned kRgb = config::kBackgroundRgb;
  GdkRGBA background{((kRgb >> 16) & 0xFF) / 255.0, ((kRgb >> 8) & 0xFF) / 255.0,
                     (kRgb & 0xFF) / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), self);
  g_signal_connect(view, "create", G_CALLBACK(on_create), self);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), self);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), self);
  return view;
}

GtkWidget* create_window(Window* self) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config::kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), config::kWindowWidth, config::kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = config::kMinWindowWidth;
  hints.min_height = config::kMinWindowHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), self);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), self);
  return window;
}

}  // namespace

int run_window(const StartOptions& options, const AppContext& context) {
  // The window's class (X11) and application id (Wayland) name the desktop entry
  // dev.veltrane.studio.desktop, so desktops show its icon and name for the window.
  g_set_prgname(config::kIdentifier);
  g_set_application_name(config::kProductName);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << running_failed_text("cannot open the display (is DISPLAY set?)") << "\n";
    return 1;
  }
  gdk_set_program_class(config::kIdentifier);  // after gtk_init, which sets its own
  if (shell::page_assets().find("/" + std::string(config::kStartPage)) == nullptr) {
    std::cerr << "error while creating the configuration: the built-in page has no "
              << config::kStartPage << "\n";
    return 1;
  }

  Window self;
  self.options = options;
  self.context = context;
  // The window owns the streams of its page.
  self.context.streams = std::make_shared<StreamHub>();
  self.dispatcher = std::make_unique<Dispatcher>(build_command_table(), self.context);
  // Connections go to the page and, when one is configured, the account service; settings
  // that cannot be taken leave the account off (the page shows why).
  self.content_policy = shell::content_security_policy(
      account_origin(read_account_settings(context.data_folder, built_in_account_settings()).url));

  apply_render_choice(options);
  WebKitWebContext* web_context = create_web_context(&self);
  self.window = create_window(&self);
  self.view = create_view(&self, web_context);
  g_object_unref(web_context);
  self.pump = std::make_unique<shell::StreamPump>(self.view, self.context.streams);
  gtk_container_add(GTK_CONTAINER(self.window), GTK_WIDGET(self.view));
  gtk_widget_show_all(self.window);
  webkit_web_view_load_uri(self.view, shell::start_page_url().c_str());
  gtk_widget_grab_focus(GTK_WIDGET(self.view));

  // The setup hook: the window exists and the page is loading; no call of the page is handled
  // before it returns.
  auto prepared = prepare_installed_data(context);
  if (!prepared) {
    std::cerr << running_failed_text(prepared.error()) << "\n";
    gtk_widget_destroy(self.window);
    return 1;
  }

  gtk_main();
  // The process ends with the window. A command still running (a long shell command, a Git
  // run) must not hold it, so the dispatcher and its workers are left to the end of the process
  // instead of being joined; saves are atomic, so an unfinished one leaves the old file whole.
  [[maybe_unused]] Dispatcher* left_running = self.dispatcher.release();
  return 0;
}

}  // namespace veltrane
