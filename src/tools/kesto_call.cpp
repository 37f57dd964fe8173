// kesto-call: a developer's way to the back end without a window.
//
//   kesto-call [--data DIR] COMMAND [JSON-ARGS]
//   kesto-call [--data DIR] -          (NAME JSON-ARGS per line on stdin)
//
// Runs the start-up database step on the data folder, then the command(s)
// through the same dispatcher the window uses. One command: prints its JSON
// and exits 0, or prints the error text to stderr and exits 1. With "-", all
// lines run in one process, in order (asynchronous ones awaited), and each
// answers one JSON line: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "app/app_paths.h"
#include "app/setup.h"
#include "app/test_server.h"
#include "bridge/dispatcher.h"
#include "common/error.h"
#include "common/json.h"
#include "db/connection.h"

namespace {

int usage() {
  std::cerr << "uso: kesto-call [--data CARPETA] COMANDO [ARGUMENTOS-JSON]\n"
               "     kesto-call [--data CARPETA] -   (una línea por comando: NOMBRE JSON)\n";
  return 2;
}

int run_stream(kesto::Dispatcher& dispatcher) {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t space = line.find_first_of(" \t", start);
    const std::string name = line.substr(start, space == std::string::npos ? space : space - start);
    std::string args = space == std::string::npos ? "" : line.substr(space + 1);
    if (args.find_first_not_of(" \t\r") == std::string::npos) args = "{}";
    const kesto::Answer answer = dispatcher.call(name, args);
    kesto::Json out = kesto::Json::object();
    out["ok"] = answer.ok;
    if (answer.ok) {
      out["value"] = kesto::Json::parse(answer.payload);
    } else {
      out["error"] = answer.payload;
    }
    // A line may hold bytes that are not UTF-8 (a name that is then echoed
    // in "not found"); they become U+FFFD here, so the line still gets its
    // answer and the stream goes on.
    std::cout << out.dump(-1, ' ', false, kesto::Json::error_handler_t::replace) << '\n'
              << std::flush;
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  // As the program: the data folder's files are its user's alone.
  ::umask(077);
  kesto::AppContext app;
  int i = 1;
  try {
    app = kesto::default_app_context();
  } catch (const kesto::CommandError&) {
    // No per-user folder: fine as long as --data names one.
  }
  if (i + 1 < argc && std::string(argv[i]) == "--data") {
    app.data_dir = argv[i + 1];
    i += 2;
  }
#ifdef KESTO_TEST_BUILD
  // Test builds: a loopback test server and its CA (see app/test_server.h).
  if (i + 1 < argc && std::string(argv[i]) == "--server") {
    if (!kesto::is_loopback_server_url(argv[i + 1])) return usage();
    app.server_base_url = argv[i + 1];
    i += 2;
  }
  if (i + 1 < argc && std::string(argv[i]) == "--server-ca") {
    app.extra_ca_file = argv[i + 1];
    i += 2;
  }
#endif
  if (i >= argc || app.data_dir.empty()) return usage();
  const std::string command = argv[i];
  const std::string args = i + 1 < argc ? argv[i + 1] : "{}";
  if (i + 2 < argc) return usage();

  if (const auto failure = kesto::setup_app(app)) {
    std::cerr << *failure << '\n';
    return 1;
  }
  kesto::Dispatcher dispatcher(app);
  if (command == "-") {
    // As in the program: the journal stays between the stream's commands.
    const auto journal_keeper = kesto::open_journal_keeper(app);
    return run_stream(dispatcher);
  }

  const kesto::Answer answer = dispatcher.call(command, args);
  if (!answer.ok) {
    std::cerr << answer.payload << '\n';
    return 1;
  }
  std::cout << answer.payload << '\n';
  return 0;
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}
