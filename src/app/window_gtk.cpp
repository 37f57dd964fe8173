// The window on Linux: GTK 3 and WebKitGTK (API 4.1).
//
// The page is served from the "kesto" scheme out of the embedded files; its
// calls arrive through a script message handler with reply, whose promise
// settles when we answer. Rules easy to break here:
// - Only pages of our own origin may call: the view refuses every navigation
//   elsewhere, and a message from any other page is refused.
// - Answers (and every other WebKit call) happen on the main thread.
// - Web storage (the unfinished cart) lives in the data folder, so each data
//   folder has its own and it survives a restart.
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/answer_deflate.h"
#include "app/embedded_files.h"
#include "app/web_policy.h"
#include "app/window.h"

namespace kesto {

namespace {

constexpr const char* kHandlerName = "kesto";

// An answer this long is not handed over as a value: the page is told
// addresses of our scheme under kAnswerPrefix and fetches the JSON text from
// them, served from this process's copy of it like any embedded file, and
// reads it itself (ui/src/shared/invoke.ts and answer-client.ts). Built here as a value, every
// object of the answer would be made once in this process's own script
// engine and copied one by one into the page's: a day of 5 000 sales (5 MB
// of JSON) cost seconds of the window's thread and some 170 MB in this
// process; as one long string it still went through three copies and the
// messages between the processes, some 40 MB. Short answers (nearly all)
// stay values. The addresses travel as the one member of an object, under
// a key no record of the command table has (they are snake_case words):
// one per part of the text (answer_deflate.h), in order. The page is told
// them at once, and each part is deflated on a thread of its own meanwhile:
// a part asked for before it is ready is served when it is.
constexpr std::size_t kFetchedAnswerMin = std::size_t{64} * 1024;
constexpr const char* kAnswerKey = "$answer";
constexpr std::string_view kAnswerPrefix = "/answer/";
// Parts of answers told but not yet fetched (a page that went away before
// fetching leaves some behind); past this many, the oldest is dropped: eight
// answers of four parts.
constexpr std::size_t kHeldPartsMax = 32;

// Bytes for WebKit that own the text they hold, without a copy.
GBytes* bytes_owning(std::string text) {
  auto* owner = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      owner->data(), owner->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owner);
}

void serve_missing(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no existe ese archivo");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mime_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (mime_type == "text/html") {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(kContentSecurityPolicy).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Served as held: deflated, for the page to inflate.
void serve_part(WebKitURISchemeRequest* request, GBytes* bytes) {
  serve_bytes(request, bytes, "application/octet-stream");
}

// The long answers' parts told to the page, each served once, deflated:
// while a part is still being deflated, a request for it waits here. Used
// on the main thread only.
class HeldAnswers {
 public:
  HeldAnswers() = default;
  HeldAnswers(const HeldAnswers&) = delete;
  HeldAnswers& operator=(const HeldAnswers&) = delete;
  ~HeldAnswers() {
    for (Held& held : held_) drop(held, false);
  }
  // Addresses for the `count` parts of a new answer, in order; each is
  // served once given its bytes (give).
  std::vector<std::string> hold(std::size_t count) {
    const std::string answer = std::string(kAnswerPrefix) + std::to_string(++last_) + "/";
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      paths.push_back(answer + std::to_string(i));
      held_.push_back(Held{paths.back(), nullptr, nullptr});
    }
    while (held_.size() > kHeldPartsMax) {
      drop(held_.front(), true);
      held_.pop_front();
    }
    return paths;
  }
  // A part's bytes (the reference is taken), or null when it could not be
  // deflated: served to the request waiting for it, if one is, or kept.
  void give(std::string_view path, GBytes* bytes) {
    const auto it = find(path);
    if (it == held_.end()) {
      if (bytes != nullptr) g_bytes_unref(bytes);
      return;
    }
    if (it->waiting == nullptr && bytes != nullptr) {
      it->bytes = bytes;
      return;
    }
    if (it->waiting != nullptr) {
      if (bytes != nullptr)
        serve_part(it->waiting, bytes);
      else
        serve_missing(it->waiting);
      g_object_unref(it->waiting);
    }
    if (bytes != nullptr) g_bytes_unref(bytes);
    held_.erase(it);
  }
  // Serves `request` for the part at `path`: at once if its bytes are in,
  // once they are if it is still being deflated; as missing if it is not
  // held (already served, dropped, or never told).
  void serve(std::string_view path, WebKitURISchemeRequest* request) {
    const auto it = find(path);
    if (it == held_.end() || it->waiting != nullptr) {
      serve_missing(request);
      return;
    }
    if (it->bytes == nullptr) {
      it->waiting = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
      return;
    }
    serve_part(request, it->bytes);
    g_bytes_unref(it->bytes);
    held_.erase(it);
  }

 private:
  struct Held {
    std::string path;
    GBytes* bytes;                    // null while being deflated
    WebKitURISchemeRequest* waiting;  // a request that came before the bytes
  };

  std::deque<Held>::iterator find(std::string_view path) {
    return std::find_if(held_.begin(), held_.end(),
                        [&](const Held& held) { return held.path == path; });
  }
  // A waiting request is told the part is gone, unless the window itself is.
  static void drop(Held& held, bool tell) {
    if (held.bytes != nullptr) g_bytes_unref(held.bytes);
    if (held.waiting != nullptr) {
      if (tell) serve_missing(held.waiting);
      g_object_unref(held.waiting);
    }
  }

  std::uint64_t last_ = 0;
  std::deque<Held> held_;
};

// A call being answered: holds the reply (and the script context its value
// is made in) until the answer is given, on the main thread.
struct PendingReply : std::enable_shared_from_this<PendingReply> {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool answered = false;

