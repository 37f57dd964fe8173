// kesto-test-cups: a private CUPS scheduler for tests outside C++ (the
// end-to-end runs), the same one the C++ tests start.
//
//   kesto-test-cups [--usb-printers] QUEUE...
//
// Starts the scheduler with one capture queue per name, prints one JSON line
//   {"server": SOCKET, "captures": {"QUEUE": FOLDER, ...},
//    "usb_printers": [{"uri": URI, "info": TEXT, "capture": FOLDER}, ...]}
// and keeps it running until its standard input ends or it is asked to stop
// (SIGTERM, SIGINT); then stops it and removes its folder. Give clients
// CUPS_SERVER=SOCKET; each job's bytes appear as FOLDER/job-N. With
// --usb-printers the scheduler also finds two fake USB receipt printers (and
// Debian's socket backend), whose jobs land in their own capture folders;
// without it "usb_printers" is empty.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/json.h"
#include "support/cups_scheduler.h"

namespace {

int stop_pipe[2] = {-1, -1};

void on_signal(int) {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(stop_pipe[1], &b, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (::pipe(stop_pipe) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  try {
    kesto::testing::SchedulerOptions options;
    int first_queue = 1;
    if (argc > 1 && std::strcmp(argv[1], "--usb-printers") == 0) {
      options.printer_devices = true;
      first_queue = 2;
    }
    kesto::testing::CupsScheduler scheduler(options);
    kesto::Json captures = kesto::Json::object();
    for (int i = first_queue; i < argc; ++i) {
      scheduler.add_capture_queue(argv[i]);
      captures[argv[i]] = scheduler.capture_folder(argv[i]).string();
    }
    kesto::Json usb = kesto::Json::array();
    if (options.printer_devices)
      for (const auto& p : kesto::testing::fake_usb_printers())
        usb.push_back({{"uri", p.uri},
                       {"info", p.info},
                       {"capture", scheduler.device_capture_folder(p.serial).string()}});
    std::cout << kesto::Json{{"server", scheduler.server()},
                             {"captures", captures},
                             {"usb_printers", usb}}
                     .dump()
              << std::endl;
    pollfd fds[2] = {{0, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    char buf[256];
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents != 0) break;
      if (fds[0].revents != 0 && ::read(0, buf, sizeof buf) <= 0) break;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
