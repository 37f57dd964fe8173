/*
 * Starts a throw-away cupsd in a fresh temporary folder, sets it up through the CUPS command-line
 * programs, and reads back the bytes its backends were given. The constructor lays out folders,
 * backends and both configuration files before it forks, then polls the socket, so a finished
 * object has a scheduler that took a connection. A job goes from its queue through a backend
 * script into a file under "capture", where the wait methods poll for it. The server_ path ties
 * cupsd, the programs and libcups together; stop() ends the process and removes the folder, for
 * the destructor and for a failed start alike.
 */
#include "support/cups_scheduler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kesto::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kSystemServerBin = "/usr/lib/cups";
// Serves as the backend's file name and as the scheme of the device address, because cupsd picks a
// backend by scheme. The script below strips the same text as a literal prefix, so both must
// change together.
constexpr const char* kBackend = "kesto-capture";

// Writes each job's bytes to the folder its device address names, through a
// temporary name, so a reader never sees half a job. Called with no
// arguments it is being asked for devices, and offers none.
constexpr const char* kBackendScript = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
dir=${DEVICE_URI#kesto-capture:}
if [ -n "$6" ]; then cat -- "$6"; else cat; fi > "$dir/.job-$1" && mv "$dir/.job-$1" "$dir/job-$1"
)";

// Two receipt printers on USB, reported the way CUPS' own usb backend
// reports devices; a job goes to the capture folder of the printer its
// address names, and a printer it does not have fails the job. It lingers a
// moment after reporting, as a backend that looked at real hardware does:
// the device daemon stops reading a backend once it has ended, and loses
// what one that ends at once has just written.
constexpr const char* kFakeUsbScript = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct usb://Kesto/TM-T20?serial=A1 "Kesto TM-T20" "Kesto TM-T20 (USB)" "MFG:Kesto;MDL:TM-T20;" ""'
  echo 'direct usb://Kesto/TM-T88?serial=B2 "Kesto TM-T88" "Kesto TM-T88 (USB)" "MFG:Kesto;MDL:TM-T88;" ""'
  sleep 0.2
  exit 0
fi
dir="@CAPTURE@/usb-${DEVICE_URI##*serial=}"
[ -d "$dir" ] || exit 1
if [ -n "$6" ]; then cat -- "$6"; else cat; fi > "$dir/.job-$1" && mv "$dir/.job-$1" "$dir/job-$1"
)sh";

// Debian's socket backend, which with no arguments offers "socket" itself,
// a kind of connection without an address.
constexpr const char* kSystemSocketBackend = "/usr/lib/cups/backend/socket";

// What a program run as lp is started through.
const std::vector<std::string> kAsLp = {"setpriv", "--reuid=lp", "--regid=lp", "--init-groups"};

void write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened reads as empty text and raises no error, so a failed start can
// still be reported when cupsd never wrote its log.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The environment of a child: ours, with `extra` entries replacing ours of
// the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = extra;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so "CUPS_SERVER=/a" is compared as "CUPS_SERVER=" and an extra entry
    // for a longer name with the same beginning does not replace it.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
      return x.compare(0, name.size(), name) == 0;
    });
    if (!replaced) env.push_back(entry);
  }
  return env;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing nullptr is where exec stops reading.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// A completed connect is the whole check; no request is sent. The zeroed address and the one byte
// strncpy leaves alone keep the path terminated.
bool socket_answers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// cupsd refuses to run its programs as root; as root they run as lp, as
// anybody else as that user.
std::pair<std::string, std::string> run_as() {
  if (::geteuid() == 0) return {"lp", "lp"};
  const passwd* pw = ::getpwuid(::geteuid());
  const group* gr = ::getgrgid(::getegid());
  if (pw == nullptr || gr == nullptr) throw std::runtime_error("cannot name the current user");
  return {pw->pw_name, gr->gr_name};
}

std::vector<std::string> jobs_in(const fs::path& folder) {
  std::vector<std::pair<long, fs::path>> jobs;
  std::error_code ec;
  // With an error code given, a folder that does not exist yields no entries, which reads as no
  // jobs yet.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The hidden ".job-N" files still being written do not start with "job-" and are passed over.
    // The number is parsed so that job-9 sorts before job-10, which sorting by name would reverse.
    if (name.rfind("job-", 0) == 0) jobs.emplace_back(std::stol(name.substr(4)), entry.path());
  }
  std::sort(jobs.begin(), jobs.end());
  std::vector<std::string> out;
  for (const auto& [id, file] : jobs) out.push_back(read_file(file));
  return out;
}

}  // namespace

