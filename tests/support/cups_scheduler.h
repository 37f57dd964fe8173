// A CUPS scheduler of a test's own: cupsd in the foreground on a private
// folder (configuration, spool, logs, programs), listening only on a local
// socket inside it, so the machine's own CUPS is never touched and no port is
// taken. Raw queues on a capture backend of its own write every job's bytes
// to a file, one per job, to be compared byte for byte.
//
// libcups finds its scheduler once per thread (the CUPS_SERVER environment
// variable, read the first time) and keeps it: point_clients_here() sets the
// variable and makes the calling thread read it again; threads started
// afterwards read it themselves.
//
// For the printer set-up it can also offer devices the way a real one does:
// its device daemon runs Debian's own `socket` backend (package cups) and a
// fake `usb` backend that reports two receipt printers and writes each job
// it is given to a capture folder of the printer's own. And it can keep
// device listing and queue changes to the user lp, as Debian's keeps them
// to its administrators, so that a test sees them refused.
//
// The scheduler is started by the constructor and stopped, by its own
// process id, by the destructor; it also ends when the thread that started
// it ends, so a crashed test leaves no scheduler behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kesto::testing {

struct ProgramRun {
  int status = -1;     // exit status; -1 when it did not exit by itself
  std::string output;  // standard output and error together
};

// Runs a program from an argument vector (no shell), with extra environment
// entries ("NAME=value") added to this process's.
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extra_env = {});

// A printer the fake usb backend reports.
struct FakeUsbPrinter {
  std::string uri;
  std::string info;
  std::string make_and_model;
  std::string serial;  // names its capture folder
};
// The two of them, in the order the backend lists them.
const std::vector<FakeUsbPrinter>& fake_usb_printers();

struct SchedulerOptions {
  // Appended to cupsd.conf (for example a request size limit).
  std::string extra_conf = {};
  // Backends socket (Debian's) and usb (the fake one) beside the capture one.
  bool printer_devices = false;
  // Only the user lp may list devices or add, change and remove queues
  // (root included is refused, with Forbidden). admin() then runs as lp.
  bool setup_needs_lp = false;
};

class CupsScheduler {
 public:
  // Throws std::runtime_error, with the scheduler's log, when it does not
  // come up.
  explicit CupsScheduler(const SchedulerOptions& options);
  explicit CupsScheduler(const std::string& extra_conf = "")
      : CupsScheduler(SchedulerOptions{extra_conf}) {}
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // What CUPS_SERVER must hold for a client to reach it: its socket's path.
  const std::string& server() const { return server_; }
  const std::filesystem::path& folder() const { return dir_; }
  pid_t pid() const { return pid_; }

  // CUPS_SERVER for this process, re-read by the calling thread's libcups.
  void point_clients_here() const;

  // Runs a CUPS program (lpadmin, cupsreject, lpstat, ...) against this
  // scheduler; throws with its output when it fails.
  std::string admin(const std::vector<std::string>& argv) const;

  // A raw queue whose jobs land in capture_folder(queue).
  void add_capture_queue(const std::string& queue) const;
  std::filesystem::path capture_folder(const std::string& queue) const;
  // The bytes of every job captured so far, in job order.
  std::vector<std::string> captured(const std::string& queue) const;
  // Waits until `count` jobs have been captured (at most `limit`), then
  // answers all captured so far.
  std::vector<std::string> wait_for_captures(
      const std::string& queue, std::size_t count,
      std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  // Jobs the scheduler holds or has held for the queue, in any state.
  std::size_t job_count(const std::string& queue) const;

  // What the fake usb printer with that serial was sent, job by job.
  std::filesystem::path device_capture_folder(const std::string& serial) const;
  std::vector<std::string> wait_for_device_captures(
      const std::string& serial, std::size_t count,
      std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

  // The queue's attributes as the scheduler reports them, each value as
  // text (several values joined by ','); empty when there is no such queue.
  std::map<std::string, std::string> queue_attributes(const std::string& queue) const;

  // The scheduler stops answering (SIGSTOP), as a hung one does; resume()
  // lets it go on.
  void pause();
  void resume();

 private:
  void stop() noexcept;

  std::filesystem::path dir_;
  std::string server_;
  bool setup_needs_lp_ = false;
  pid_t pid_ = -1;
  bool paused_ = false;
};

}  // namespace kesto::testing
