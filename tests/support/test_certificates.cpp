/*
 * Makes short-lived P-256 certificates for a TLS test server and writes them as PEM files. Two
 * self-signed authorities are created, and the requested kind decides which one signs the server's
 * certificate and which host names it carries. Only the first authority is written out, as the
 * file a client should trust.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace kesto::testing {

namespace fs = std::filesystem;

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  // Gives OpenSSL both certificates, from which it works out the values "hash" and "keyid". The
  // subject's public key, and the issuer's own key identifier, must therefore already be in place.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* make_cert(EVP_PKEY* key, const char* cn, long serial, X509* issuer, EVP_PKEY* issuer_key,
                const char* names) {
  X509* cert = X509_new();
  // Versions count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago, which leaves room for small clock differences, until seven days from
  // now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  // No issuer means self-signed: the certificate names itself as issuer, and the caller passes its
  // own key as issuer_key.
  X509* signer = issuer ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_ext(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(cert, cert, NID_subject_key_identifier, "hash");
  } else {
    add_ext(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert, signer, NID_key_usage, "critical,digitalSignature");
    add_ext(cert, signer, NID_ext_key_usage, "serverAuth");
    add_ext(cert, signer, NID_subject_alt_name, names);
    add_ext(cert, signer, NID_authority_key_identifier, "keyid");
  }
  // The signature covers all the fields, so it must come after the last change.
  check(X509_sign(cert, issuer_key, EVP_sha256()) > 0, "sign");
  return cert;
}

void write_pem(const fs::path& file, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(file.c_str(), "w");
  check(f != nullptr, "open");
  // Writes the certificate if one is given, otherwise the private key, unencrypted so that it
  // loads without a password.
  const bool ok = cert ? PEM_write_X509(f, cert) == 1
                       : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(f);
  check(ok, "write");
}

}  // namespace

TestCertificates make_test_certificates(const fs::path& dir, ServerCertificate kind) {
  TestCertificates out{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
  EVP_PKEY* ca_key = EVP_EC_gen("P-256");
  EVP_PKEY* stranger_key = EVP_EC_gen("P-256");
  EVP_PKEY* server_key = EVP_EC_gen("P-256");
  check(ca_key && stranger_key && server_key, "key");
  X509* ca = make_cert(ca_key, "Kesto Test CA", 1, nullptr, ca_key, nullptr);
  X509* stranger = make_cert(stranger_key, "Kesto Stranger CA", 3, nullptr, stranger_key, nullptr);
  // Signed by the stranger, the certificate does not chain to ca_file, so a client trusting only
  // that file refuses it.
  const bool foreign = kind == ServerCertificate::other_ca;
  const char* names =
      kind == ServerCertificate::other_host ? "DNS:other.example" : "IP:127.0.0.1,DNS:localhost";
  X509* cert = make_cert(server_key, "localhost", 2, foreign ? stranger : ca,
                         foreign ? stranger_key : ca_key, names);
  write_pem(out.ca_file, ca, nullptr);
  write_pem(out.cert_file, cert, nullptr);
  write_pem(out.key_file, nullptr, server_key);
  X509_free(cert);
  X509_free(stranger);
  X509_free(ca);
  EVP_PKEY_free(server_key);
  EVP_PKEY_free(stranger_key);
  EVP_PKEY_free(ca_key);
  return out;
}

}  // namespace kesto::testing
