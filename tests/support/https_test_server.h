// A loopback HTTPS server of the tests' own: a throw-away CA and a server
// certificate for 127.0.0.1 and localhost are made at run time, the server
// listens on a free port. Code under test trusts the CA through
// AppContext::extra_ca_file, as it would trust the system's store.
//
// Register routes with get() before start(); handlers run on the server's
// threads.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace kesto::testing {

class HttpsTestServer {
 public:
  HttpsTestServer();
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  void get(const std::string& pattern, httplib::Server::Handler handler);
  void start();

  int port() const { return port_; }
  std::string base_url() const;  // https://127.0.0.1:PORT
  std::string url(const std::string& path) const { return base_url() + path; }
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // Requests that reached a route.
  int requests() const { return requests_.load(); }

 private:
  std::filesystem::path dir_;
  std::filesystem::path ca_file_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};
};

}  // namespace kesto::testing
