// Money is a double rounded to whole cents wherever a total is formed, halves
// away from zero (std::round does exactly that; the interface has its own
// helper because Math.round does not). The rounding happens on the double
// as it is: 1.005 is stored as 1.00499999..., so it rounds to 1.00. The
// cases both sides must agree on are in tests/fixtures/rounding_cases.json.
//
// Easy to get wrong: an amount from outside may be anywhere in a double's
// range. Amounts are stored only within kMaxAmount, so that their sums (the
// expected cash of a session, a balance, a report) stay finite.
#pragma once

#include <cmath>

namespace kesto {

// The largest amount (either sign) stored anywhere: a trillion, far beyond
// any shop, and far enough below a double's range that no session, account
// or report summing such amounts can overflow (and cents stay exact).
inline constexpr double kMaxAmount = 1e12;

inline bool money_in_range(double amount) {
  return std::isfinite(amount) && std::fabs(amount) <= kMaxAmount;
}

inline double round_cents(double amount) {
  const double r = std::round(amount * 100.0) / 100.0;
  return r == 0.0 ? 0.0 : r;  // never -0, which JSON would carry as "-0.0"
}

}  // namespace kesto
