// A loopback HTTPS server for the server exchange's tests and benchmark:
// replies are scripted per path, and every request is recorded as it came,
// request line, raw header lines in their order and body, so tests can check
// exactly what the program sent.
//
// It is written on OpenSSL's sockets rather than on cpp-httplib because the
// tests need what a library server hides or refuses to do: the header lines
// as sent (cpp-httplib keeps them sorted by name), a connection dropped after
// the request, a reply held back past the client's time-out, a broken status
// line, a body of any size.
//
// Bounded: a certificate made at start (see test_certificates.h), one request
// per connection, request heads of at most 64 KiB and bodies of at most
// 64 MiB, at most 32 connections at once, ten-second socket time-outs, and a
// lifetime after which it stops by itself; the destructor stops it too.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certificates.h"

namespace kesto::testing {

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // more header lines
  std::chrono::milliseconds delay{0};                        // held back before anything is sent
  bool drop = false;               // the connection closes without a reply
  bool chunked = false;            // the body in chunks, without a length
  std::optional<std::string> raw;  // sent as they are instead of a reply
};

inline ScriptedReply status_reply(int status, std::string body = {}) {
  ScriptedReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

struct RecordedRequest {
  std::string method;
  std::string target;                     // as sent: path and query
  std::vector<std::string> header_lines;  // "Name: value", in the order sent
  std::string body;

  std::string path() const;  // the target without its query
  // The value of the first header of that name (case-insensitive), or none.
  std::optional<std::string> header(const std::string& name) const;
  // Where a header of that name is among the lines (npos when absent).
  std::size_t header_index(const std::string& name) const;
};

class ScriptedHttpsServer {
 public:
  explicit ScriptedHttpsServer(ServerCertificate certificate = ServerCertificate::trusted,
                               std::chrono::seconds lifetime = std::chrono::seconds(300));
  ~ScriptedHttpsServer();
  ScriptedHttpsServer(const ScriptedHttpsServer&) = delete;
  ScriptedHttpsServer& operator=(const ScriptedHttpsServer&) = delete;

  // The replies for a path (the target without its query), used in turn;
  // the last one then answers every further request. A path without a
  // script answers 404. May be called while the server runs.
  void script(const std::string& path, std::vector<ScriptedReply> replies);
  void reply(const std::string& path, ScriptedReply reply) { script(path, {std::move(reply)}); }

  void start();
  void stop();

  int port() const { return port_; }
  std::string base_url() const;  // https://127.0.0.1:PORT
  const std::filesystem::path& ca_file() const { return certs_.ca_file; }

  // Bodies are kept with their requests unless told otherwise (the
  // benchmark, whose peak memory must be the program's, not the server's).
  void keep_bodies(bool keep) { keep_bodies_ = keep; }

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests(const std::string& path) const;
  void clear_requests();

 private:
  void accept_loop();
  void serve(int fd);
  ScriptedReply next_reply(const std::string& path);
  bool wait_or_stop(std::chrono::milliseconds delay);

  std::filesystem::path dir_;
  TestCertificates certs_;
  std::chrono::steady_clock::time_point deadline_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> keep_bodies_{true};
  std::atomic<int> open_connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, std::vector<ScriptedReply>> scripts_;
  std::map<std::string, std::size_t> used_;
  std::vector<RecordedRequest> requests_;
  std::set<int> open_fds_;  // connections being served, cut short by stop()
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
int refused_port();

// A listening socket that never accepts: connections complete in the
// kernel's queue and then hear nothing, not even a TLS handshake.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace kesto::testing
