// Throw-away certificates for the tests' loopback HTTPS servers, made at run
// time: a test CA (which code under test trusts through
// AppContext::extra_ca_file) and a server certificate for 127.0.0.1 and
// localhost, or one that must be refused (another host's name, another CA).
#pragma once

#include <filesystem>

namespace kesto::testing {

enum class ServerCertificate {
  trusted,     // for 127.0.0.1 and localhost, signed by the test CA
  other_host,  // signed by the test CA, for another name only
  other_ca,    // for 127.0.0.1 and localhost, signed by a CA nobody trusts
};

struct TestCertificates {
  std::filesystem::path ca_file;    // the test CA, to be trusted
  std::filesystem::path cert_file;  // the server's certificate
  std::filesystem::path key_file;   // its private key
};

// Writes ca.pem, server.pem and server.key into `dir`.
TestCertificates make_test_certificates(const std::filesystem::path& dir,
                                        ServerCertificate kind = ServerCertificate::trusted);

}  // namespace kesto::testing