  HeldAnswers& held;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c, HeldAnswers& h)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))), held(h) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(bool ok, std::string payload) {
    if (answered) return;
    answered = true;
    if (!ok) {
      webkit_script_message_reply_return_error_message(reply, payload.c_str());
      return;
    }
    if (payload.size() >= kFetchedAnswerMin) {
      answer_by_address(std::move(payload));
      return;
    }
    JSCValue* value = jsc_value_new_from_json(context, payload.c_str());
    if (value == nullptr) {
      webkit_script_message_reply_return_error_message(reply, "respuesta no válida del programa");
      return;
    }
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

 private:
  // The page is told the parts' addresses at once; each part is deflated
  // off the window's thread and given to the held answers when done.
  struct Deflating {
    std::shared_ptr<const std::string> text;  // the parts view it
    AnswerPart part;
    std::string path;
    HeldAnswers* held;
    GBytes* bytes = nullptr;
  };

  void answer_by_address(std::string text) {
    const auto whole = std::make_shared<const std::string>(std::move(text));
    const std::vector<AnswerPart> parts = cut_answer(*whole);
    const std::vector<std::string> paths = held.hold(parts.size());
    give_addresses(paths);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      auto* job = new Deflating{whole, parts[i], paths[i], &held};
      GTask* task = g_task_new(
          nullptr, nullptr,
          [](GObject*, GAsyncResult* result, gpointer) {
            auto* done = static_cast<Deflating*>(g_task_get_task_data(G_TASK(result)));
            done->held->give(done->path, std::exchange(done->bytes, nullptr));
          },
          nullptr);
      g_task_set_task_data(task, job, [](gpointer p) {
        auto* done = static_cast<Deflating*>(p);
        if (done->bytes != nullptr) g_bytes_unref(done->bytes);
        delete done;
      });
      g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* work = static_cast<Deflating*>(data);
        std::optional<std::string> deflated = deflate_answer_part(work->part);
        if (deflated) work->bytes = bytes_owning(std::move(*deflated));
        g_task_return_boolean(t, TRUE);
      });
      g_object_unref(task);
    }
  }

  void give_addresses(const std::vector<std::string>& paths) {
    std::vector<const char*> strv;
    strv.reserve(paths.size() + 1);
    for (const std::string& path : paths) strv.push_back(path.c_str());
    strv.push_back(nullptr);
    JSCValue* addresses = jsc_value_new_array_from_strv(context, strv.data());
    JSCValue* wrapper = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(wrapper, kAnswerKey, addresses);
    webkit_script_message_reply_return_value(reply, wrapper);
    g_object_unref(wrapper);
    g_object_unref(addresses);
  }
};

class GtkWebWindow final : public Window {
 public:
  explicit GtkWebWindow(const WindowConfig& config);

 protected:
  void load_impl(const std::string& uri, MessageHandler handler) override;
  void run_impl() override;
  void dispatch_to_main_impl(std::function<void()> task) override;

 private:
  static void serve_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer);
  void set_icon();

  WindowConfig config_;
  GtkWidget* window_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  MessageHandler handler_;
  HeldAnswers held_answers_;
};

GtkWebWindow::GtkWebWindow(const WindowConfig& config) : config_(config) {
  // The page is forms and lists, drawn fast enough on the CPU (see the
  // acceleration policy below). Choosing the DMA-BUF renderer makes WebKit
  // probe the graphics devices while the view is made, about a fifth of a
  // second before the page's process can start, and that process then keeps
  // GPU buffers, some 190 MB more. A value a person sets (to try the GPU path
  // on some machine) is left as it is.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_set_prgname(config_.app_id.c_str());
  g_set_application_name(config_.title.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error("no se pudo abrir la pantalla (¿está definida DISPLAY?)");
  }

  const std::string data_dir = (config_.storage_dir / "data").string();
  const std::string cache_dir = (config_.storage_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The page's lang attribute does not reach the date fields: WebKitGTK lays
  // them out (day, month, year order) by the languages of the web context,
  // which otherwise come from the machine's locale.
  if (!config_.language.empty()) {
    const std::array<const gchar*, 2> languages{config_.language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context_, languages.data());
  }

  const std::string scheme(kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), serve_request, this, nullptr);

  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_,
                   (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName,
                                                                         nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config_.developer_tools);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // The page needs no compositing layers; with them (the renderer above
  // being off) the point of sale's first frame came some 80 ms later.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Under test the page's console goes to the output, so a failing run shows
  // the page's own errors.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, config_.automation);

  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_, "settings",
      settings, "is-controlled-by-automation", config_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config_.width, config_.height);
  // The page is laid out for this size and no smaller: below it controls
  // would end up outside the window. The hint holds for the user's
  // resizing and for the program's own (a WebDriver "set window rect"
  // included), with or without a window manager.
  if (config_.min_width > 0 && config_.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config_.min_width;
    hints.min_height = config_.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  set_icon();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // A WebDriver session ends by closing its window; the page itself never
  // closes the program.
  if (config_.automation) {
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  }
}

