#include "support/scripted_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace kesto::testing {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxHead = std::size_t{64} * 1024;
constexpr std::size_t kMaxBody = std::size_t{64} * 1024 * 1024;
constexpr int kMaxConnections = 32;

std::string lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 would
  // be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Port 0 lets the kernel pick a free port, which getsockname reads back for the caller. With a
// backlog of 0 the socket is bound but never listens, which refused_port() relies on. The caller
// owns the descriptor returned.
int bind_loopback(int backlog, int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("test server: socket");
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      (backlog > 0 && ::listen(fd, backlog) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("test server: bind");
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

fs::path make_dir() {
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable string
  // and is itself the result.
  std::string pattern = (fs::temp_directory_path() / "kesto-https-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// SSL_write takes an int length, so long data goes out in pieces of at most 64 KiB: 150000 bytes
// are offered as 65536, 65536 and 18928. False means the connection failed or timed out, perhaps
// after part of the data was sent.
bool write_all(SSL* ssl, std::string_view bytes) {
  while (!bytes.empty()) {
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 16));
    const int n = SSL_write(ssl, bytes.data(), chunk);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string RecordedRequest::path() const {
  return target.substr(0, target.find('?'));
}

std::size_t RecordedRequest::header_index(const std::string& name) const {
  const std::string want = lower(name);
  for (std::size_t i = 0; i < header_lines.size(); ++i) {
    const std::string& line = header_lines[i];
    const std::size_t colon = line.find(':');
    // Lines without a colon are kept in the record but can never match a name.
    if (colon != std::string::npos && lower(std::string(trim(line.substr(0, colon)))) == want)
      return i;
  }
  return std::string::npos;
}

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  const std::size_t i = header_index(name);
  if (i == std::string::npos) return std::nullopt;
  const std::string& line = header_lines[i];
  return std::string(trim(std::string_view(line).substr(line.find(':') + 1)));
}

// dir_ is declared before certs_, so the folder exists when the certificates are written into it.
// The lifetime counts from here, not from start().
ScriptedHttpsServer::ScriptedHttpsServer(ServerCertificate certificate,
                                         std::chrono::seconds lifetime)
    : dir_(make_dir()),
      certs_(make_test_certificates(dir_, certificate)),
      deadline_(std::chrono::steady_clock::now() + lifetime) {
  // A client that hangs up while a reply is written must not end the tests.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr ||
      SSL_CTX_use_certificate_file(ctx, certs_.cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, certs_.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here;
    // SSL_CTX_free accepts null.
    SSL_CTX_free(ctx);
    throw std::runtime_error("test server: TLS context");
  }
  ctx_ = ctx;
  listen_fd_ = bind_loopback(64, &port_);
}

// Threads use the listening socket and the TLS context, so stop() must join them before either is
// released. The error_code form keeps a failed removal from throwing out of the destructor.
ScriptedHttpsServer::~ScriptedHttpsServer() {
  stop();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string ScriptedHttpsServer::base_url() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

void ScriptedHttpsServer::script(const std::string& path, std::vector<ScriptedReply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[path] = std::move(replies);
  // A new script starts from its first reply, however many the old one had used.
  used_[path] = 0;
}

std::vector<RecordedRequest> ScriptedHttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> ScriptedHttpsServer::requests(const std::string& path) const {
  std::vector<RecordedRequest> out;
  // Filters a copy, so replies can go on being served meanwhile. requests() takes mutex_ itself,
  // so the caller must not hold it.
  for (RecordedRequest& r : requests())
    if (r.path() == path) out.push_back(std::move(r));
  return out;
}

void ScriptedHttpsServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void ScriptedHttpsServer::start() {
  acceptor_ = std::thread([this] { accept_loop(); });
}

void ScriptedHttpsServer::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a thread about to sleep in wait_or_stop() cannot miss the
    // notification.
    stopping_ = true;
  }
  wake_.notify_all();
  // With the acceptor gone, no connection can be added after the list is taken below.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // Shutting the sockets down wakes threads blocked in a read or write, rather than leaving them
    // to their ten-second time-outs.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    // The joins run on a swapped-out list without the lock, because each finishing thread needs
    // mutex_ to remove its descriptor; joining under it would deadlock.
    threads.swap(connections_);
  }
  for (std::thread& t : threads) t.join();
}

void ScriptedHttpsServer::accept_loop() {
  while (!stopping_.load()) {
    if (std::chrono::steady_clock::now() >= deadline_) {
      stopping_ = true;  // the lifetime is over: stop by itself
      break;
    }
    pollfd p{listen_fd_, POLLIN, 0};
    // The 100 ms limit is how soon an idle loop notices a stop or the end of the lifetime.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (open_connections_.load() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    ++open_connections_;
    std::lock_guard lock(mutex_);
    open_fds_.insert(fd);
    connections_.emplace_back([this, fd] {
      serve(fd);
      {
        // Erasing and closing form one locked step. Otherwise stop() could shut down a descriptor
        // number that the kernel had already given to another connection.
        std::lock_guard fds_lock(mutex_);
        open_fds_.erase(fd);
        ::close(fd);
      }
      --open_connections_;
    });
  }
}

ScriptedReply ScriptedHttpsServer::next_reply(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto it = scripts_.find(path);
  if (it == scripts_.end() || it->second.empty()) {
    ScriptedReply r;
    r.status = 404;
    r.body = R"({"error":{"code":"not_found","message":"no existe"}})";
    return r;
  }
  std::size_t& used = used_[path];
  // With two replies scripted, successive requests get indexes 0, 1, 1, 1: the count goes on
  // growing but the index stays at the last.
  ScriptedReply r = it->second[std::min(used, it->second.size() - 1)];
  ++used;
  return r;
}

bool ScriptedHttpsServer::wait_or_stop(std::chrono::milliseconds delay) {
  if (delay.count() <= 0) return !stopping_.load();
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so true from this method means the delay passed
  // without a stop and the reply may go out.
  return !wake_.wait_for(lock, delay, [this] { return stopping_.load(); });
}

void ScriptedHttpsServer::serve(int fd) {
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  if (ssl == nullptr) return;
  SSL_set_fd(ssl, fd);
  // Frees the session on every return path. SSL_set_fd leaves ownership of the socket with the
  // caller, so the descriptor stays open for the thread in accept_loop() to close.
  struct Free {
    SSL* ssl;
    ~Free() {
      SSL_free(ssl);
      ERR_clear_error();
    }
  } free_ssl{ssl};
  if (SSL_accept(ssl) != 1) return;  // a client that refused our certificate, say

  std::string data;
  char buf[1 << 16];
  std::size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > kMaxHead) return;
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return;
    data.append(buf, static_cast<std::size_t>(n));
  }
  RecordedRequest req;
  std::size_t length = 0;
  {
    const std::string head = data.substr(0, head_end);
    std::size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
      std::size_t eol = head.find("\r\n", pos);
      // The head was cut before its final CRLF, so its last line has none; pos then lands past the
      // end and finishes the loop.
      if (eol == std::string::npos) eol = head.size();
      const std::string line = head.substr(pos, eol - pos);
      pos = eol + 2;
      if (first) {
        // "GET /a?x=1 HTTP/1.1" splits into method "GET" and target "/a?x=1". A line with fewer
        // than two spaces ends the connection unrecorded.
        const std::size_t a = line.find(' ');
        const std::size_t b = line.find(' ', a + 1);
        if (a == std::string::npos || b == std::string::npos) return;
        req.method = line.substr(0, a);
        req.target = line.substr(a + 1, b - a - 1);
        first = false;
      } else if (!line.empty()) {
        req.header_lines.push_back(line);
      }
    }
    if (const auto cl = req.header("Content-Length"))
      length = std::strtoull(cl->c_str(), nullptr, 10);
  }
  if (length > kMaxBody) return;
  // The reads above may have taken in the start of the body along with the head. Without a
  // Content-Length, nothing further is read.
  req.body = data.substr(head_end + 4);
  while (req.body.size() < length) {
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return;
    req.body.append(buf, static_cast<std::size_t>(n));
  }
  const std::string path = req.path();
  // Swapping with an empty string releases the memory, which clear() need not do.
  if (!keep_bodies_.load()) std::string().swap(req.body);
  {
    std::lock_guard lock(mutex_);
    // Recorded before the delay and the drop, so tests also see requests that never got an answer.
    // req is moved from here, hence the path taken earlier.
    requests_.push_back(std::move(req));
  }

  const ScriptedReply r = next_reply(path);
  if (!wait_or_stop(r.delay)) return;
  if (r.drop) return;  // closed without a word (and without TLS's goodbye)
  if (r.raw) {
    write_all(ssl, *r.raw);
  } else {
    std::string head = "HTTP/1.1 ";
    head.append(std::to_string(r.status)).append(" ").append(reason(r.status)).append("\r\n");
    if (!r.content_type.empty())
      head.append("Content-Type: ").append(r.content_type).append("\r\n");
    for (const auto& [name, value] : r.headers)
      head.append(name).append(": ").append(value).append("\r\n");
    if (r.chunked)
      head += "Transfer-Encoding: chunked\r\n";
    else
      head.append("Content-Length: ").append(std::to_string(r.body.size())).append("\r\n");
    head += "Connection: close\r\n\r\n";
    if (!write_all(ssl, head)) return;
    if (r.chunked) {
      std::string_view rest = r.body;
      char size[32];
      while (!rest.empty()) {
        const std::size_t n = std::min<std::size_t>(rest.size(), 1 << 16);
        // Sizes are in hexadecimal: a body of 70000 bytes goes as chunks "10000" and "1170". An
        // empty body sends just the closing zero chunk.
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        if (!write_all(ssl, size) || !write_all(ssl, rest.substr(0, n)) || !write_all(ssl, "\r\n"))
          return;
        rest.remove_prefix(n);
      }
      if (!write_all(ssl, "0\r\n\r\n")) return;
    } else if (!write_all(ssl, r.body)) {
      return;
    }
  }
  SSL_shutdown(ssl);
}

int refused_port() {
  int port = 0;
  const int fd = bind_loopback(0, &port);
  ::close(fd);
  return port;
}

SilentListener::SilentListener() {
  fd_ = bind_loopback(16, &port_);
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kesto::testing
