// The order matters: the setup hook (database) runs to its end before the
// window's loop runs, so no command can be answered before it (the page
// starts loading meanwhile); a start-up failure is written to the error
// stream and ends the process without a window shown.
#include "app/shell.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/app_paths.h"
#include "app/page_calls.h"
#include "app/setup.h"
#include "app/test_server.h"
#include "app/web_policy.h"
#include "app/window.h"
#include "bridge/dispatcher.h"
#include "common/background_loop.h"
#include "common/error.h"
#include "db/connection.h"
#include "db/report_days.h"
#include "sync/background_exchange.h"

namespace kesto {

namespace {

constexpr std::chrono::seconds kReportWarmerFirstDelay{5};

struct Options {
  std::optional<std::filesystem::path> data_dir;
  bool automation = false;
  bool inspector = false;
  std::optional<std::string> server;  // test builds only
  std::optional<std::filesystem::path> server_ca;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  if (const char* dir = std::getenv("KESTO_DATA_DIR"); dir && *dir) options.data_dir = dir;
  if (const char* flag = std::getenv("KESTO_INSPECTOR"); flag && std::string(flag) == "1")
    options.inspector = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--inspector") {
      options.inspector = true;
#ifdef KESTO_TEST_BUILD
    } else if (arg == "--server" && i + 1 < argc && is_loopback_server_url(argv[i + 1])) {
      options.server = argv[++i];
    } else if (arg == "--server-ca" && i + 1 < argc) {
      options.server_ca = argv[++i];
#endif
    } else {
      std::cerr << "opción desconocida: " << arg << "\n"
                << "uso: kesto-pos [--data CARPETA] [--automation] [--inspector]\n";
#ifdef KESTO_TEST_BUILD
      std::cerr << "     (pruebas) [--server https://127.0.0.1:PUERTO] [--server-ca CA.pem]\n";
#endif
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace

int run(int argc, char** argv) {
  // Everything the program writes in its data folder (the database and its
  // journal, backups, pictures, the page's storage) is its user's alone,
  // whatever umask the desktop started it with.
  ::umask(077);
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) return 2;

  AppContext app;
  try {
    // Absolute, so the web view's storage folders do not depend on where the
    // program was started.
    app.data_dir =
        options->data_dir ? std::filesystem::absolute(*options->data_dir) : default_data_dir();
    app.downloads_dir = default_downloads_dir();
    if (options->server) app.server_base_url = *options->server;
    if (options->server_ca) app.extra_ca_file = std::filesystem::absolute(*options->server_ca);
  } catch (const CommandError& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  // The window and its page come first: the page's process starts and
  // loads while the database is prepared. Its calls and its files are
  // answered on this thread's loop, which runs only after the set-up below,
  // so no command can run before the database is ready; and the window is
  // shown only then, so a failed set-up ends without one. A failed set-up
  // is told first, as it was when the window came after it (a damaged
  // database matters more than a missing display).
  Dispatcher dispatcher(app);
  std::unique_ptr<Window> window;
  std::string window_failure;
  try {
    window = make_window(WindowConfig{
        .title = kProductName,
        .width = 1024,
        .height = 768,
        // The smallest window every screen still works in: a 1024 x 768
        // screen, the smallest a shop's computer has, less a side dock
        // (960 wide) or a panel at the top and the bottom and the title bar
        // (600 high). The header keeps one line there and dialogs scroll.
        .min_width = 960,
        .min_height = 600,
        .app_id = kAppIdentifier,
        .storage_dir = app.data_dir / "webview",
        .developer_tools = options->inspector,
        .automation = options->automation,
        // The screens are Mexican Spanish whatever the machine is set to: a
        // date field reads day/month/year on a computer left in English too.
        .language = "es-MX",
    });
    window->load(std::string(kStartUri),
                 [&window, &dispatcher](const std::string& message, Respond respond) {
                   carry_page_call(*window, dispatcher, message, std::move(respond));
                 });
  } catch (const std::exception& e) {
    window_failure = e.what();
  }

  if (const auto failure = setup_app(app)) {
    std::cerr << *failure << '\n';
    return 1;
  }
  if (!window) {
    std::cerr << "failed to run application: " << window_failure << '\n';
    return 1;
  }

  std::optional<Db> journal_keeper = open_journal_keeper(app);

  // The server exchange's periodic work, once the window exists; stopped
  // before anything is torn down.
  std::unique_ptr<BackgroundLoop> background = make_background_loop(app);
  try {
    background->start();
  } catch (const std::exception&) {
    std::cerr << "failed to spawn thread\n";
    return 1;
  }

  // The period reports' stored figures, worked out on a thread of their own
  // after start (and hourly, for the day that has just become past), so
  // that no report has to work out a year of days while the owner waits.
  // The first pass waits a few seconds: at the first start of a day it
  // works out yesterday and its month (a second or more of a core on a
  // large shop, and writes), which would otherwise run beside the page's
  // own loading and slow the morning's first screen.
  BackgroundLoop report_warmer({[&app](const std::atomic<bool>& stop) {
                                 try {
                                   Db db = open_db(app);
                                   warm_report_figures(db, stop);
                                 } catch (const CommandError&) {
                                   // A report works out what is missing; the next pass tries again.
                                 }
                               }},
                               std::chrono::hours(1), kReportWarmerFirstDelay);
  try {
    report_warmer.start();
  } catch (const std::exception&) {
    std::cerr << "failed to spawn thread\n";
    return 1;
  }

  window->run();

  // The background thread ends first (a request in flight is cut short), so
  // it never runs while the process exits.
  background->stop();
  report_warmer.stop();

  // Closing the window ends the program at once: an asynchronous command
  // still running (a slow download) is abandoned rather than waited for.
  // Every commit is already on disk; closing the journal keeper (the last
  // connection, unless a command is still running) folds the journal back
  // into the file, so a copy of kesto.db alone is whole.
  journal_keeper.reset();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace kesto
