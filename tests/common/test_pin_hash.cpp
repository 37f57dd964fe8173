/*
 * Pins down how a PIN is stored: hash_pin must give known SHA-256 digests, new_pin_salt must give
 * a UUID-shaped salt or refuse, and longer_pin_matches must find a longer PIN behind a stored
 * hash. The random source can be passed to new_pin_salt, so fixed or failing generators take its
 * place where the result has to be predictable.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/error.h"
#include "common/pin_hash.h"

namespace kesto {

TEST(PinHash, KnownSha256Vectors) {
  struct Case {
    const char* salt;
    const char* pin;
    const char* hash;
  };
  const Case cases[] = {
      {"", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Salt and PIN are joined without a separator: any split hashes alike.
      {"ab", "c", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abc", "", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomno", "pnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // A row without a salt is the hash of the PIN alone.
      {"", "1234", "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4"},
      {"9f86d081884c7d659a2feaa0c55ad015", "1234",
       "49c06114f781ad4264ebe138677eb87e322f6643c33ff13f397410fe5fb89986"},
      {"3fa85f6457174562b3fc2c963f66afa6", "87654321",
       "8acdb3c027bbcf864c6be4175080084f6757765527ac3a631cd0a5b7e73af713"},
  };
  for (const Case& c : cases) EXPECT_EQ(hash_pin(c.salt, c.pin), c.hash) << c.salt << "+" << c.pin;
}

TEST(PinHash, SaltIsAVersionFourUuidInSimpleForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string salt = new_pin_salt();
    // The characters at 12 and 16 are read below, so a wrong length has to stop the test here.
    ASSERT_EQ(salt.size(), 32u) << salt;
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos) << salt;
    EXPECT_EQ(salt[12], '4') << salt;                                          // version
    EXPECT_NE(std::string("89ab").find(salt[16]), std::string::npos) << salt;  // variant
    seen.insert(salt);
  }
  // A set drops repeats, so 200 entries mean no salt came twice.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(PinHash, SaltKeepsOnlyVersionAndVariantBitsFixed) {
  auto ones = [](unsigned char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = 0xFF;
    return true;
  };
  auto zeros = [](unsigned char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = 0;
    return true;
  };
  // Byte 6 keeps only its low half and byte 8 its low six bits: 0xFF becomes 0x4F and 0xBF, and 0
  // becomes 0x40 and 0x80.
  EXPECT_EQ(new_pin_salt(ones), "ffffffffffff4fffbfffffffffffffff");
  EXPECT_EQ(new_pin_salt(zeros), "00000000000040008000000000000000");
}

TEST(PinHash, FailingGeneratorRefusesWithoutFallingBack) {
  auto failing = [](unsigned char*, std::size_t) { return false; };
  try {
    new_pin_salt(failing);
    FAIL() << "a salt was made without random bytes";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(),
                 "No se pudo poner el PIN: el generador de números aleatorios del sistema falló");
  }
}

// The hash of 1234 under this salt, in capitals, is among the bad values below: a search from 123
// does reach 1234, so only the exact lower-case spelling counts as a match.
TEST(PinHash, LongerPinSearchFindsEveryLengthUpToTheLimit) {
  const std::string salt = "9f86d081884c7d659a2feaa0c55ad015";
  struct Case {
    const char* stored_pin;
    const char* start;
    std::size_t max_length;
    bool found;
  };
  // A match must begin with start and be longer, up to max_length digits in all: 12349999 is found
  // from 1234 with a limit of 8 but not of 7, and 1235 is missed because it does not begin with
  // 1234.
  const Case cases[] = {
      {"12340", "1234", 8, true},       {"12349999", "1234", 8, true},
      {"12340000", "1234", 8, true},    {"1234", "1234", 8, false},  // equal is not longer
      {"12349999", "1234", 7, false},   {"1235", "1234", 8, false},
      {"99990001", "9999000", 8, true}, {"12345678", "12345678", 8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(longer_pin_matches(salt, c.start, c.max_length, hash_pin(salt, c.stored_pin)),
              c.found)
        << c.stored_pin << " from " << c.start << " up to " << c.max_length;
  }
  // A damaged stored hash matches nothing rather than failing.
  for (const char* bad :
       {"", "zz", "49C06114F781AD4264EBE138677EB87E322F6643C33FF13F397410FE5FB89986"})
    EXPECT_FALSE(longer_pin_matches(salt, "123", 8, bad)) << bad;
}

}  // namespace kesto
