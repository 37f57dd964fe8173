#include "export/desktop_open.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/error.h"

namespace kesto {

namespace fs = std::filesystem;

namespace {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GFreeChars {
  void operator()(gchar* p) const { g_free(p); }
};
struct GUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct GVariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using CharsPtr = std::unique_ptr<gchar, GFreeChars>;

[[noreturn]] void fail(GError* raw) {
  ErrorPtr e(raw);
  throw CommandError(e && e->message ? e->message : "no se pudo abrir");
}

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr std::chrono::milliseconds kCallLimit{2000};
constexpr int kBusTimeoutMs = static_cast<int>(kCallLimit.count());

// A GCancellable that cancels itself `kCallLimit` after it is made: each
// call to the bus or the desktop below takes a fresh one, so that none can
// hold the command longer, whether or not GLib has a time limit of its own
// for it (connecting to the bus, flushing and closing it, and launching an
// application have none).
class CallLimit {
 public:
  CallLimit() : cancellable_(g_cancellable_new()) {
    timer_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!ended_.wait_for(lock, kCallLimit, [this] { return done_; }))
        g_cancellable_cancel(cancellable_);
    });
  }
  ~CallLimit() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    timer_.join();
    g_object_unref(cancellable_);
  }
  CallLimit(const CallLimit&) = delete;
  CallLimit& operator=(const CallLimit&) = delete;

  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread timer_;
};

// g_app_info_launch_default_for_uri, within kCallLimit: the blocking form
// may wait on the bus for an application that starts by activation, for as
// long as the bus lets it. The asynchronous form is driven on a context of
// this thread's own until it ends, which the cancellable makes sure of.
void launch_default_for_uri(const char* uri) {
  struct Launch {
    bool finished = false;
    GError* error = nullptr;
  } launch;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const CallLimit limit;
  g_app_info_launch_default_for_uri_async(
      uri, nullptr, limit.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* l = static_cast<Launch*>(data);
        g_app_info_launch_default_for_uri_finish(result, &l->error);
        l->finished = true;
      },
      &launch);
  while (!launch.finished) g_main_context_iteration(context, TRUE);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (launch.error != nullptr) fail(launch.error);
}

// Whether `name` has an owner on the bus now or can be started by it.
bool bus_name_present(GDBusConnection* bus, const char* name) {
  GError* raw = nullptr;
  std::unique_ptr<GVariant, GVariantUnref> owned(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
      nullptr, &raw));
  ErrorPtr error(raw);
  if (owned) {
    gboolean has = FALSE;
    g_variant_get(owned.get(), "(b)", &has);
    if (has) return true;
  }
  raw = nullptr;
  std::unique_ptr<GVariant, GVariantUnref> activatable(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
      kBusTimeoutMs, nullptr, &raw));
  error.reset(raw);
  if (!activatable) return false;
  GVariantIter* names = nullptr;
  g_variant_get(activatable.get(), "(as)", &names);
  bool found = false;
  const gchar* each = nullptr;
  while (g_variant_iter_next(names, "&s", &each))
    if (g_strcmp0(each, name) == 0) found = true;
  g_variant_iter_free(names);
  return found;
}

}  // namespace

void open_with_desktop(const fs::path& target, const fs::path& opener) {
  GError* raw = nullptr;
  if (!opener.empty()) {
    std::string program = opener.string(), argument = target.string();
    gchar* argv[] = {program.data(), argument.data(), nullptr};
    // Without G_SPAWN_DO_NOT_REAP_CHILD and with no pid asked for, GLib
    // starts the program through an intermediate child that it waits for,
    // so the program is never left a zombie of ours.
    if (!g_spawn_async(nullptr, argv, nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL),
                       nullptr, nullptr, nullptr, &raw))
      fail(raw);
    return;
  }
  CharsPtr uri(g_filename_to_uri(target.c_str(), nullptr, &raw));
  if (!uri) fail(raw);
  launch_default_for_uri(uri.get());
}

bool show_in_file_manager(const fs::path& file) {
  GError* raw = nullptr;
  CharsPtr address;
  {
    const CallLimit limit;
    address.reset(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, limit.get(), &raw));
  }
  ErrorPtr error(raw);
  if (!address) return false;
  // A connection of our own for this one call: the shared session
  // connection would stay open (and keep its worker thread) for the rest
  // of the program.
  raw = nullptr;
  std::unique_ptr<GDBusConnection, GUnref> bus;
  {
    const CallLimit limit;
    bus.reset(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, limit.get(), &raw));
  }
  error.reset(raw);
  if (!bus) return false;
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  bool sent = false;
  if (bus_name_present(bus.get(), kFileManager)) {
    raw = nullptr;
    CharsPtr uri(g_filename_to_uri(file.c_str(), nullptr, &raw));
    error.reset(raw);
    if (uri) {
      const gchar* uris[] = {uri.get(), nullptr};
      // No reply is waited for (the file manager may take a while to
      // start); the bus starts it when it is not running.
      g_dbus_connection_call(bus.get(), kFileManager, "/org/freedesktop/FileManager1", kFileManager,
                             "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                             G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
      raw = nullptr;
      const CallLimit limit;
      sent = g_dbus_connection_flush_sync(bus.get(), limit.get(), &raw);
      error.reset(raw);
    }
  }
  raw = nullptr;
  const CallLimit limit;
  g_dbus_connection_close_sync(bus.get(), limit.get(), &raw);
  error.reset(raw);
  return sent;
}

}  // namespace kesto
