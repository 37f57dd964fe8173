// Money is a double rounded to whole cents wherever a total is formed, halves
// away from zero (std::round does exactly that; the interface has its own
// helper because Math.round does not). The rounding happens on the double
// as it is: 1.005 is stored as 1.00499999..., so it rounds to 1.00. The
// cases both sides must agree on are in tests/fixtures/rounding_cases.json.
#pragma once

#include <cmath>

namespace kesto {

inline double round_cents(double amount) {
  const double r = std::round(amount * 100.0) / 100.0;
  return r == 0.0 ? 0.0 : r;  // never -0, which JSON would carry as "-0.0"
}

}  // namespace kesto
