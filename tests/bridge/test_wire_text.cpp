// Results are written as JSON text straight from the records; the text must
// be the one the JSON library writes for the same values, byte for byte
// (numbers in its shortest form, its escapes, its refusal of bad UTF-8).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "bridge/wire_sales.h"
#include "bridge/wire_sync.h"
#include "support/wire_tree.h"

namespace kesto {
namespace {

// write_wire appends to the string it is given, so it starts from an empty one here.
template <class T>
std::string direct(const T& value) {
  std::string out;
  write_wire(out, value);
  return out;
}

TEST(WireText, NumbersAndTextsAreWrittenAsTheLibraryWritesThem) {
  // JSON has no form for infinity or NaN, and the library writes null for them; the direct writer
  // must do the same.
  const double inf = std::numeric_limits<double>::infinity();
  for (const double d :
       {0.0, -0.0, 0.1, 12.5, 10.0, -1.5, 1e15, 1e16, 123456789012345.6, 1e-4, 1e-5, 0.3333333333,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::quiet_NaN(), inf, -inf})
    EXPECT_EQ(direct(d), Json(d).dump()) << d;
  // The fixed seed repeats the same values on each run. Shifting by 11 leaves 53 bits, which a
  // double holds exactly, and the exponent runs from -150 to 49, so very small and very large
  // numbers are both covered.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    const double d =
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 150);
    ASSERT_EQ(direct(d), Json(d).dump());
  }
  for (const std::int64_t n :
       {std::int64_t{0}, std::int64_t{-7}, std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max()})
    EXPECT_EQ(direct(n), Json(n).dump());
  // The explicit lengths matter for "\0x": built from the pointer alone, the string would end at
  // the zero byte and be empty.
  for (const std::string& s :
       {std::string(), std::string("Leche \"Lala\" 1 L"), std::string("a\\b/c"),
        std::string("\b\f\n\r\t\x01\x1f\x7f", 8), std::string("ñandú € 𝄞"), std::string("\0x", 2)})
    EXPECT_EQ(direct(s), Json(s).dump());
}

TEST(WireText, TextThatIsNotUtf8FailsWithTheLibrarysMessage) {
  // A byte that can't occur in UTF-8, a sequence cut short, and an encoded surrogate half.
  for (const std::string& bad :
       {std::string("ab\xff"), std::string("\xc3"), std::string("\xed\xa0\x80")}) {
    std::string expected;
    try {
      (void)Json(bad).dump();
    } catch (const Json::exception& e) {
      expected = e.what();
    }
    // Makes sure the library did refuse the text, so there is a message to compare with.
    ASSERT_FALSE(expected.empty());
    try {
      (void)direct(bad);
      ADD_FAILURE() << "written: " << bad;
    } catch (const Json::exception& e) {
      EXPECT_EQ(e.what(), expected);
    }
  }
}

TEST(WireText, RecordsListsAndUnionsMatchTheirValueForm) {
  // The remainders of i vary the shape of each sale: every third has no folio, every second no
  // amount received, and the items number from 0 to 3.
  std::vector<Sale> day;
  for (int i = 0; i < 100; ++i) {  // past the length at which a list makes room ahead
    Sale s;
    s.id = i;
    s.folio = i % 3 == 0 ? std::nullopt : std::optional<std::string>("V-" + std::to_string(i));
    s.total = i * 10.25;
    s.amount_received = i % 2 == 0 ? std::optional<double>(200) : std::nullopt;
    s.payment_method = "cash";
    s.status = "completed";
    s.cashier_name = "Ana";
    s.created_at = "2026-12-17 10:00:00";
    for (int j = 0; j < i % 4; ++j)
      s.items.push_back(SaleItem{j, "Producto \"" + std::to_string(j) + "\"", std::nullopt, 1.5,
                                 9.99, 0, 14.985, j == 2});
    day.push_back(s);
  }
  // to_wire builds the value form of the same records, and its dump is the reference.
  EXPECT_EQ(direct(day), to_wire(day).dump());
  EXPECT_EQ(direct(std::vector<Sale>{}), "[]");
  EXPECT_EQ(direct(std::optional<Sale>{}), "null");
  EXPECT_EQ(direct(LookupEanResult{LookupFailed{"sin red"}}),
            to_wire(LookupEanResult{LookupFailed{"sin red"}}).dump());
  EXPECT_EQ(direct(LookupEanResult{LookupIdle{}}), R"({"status":"idle"})");
}

}  // namespace
}  // namespace kesto
