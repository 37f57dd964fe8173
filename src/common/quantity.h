// Stored stock quantities are rounded to a fixed precision by every writer
// of the stock ledger. Doubles drift (0.3 - 0.1 - 0.2 is -2.8e-17, which
// would show a sold-out product in the negative-stock list); six decimals is
// finer than any scale a shop weighs with, and keeps new = previous +
// quantity exact at that precision.
#pragma once

#include <cmath>

namespace kesto {

inline constexpr double kStockScale = 1e6;
// The largest stock (either sign) kept: beyond it a quantity times the scale
// no longer fits a double's 53-bit mantissa, rounding to six decimals stops
// being exact and the ledger's new = previous + quantity could be off.
inline constexpr double kMaxStock = 9e9;

// True for a quantity the stock can hold exactly at its precision.
inline bool stock_in_range(double quantity) {
  return std::isfinite(quantity) && std::fabs(quantity) <= kMaxStock;
}

inline double round_stock(double quantity) {
  const double r = std::round(quantity * kStockScale) / kStockScale;
  return r == 0.0 ? 0.0 : r;  // never store -0
}

}  // namespace kesto
