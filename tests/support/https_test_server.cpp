/*
 * Makes certificates in a temporary folder, serves registered routes over TLS from a background
 * thread, and removes both on destruction. start() fixes the port, so base_url() is useful only
 * after it.
 */
#include "support/https_test_server.h"

#include <stdexcept>

#include "support/temp_app.h"
#include "support/test_certificates.h"

namespace kesto::testing {

namespace fs = std::filesystem;

HttpsTestServer::HttpsTestServer() : dir_(make_temp_dir("tls")) {
  const TestCertificates certs = make_test_certificates(dir_);
  ca_file_ = certs.ca_file;
  server_ = std::make_unique<httplib::SSLServer>(certs.cert_file.c_str(), certs.key_file.c_str());
  if (!server_->is_valid()) throw std::runtime_error("test certificate: server");
}

HttpsTestServer::~HttpsTestServer() {
  // Stopping makes the listen loop return, without which join would wait forever. joinable()
  // covers a server that was never started.
  server_->stop();
  if (thread_.joinable()) thread_.join();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void HttpsTestServer::get(const std::string& pattern, httplib::Server::Handler handler) {
  server_->Get(pattern, [this, handler = std::move(handler)](const httplib::Request& req,
                                                             httplib::Response& res) {
    // Counted before the handler runs, so a request whose handler throws is included.
    ++requests_;
    handler(req, res);
  });
}

void HttpsTestServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server: bind");
  // The socket already listens: connections queue until the loop accepts.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

std::string HttpsTestServer::base_url() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

}  // namespace kesto::testing