// The installed icon when there is one; else the logo built into the
// program, so a window started from the build folder has its icon too.
void GtkWebWindow::set_icon() {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), config_.app_id.c_str())) {
    gtk_window_set_icon_name(GTK_WINDOW(window_), config_.app_id.c_str());
    return;
  }
  const std::optional<Asset> logo = find_asset("/logo-kesto.png");
  if (!logo) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(logo->bytes.data()),
                              logo->bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader))
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// A crashed page comes back by itself: the shop keeps selling, and the
// unfinished cart is in web storage. A page that crashes again right after
// coming back is left alone rather than reloaded in a loop.
void GtkWebWindow::on_web_process_terminated(WebKitWebView* view,
                                             WebKitWebProcessTerminationReason reason, gpointer) {
  static gint64 last_reload_us = 0;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now_us = g_get_monotonic_time();
  if (last_reload_us != 0 && now_us - last_reload_us < gint64{10} * G_USEC_PER_SEC) return;
  last_reload_us = now_us;
  webkit_web_view_reload(view);
}

void GtkWebWindow::load_impl(const std::string& uri, MessageHandler handler) {
  handler_ = std::move(handler);
  // The start page comes with the load itself, as text: asked for through
  // our scheme, the window's first request waited tens of milliseconds for
  // a page of half a kilobyte. Its address stays ours, so what it names is
  // still served by the scheme and its calls still reach the bridge.
  if (uri == kStartUri) {
    if (std::optional<std::string> page = start_page_html()) {
      GBytes* bytes = bytes_owning(std::move(*page));
      webkit_web_view_load_bytes(view_, bytes, "text/html", "UTF-8", uri.c_str());
      g_bytes_unref(bytes);
      return;
    }
  }
  webkit_web_view_load_uri(view_, uri.c_str());
}

void GtkWebWindow::run_impl() {
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  gtk_main();
}

void GtkWebWindow::dispatch_to_main_impl(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkWebWindow::serve_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (uri == nullptr || !is_app_uri(uri) || path == nullptr) {
    serve_missing(request);
    return;
  }
  if (std::string_view(path).starts_with(kAnswerPrefix)) {
    self->held_answers_.serve(path, request);
    return;
  }
  std::optional<Asset> asset = find_asset(path);
  if (!asset) {
    serve_missing(request);
    return;
  }
  GBytes* bytes = bytes_owning(std::move(asset->bytes));
  serve_bytes(request, bytes, asset->mime_type);
  g_bytes_unref(bytes);
}

gboolean GtkWebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  const char* page = webkit_web_view_get_uri(self->view_);
  if (page == nullptr || !is_app_uri(page) || !self->handler_) {
    webkit_script_message_reply_return_error_message(reply, "origen no permitido");
    return TRUE;
  }
  char* json = jsc_value_to_json(value, 0);
  if (json == nullptr) {
    webkit_script_message_reply_return_error_message(reply, "mensaje no válido");
    return TRUE;
  }
  const std::string message(json);
  g_free(json);
  auto pending =
      std::make_shared<PendingReply>(reply, jsc_value_get_context(value), self->held_answers_);
  self->handler_(message, [pending](bool ok, std::string payload) {
    pending->answer(ok, std::move(payload));
  });
  return TRUE;
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  if (is_app_uri(target) || target == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A point of sale has no use for Back, Reload or Stop; editing entries stay.
gboolean GtkWebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                       WebKitHitTestResult*, gpointer self_ptr) {
  auto* self = static_cast<GtkWebWindow*>(self_ptr);
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        webkit_context_menu_remove(menu, item);
        break;
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        if (!self->config_.developer_tools) webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(items);
  // A menu left with separators only is not shown at all.
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    if (!webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(l->data))) return FALSE;
  }
  return TRUE;
}

void GtkWebWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                         gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Kesto POS");
  webkit_application_info_set_version(info, KESTO_VERSION_MAJOR, KESTO_VERSION_MINOR,
                                      KESTO_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

// The session drives the program's own view; no second window is made.
WebKitWebView* GtkWebWindow::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<GtkWebWindow*>(self)->view_;
}

}  // namespace

std::unique_ptr<Window> make_window(const WindowConfig& config) {
  return std::make_unique<GtkWebWindow>(config);
}

}  // namespace kesto
