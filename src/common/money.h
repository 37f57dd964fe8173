// Money is a double rounded to whole cents wherever a total is formed, halves
// away from zero (std::round does exactly that; the interface has its own
// helper because Math.round does not).
#pragma once

#include <cmath>

namespace kesto {

inline double round_cents(double amount) { return std::round(amount * 100.0) / 100.0; }

}  // namespace kesto
