#include "printing/elevated_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace kesto {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kOutputLimit = 1 << 20;
constexpr std::chrono::seconds kEndGrace{1};

// The exit status once the process has ended by `deadline`, or false.
bool wait_until(pid_t pid, Clock::time_point deadline, int& wait_status) {
  for (;;) {
    const pid_t r = ::waitpid(pid, &wait_status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) {
      wait_status = -1;
      return true;  // not ours to wait for any more
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Asks the run's process group to end, then insists. A process that turned
// into the administrator's cannot be signalled by us: it is reaped by a
// thread of its own whenever it ends.
void abandon(pid_t pid) {
  int wait_status = 0;
  ::kill(-pid, SIGTERM);
  if (wait_until(pid, Clock::now() + kEndGrace, wait_status)) return;
  ::kill(-pid, SIGKILL);
  if (wait_until(pid, Clock::now() + kEndGrace, wait_status)) return;
  std::thread([pid] {
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ElevatedRun run_elevated(const std::filesystem::path& elevator,
                         const std::vector<std::string>& command,
                         std::chrono::milliseconds time_limit) {
  ElevatedRun run;
  const auto deadline = Clock::now() + time_limit;

  std::vector<std::string> args;
  args.reserve(command.size() + 1);
  args.push_back(elevator.string());
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    run.start_error = std::generic_category().message(errno);
    return run;
  }
  Fd read_end{fds[0]};
  Fd write_end{fds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, 2);
  // A group of its own, so that the time limit reaches whatever it starts;
  // no signal blocked or ignored because some thread of ours had it so.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    run.start_error = std::generic_category().message(err);
    return run;
  }
  ::close(write_end.fd);
  write_end.fd = -1;

  // Its output until it closes it (normally: when it ends) or time is up.
  bool out_of_time = false;
  char buf[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      out_of_time = true;
      break;
    }
    pollfd p{read_end.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(read_end.fd, buf, sizeof buf);
    if (n > 0) {
      if (run.output.size() < kOutputLimit)
        run.output.append(buf,
                          std::min(static_cast<std::size_t>(n), kOutputLimit - run.output.size()));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // end of its output
  }

  int wait_status = 0;
  if (out_of_time || !wait_until(pid, deadline, wait_status)) {
    abandon(pid);
    run.end = ElevatedEnd::timed_out;
    return run;
  }
  if (wait_status != -1 && WIFEXITED(wait_status)) {
    run.status = WEXITSTATUS(wait_status);
    run.end = run.status == 0     ? ElevatedEnd::done
              : run.status == 126 ? ElevatedEnd::dismissed
                                  : ElevatedEnd::failed;
  } else {
    run.end = ElevatedEnd::failed;
  }
  return run;
}

}  // namespace kesto