// Repeats what kFakeUsbScript echoes, so the two must change together; the script prints make and
// model before the info text, while here info comes first. The serial has to match the end of the
// address, since the script derives the capture folder from it.
const std::vector<FakeUsbPrinter>& fake_usb_printers() {
  static const std::vector<FakeUsbPrinter> printers = {
      {"usb://Kesto/TM-T20?serial=A1", "Kesto TM-T20 (USB)", "Kesto TM-T20", "A1"},
      {"usb://Kesto/TM-T88?serial=B2", "Kesto TM-T88 (USB)", "Kesto TM-T88", "B2"},
  };
  return printers;
}

// Collects output until the pipe closes and only then waits for the child, so a program that
// writes more than a pipe holds cannot block forever. A program that cannot be started shows up as
// status 127.
ProgramRun run_program(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extra_env) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = child_environment(extra_env);
  std::vector<char*> c_args = c_strings(args);
  std::vector<char*> c_env = c_strings(env);
  int pipe_fds[2];
  // Close-on-exec drops both original pipe ends in the new program; the copies dup2 puts on
  // descriptors 1 and 2 stay open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    ::execvpe(c_args[0], c_args.data(), c_env.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  ProgramRun run;
  char buf[4096];
  // End of file comes once no process holds the write end, which is why the parent closed its own
  // copy first. A read interrupted by a signal is tried again.
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n > 0)
      run.output.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

