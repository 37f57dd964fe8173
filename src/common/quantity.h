// Stored stock quantities are rounded to a fixed precision by every writer
// of the stock ledger. Doubles drift (0.3 - 0.1 - 0.2 is -2.8e-17, which
// would show a sold-out product in the negative-stock list); six decimals is
// finer than any scale a shop weighs with, and keeps new = previous +
// quantity exact at that precision.
#pragma once

#include <cmath>

namespace kesto {

inline constexpr double kStockScale = 1e6;

inline double round_stock(double quantity) {
  const double r = std::round(quantity * kStockScale) / kStockScale;
  return r == 0.0 ? 0.0 : r;  // never store -0
}

}  // namespace kesto
