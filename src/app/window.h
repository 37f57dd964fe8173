// The program's one window: a native window holding a web view that shows
// the interface from our own scheme and carries its calls to the back end.
//
// One small interface whose public calls forward to a platform's *_impl
// functions; the Linux one (WebKitGTK) lives in window_gtk.cpp, and another
// platform would add its own file beside it without touching the rest.
//
// Rule easy to break: `respond` and every other call on the window belong to
// the main thread. Work finished elsewhere comes back with dispatch_to_main.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kesto {

struct WindowConfig {
  std::string title;
  int width = 0;
  int height = 0;
  // The smallest the window may be made; 0 leaves it to the platform.
  int min_width = 0;
  int min_height = 0;
  std::string app_id;                 // desktop identity: icon name, window class
  std::filesystem::path storage_dir;  // web storage (the cart) and caches live here
  bool developer_tools = false;       // web inspector
  bool automation = false;            // may be driven by WebDriver (tests only)
  // The page's language as a BCP 47 tag ("es-MX"): the web view's own
  // controls (date fields, their pickers) follow it rather than the
  // machine's locale. Empty leaves them to the machine.
  std::string language;
};

// Answers one call once, on the main thread: ok with the result's JSON text,
// or the error text.
using Respond = std::function<void(bool ok, std::string payload)>;

// A call from the page: the message's JSON text ({"cmd": ..., "args": ...}).
using MessageHandler = std::function<void(const std::string& message_json, Respond respond)>;

class Window {
 public:
  virtual ~Window() = default;

  // Starts loading the interface; the page's calls go to `handler`.
  void load(const std::string& uri, MessageHandler handler) { load_impl(uri, std::move(handler)); }
  // Shows the window and runs the event loop until it is closed.
  void run() { run_impl(); }
  // Runs `task` on the main thread (at once when called there).
  void dispatch_to_main(std::function<void()> task) { dispatch_to_main_impl(std::move(task)); }

 protected:
  virtual void load_impl(const std::string& uri, MessageHandler handler) = 0;
  virtual void run_impl() = 0;
  virtual void dispatch_to_main_impl(std::function<void()> task) = 0;
};

// Opens the platform's display and builds the window (not yet shown). Throws
// std::runtime_error with the reason when no window can be made.
std::unique_ptr<Window> make_window(const WindowConfig& config);

}  // namespace kesto