CupsScheduler::CupsScheduler(const SchedulerOptions& options)
    : setup_needs_lp_(options.setup_needs_lp) {
  // mkdtemp replaces the X's inside this string, so it must be writable and afterwards holds the
  // real path. The folder is made with mode 0700, which matters for lp further down.
  std::string pattern = (fs::temp_directory_path() / "kesto-cups-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  for (const char* sub : {"etc/ppd", "etc/ssl", "spool/tmp", "tmp", "state", "cache", "bin/backend",
                          "log", "run", "capture"})
    fs::create_directories(dir_ / sub);
  // The scheduler's programs are Debian's, except the backends: only the
  // capture backend is offered.
  for (const char* sub : {"filter", "daemon", "driver", "notifier", "monitor", "cgi-bin"}) {
    // A program folder this machine does not have is left out instead of becoming a dangling link.
    const fs::path system = fs::path(kSystemServerBin) / sub;
    if (fs::exists(system)) fs::create_directory_symlink(system, dir_ / "bin" / sub);
  }
  const fs::path backend = dir_ / "bin" / "backend" / kBackend;
  write_file(backend, kBackendScript);
  // 0700: cupsd runs such a backend as root, which may write anywhere the
  // test asks; anything looser it runs as its own user.
  fs::permissions(backend, fs::perms::owner_all);
  if (options.printer_devices) {
    if (!fs::exists(kSystemSocketBackend))
      throw std::runtime_error(std::string(kSystemSocketBackend) + " is missing (package cups)");
    // A copy with mode 0700, which cupsd runs as root: as its own user it
    // could not reach into the test's folder.
    const fs::path socket = dir_ / "bin" / "backend" / "socket";
    fs::copy_file(kSystemSocketBackend, socket);
    fs::permissions(socket, fs::perms::owner_all);
    std::string usb = kFakeUsbScript;
    // 9 is the length of "@CAPTURE@", which occurs once in the script. For an address ending in
    // serial=A1 the script then writes to capture/usb-A1, the path device_capture_folder("A1")
    // gives; it fails the job if that folder is absent, so the folders are made here.
    usb.replace(usb.find("@CAPTURE@"), 9, (dir_ / "capture").string());
    write_file(dir_ / "bin" / "backend" / "usb", usb);
    fs::permissions(dir_ / "bin" / "backend" / "usb", fs::perms::owner_all);
    for (const FakeUsbPrinter& p : fake_usb_printers())
      fs::create_directories(device_capture_folder(p.serial));
  }
  if (setup_needs_lp_) {
    // lp must reach the socket through the test's folders.
    const auto reach = fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    // Execute permission alone lets lp pass through to the socket by its name but not list the
    // folders.
    fs::permissions(dir_, reach);
    fs::permissions(dir_ / "run", reach);
  }

  // The same string goes into Listen, the start-up poll and CUPS_SERVER. Its leading slash is what
  // makes libcups treat it as a local socket and not a host name.
  server_ = (dir_ / "run" / "cups.sock").string();
  const auto [user, group] = run_as();
  const fs::path conf = dir_ / "etc" / "cupsd.conf";
  const fs::path files = dir_ / "etc" / "cups-files.conf";
  // With setup_needs_lp_ the named operations get a limit of their own, and "Limit All" covers the
  // remaining ones. The caller's extra_conf follows the closed policy block, so its directives
  // apply at the top level.
  write_file(conf, "Listen " + server_ +
                       "\n"
                       "Browsing No\n"
                       "WebInterface No\n"
                       "LogLevel warn\n"
                       "DefaultAuthType None\n"
                       // Everybody who can reach the socket may do anything:
                       // the socket is inside the test's own folder.
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n"
                       "  JobPrivateAccess all\n  JobPrivateValues none\n"
                       "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n" +
                       std::string(setup_needs_lp_
                                       ? "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer "
                                         "CUPS-Get-Devices>\n    AuthType Basic\n"
                                         "    Require user lp\n    Order deny,allow\n"
                                         "  </Limit>\n"
                                       : "") +
                       "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                       "</Policy>\n" +
                       options.extra_conf + "\n");
  const std::string d = dir_.string();
  // Spool, state, cache and logs all point below dir_, so removing that folder clears them; only
  // DataDir is the system's. ServerBin leads to the folder of links and backends built above.
  write_file(files, "ServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\nTempDir " + d +
                        "/tmp\nStateDir " + d + "/state\nCacheDir " + d + "/cache\nServerBin " + d +
                        "/bin\nDataDir /usr/share/cups\nAccessLog " + d +
                        "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d +
                        "/log/page_log\nUser " + user + "\nGroup " + group +
                        "\nSystemGroup root\n");

  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself. If it went to the
  // background, the forked child would exit and the loop below would take that for a failed start.
  std::vector<std::string> args = {kCupsd, "-f", "-c", conf.string(), "-s", files.string()};
  std::vector<char*> c_args = c_strings(args);
  const std::string out = (dir_ / "log" / "cupsd.out").string();
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died between fork and prctl, the death signal would never arrive; a parent id
    // that differs from the one saved before the fork reveals this.
    if (::getppid() != parent) ::_exit(1);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    // Catches what cupsd prints before it has its error log open, such as complaints about its
    // configuration; the failure message below quotes it.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null_fd >= 0) ::dup2(null_fd, 0);
    if (out_fd >= 0) {
      ::dup2(out_fd, 1);
      ::dup2(out_fd, 2);
    }
    ::execv(c_args[0], c_args.data());
    ::_exit(127);
  }

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status = 0;
    // Asked before the socket is tried, so a cupsd that refuses its configuration is reported at
    // once instead of after ten seconds.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already collected the child, so its number may be reused; clearing it keeps
      // stop() from signalling another process. The logs are read first because stop() deletes
      // them.
      pid_ = -1;
      const std::string log = read_file(out) + read_file(dir_ / "log" / "error_log");
      stop();
      throw std::runtime_error("cupsd ended at start:\n" + log);
    }
    if (socket_answers(server_)) break;
    if (Clock::now() > deadline) {
      // The destructor does not run when a constructor throws, so the process and folder have to
      // be cleared here.
      stop();
      throw std::runtime_error("cupsd did not answer on " + server_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

CupsScheduler::~CupsScheduler() {
  stop();
}

void CupsScheduler::stop() noexcept {
  if (pid_ > 0) {
    // A stopped process does not act on SIGTERM until it is continued; without this the wait would
    // last the full five seconds and end in SIGKILL.
    if (paused_) ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // 0 means the child is still running; its id or an error ends the loop.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }
  std::error_code ec;
  // Comes after the process has ended, since a running cupsd could still write here. Errors are
  // dropped because stop() must not throw.
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

void CupsScheduler::point_clients_here() const {
  ::setenv("CUPS_SERVER", server_.c_str(), 1);
  cupsSetServer(nullptr);  // this thread's libcups reads the variable again
}

std::string CupsScheduler::admin(const std::vector<std::string>& argv) const {
  // As lp, {"lpstat", "-r"} becomes "setpriv --reuid=lp --regid=lp --init-groups lpstat -r". The
  // error text below still names the caller's program, not setpriv.
  std::vector<std::string> command = setup_needs_lp_ ? kAsLp : std::vector<std::string>{};
  command.insert(command.end(), argv.begin(), argv.end());
  const ProgramRun run = run_program(command, {"CUPS_SERVER=" + server_});
  if (run.status != 0) throw std::runtime_error(argv.at(0) + " failed: " + run.output);
  return run.output;
}

fs::path CupsScheduler::capture_folder(const std::string& queue) const {
  return dir_ / "capture" / queue;
}

// The folder is made first because the backend script does not create it. -E after -p enables the
// queue and lets it accept jobs; before -p it would ask for encryption instead.
void CupsScheduler::add_capture_queue(const std::string& queue) const {
  fs::create_directories(capture_folder(queue));
  // No model: a queue without a driver is raw, its jobs reach the backend
  // as they were sent.
  admin({"lpadmin", "-p", queue, "-E", "-v",
         std::string(kBackend) + ":" + capture_folder(queue).string()});
}

std::vector<std::string> CupsScheduler::captured(const std::string& queue) const {
  return jobs_in(capture_folder(queue));
}

fs::path CupsScheduler::device_capture_folder(const std::string& serial) const {
  return dir_ / "capture" / ("usb-" + serial);
}

std::vector<std::string> CupsScheduler::wait_for_device_captures(
    const std::string& serial, std::size_t count, std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    std::vector<std::string> jobs = jobs_in(device_capture_folder(serial));
    // Running out of time is not an error: the caller gets the jobs found so far and must check
    // how many there are. The folder is read before the clock, so even a limit of zero gets one
    // look.
    if (jobs.size() >= count || Clock::now() > deadline) return jobs;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::map<std::string, std::string> CupsScheduler::queue_attributes(const std::string& queue) const {
  std::map<std::string, std::string> out;
  // The 5000 milliseconds limit connecting, not the wait for a reply.
  http_t* http = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC,
                              HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  if (http == nullptr) throw std::runtime_error("cannot reach the scheduler on " + server_);
  char uri[1024];
  // Escapes characters in the queue name that a URI cannot hold. The host is "localhost" because
  // the socket path has no place in a printer address.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(http, request, "/");
  // Success codes lie below the first redirection code, so "successful, but some attributes
  // ignored" counts too. An unknown queue or a missing reply leaves the map empty.
  if (response != nullptr && ippGetStatusCode(response) < IPP_STATUS_REDIRECTION_OTHER_SITE) {
    for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr;
         a = ippNextAttribute(response)) {
      // Entries without a name only separate groups; the operation group describes the reply, not
      // the printer.
      if (ippGetName(a) == nullptr || ippGetGroupTag(a) != IPP_TAG_PRINTER) continue;
      char text[2048];
      ippAttributeString(a, text, sizeof text);
      out[ippGetName(a)] = text;
    }
  }
  ippDelete(response);
  httpClose(http);
  return out;
}

std::vector<std::string> CupsScheduler::wait_for_captures(const std::string& queue,
                                                          std::size_t count,
                                                          std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    std::vector<std::string> jobs = captured(queue);
    if (jobs.size() >= count || Clock::now() > deadline) return jobs;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::size_t CupsScheduler::job_count(const std::string& queue) const {
  const ProgramRun run =
      run_program({"lpstat", "-W", "all", "-o", queue}, {"CUPS_SERVER=" + server_});
  std::size_t count = 0;
  std::istringstream lines(run.output);
  // lpstat starts a job's line with its id, such as "receipts-7" for queue "receipts". Other text,
  // including an error message, is not counted, so a failed lpstat gives 0.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(queue + "-", 0) == 0) ++count;
  return count;
}

// The kernel still completes connections to the listening socket, so clients connect and then wait
// for an answer. paused_ is set only if the signal was sent, and stop() relies on it.
void CupsScheduler::pause() {
  if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0) paused_ = true;
}

void CupsScheduler::resume() {
  if (pid_ > 0 && paused_ && ::kill(pid_, SIGCONT) == 0) paused_ = false;
}

}  // namespace kesto::testing
