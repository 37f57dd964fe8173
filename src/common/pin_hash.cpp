/*
 * Makes PIN salts, hashes salted PINs and searches for a stored hash among the longer PINs that
 * share a beginning. hash_pin and longer_pin_matches feed the same bytes, salt then PIN, into an
 * OpenSSL digest, so what one stores the other can find. A failed digest call throws CommandError;
 * system_random_bytes only returns false and leaves the throw to new_pin_salt.
 */
#include "common/pin_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <memory>
#include <optional>

#include "common/error.h"

namespace kesto {

namespace {

constexpr const char* kHashFailed = "No se pudo calcular el resumen del PIN";
constexpr const char* kRandomFailed =
    "No se pudo poner el PIN: el generador de números aleatorios del sistema falló";

using Digest = std::array<unsigned char, 32>;

// Frees the context on every way out, including a throw from update or finish.
struct CtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

Ctx new_ctx() {
  Ctx ctx(EVP_MD_CTX_new());
  if (!ctx) throw CommandError(kHashFailed);
  return ctx;
}

void update(EVP_MD_CTX* ctx, std::string_view bytes) {
  // Adding no bytes leaves a digest unchanged, and an empty view may hold a null pointer.
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1) throw CommandError(kHashFailed);
}

// Ends the context's digest: it must be initialised again or overwritten by a copy before it takes
// more bytes.
Digest finish(EVP_MD_CTX* ctx) {
  Digest d{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx, d.data(), &len) != 1 || len != d.size())
    throw CommandError(kHashFailed);
  return d;
}

std::string to_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // stored hashes are lowercase; anything else never matches
}

std::optional<Digest> from_hex(std::string_view hex) {
  Digest d{};
  if (hex.size() != d.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const int hi = hex_value(hex[2 * i]);
    const int lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    d[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return d;
}

}  // namespace

bool system_random_bytes(unsigned char* out, std::size_t size) {
  // RAND_bytes takes an int, so the size is checked before the cast; it reports failure as 0 or
  // -1, hence the test for exactly 1.
  return size <= INT_MAX && RAND_bytes(out, static_cast<int>(size)) == 1;
}

std::string new_pin_salt(RandomBytesFn random) {
  std::array<unsigned char, 16> b{};
  if (random == nullptr || !random(b.data(), b.size())) throw CommandError(kRandomFailed);
  // Only the high four bits change: 0xC3 becomes 0x43. With the two bits fixed in b[8], 122 random
  // bits remain.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return to_hex(b.data(), b.size());
}

// Nothing separates salt from PIN, so "ab" + "12" hashes like "ab1" + "2"; the fixed 32-character
// length of new_pin_salt's salts keeps the boundary clear.
std::string hash_pin(std::string_view salt, std::string_view pin) {
  Ctx ctx = new_ctx();
  if (EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) throw CommandError(kHashFailed);
  update(ctx.get(), salt);
  update(ctx.get(), pin);
  const Digest d = finish(ctx.get());
  return to_hex(d.data(), d.size());
}

bool longer_pin_matches(std::string_view salt, std::string_view start, std::size_t max_length,
                        std::string_view stored_hash) {
  const auto target = from_hex(stored_hash);
  if (!target || start.size() >= max_length) return false;
  // Hash salt and start once, then only the added digits for each candidate:
  // a four-digit start has 11,110 longer PINs of up to eight digits.
  Ctx base = new_ctx();
  if (EVP_DigestInit_ex(base.get(), EVP_sha256(), nullptr) != 1) throw CommandError(kHashFailed);
  update(base.get(), salt);
  update(base.get(), start);
  Ctx work = new_ctx();
  std::string tail;
  for (std::size_t extra = 1; start.size() + extra <= max_length; ++extra) {
    tail.assign(extra, '0');
    while (true) {
      // The copy replaces the state finish used up; base itself is never finished, so it serves
      // every candidate.
      if (EVP_MD_CTX_copy_ex(work.get(), base.get()) != 1) throw CommandError(kHashFailed);
      update(work.get(), tail);
      if (CRYPTO_memcmp(finish(work.get()).data(), target->data(), target->size()) == 0)
        return true;
      // Next tail in counting order; done when every digit wrapped.
      std::size_t i = tail.size();
      while (i > 0 && tail[i - 1] == '9') tail[--i] = '0';
      // From "199" the loop leaves "100" with i at 1, and the next line makes "200"; "999" wraps
      // to "000" with i at 0, and the search moves to longer tails.
      if (i == 0) break;
      ++tail[i - 1];
    }
  }
  return false;
}

}  // namespace kesto
