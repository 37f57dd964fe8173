#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "common/json.h"
#include "common/money.h"

namespace kesto {

// The fixture is the one table of rounding cases; the interface's helper is
// tested against the same file.
TEST(RoundCents, MatchesTheSharedTableOfCases) {
  std::ifstream in(std::string(KESTO_FIXTURES) + "/rounding_cases.json");
  ASSERT_TRUE(in) << "rounding_cases.json is missing";
  const Json fixture = Json::parse(in);
  ASSERT_GE(fixture["cases"].size(), 10u);
  for (const Json& c : fixture["cases"]) {
    const double amount = c["amount"].get<double>();
    const double expected = c["cents"].get<double>();
    const double got = round_cents(amount);
    EXPECT_EQ(got, expected) << "amount " << c["amount"].dump() << ": " << c["why"];
    EXPECT_FALSE(std::signbit(got) && got == 0.0) << "amount " << amount << " gave -0";
  }
}

}  // namespace kesto
