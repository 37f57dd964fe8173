// The interface rounds money with its own helper; both sides read this one
// table so that a total never differs between the screen and the ticket.
#include <gtest/gtest.h>

#include <fstream>

#include "common/json.h"
#include "common/money.h"

namespace kesto {
namespace {

TEST(MoneyRounding, SharedTableOfCases) {
  std::ifstream in(std::string(KESTO_FIXTURES) + "/money_rounding.json");
  ASSERT_TRUE(in.good());
  const Json fixture = Json::parse(in);
  ASSERT_FALSE(fixture.at("cases").empty());
  for (const Json& c : fixture.at("cases")) {
    const double amount = c.at("amount").get<double>();
    EXPECT_EQ(round_cents(amount), c.at("cents").get<double>()) << amount;
  }
}

}  // namespace
}  // namespace kesto
