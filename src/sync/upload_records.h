// The body of one synchronisation pass: the records db/sync_records.h reads,
// written as the JSON the server takes.
#pragma once

#include <string>
#include <vector>

#include "db/sync_records.h"

namespace kesto {

struct SyncUpload {
  std::vector<SyncProduct> products;
  std::vector<SyncSale> sales;
  std::vector<SyncCashSession> cash_sessions;
  std::vector<SyncCashMovement> cash_movements;
  bool empty() const {
    return products.empty() && sales.empty() && cash_sessions.empty() && cash_movements.empty();
  }
};

// Compact UTF-8 JSON, lists in the order products, sales, cashSessions,
// cashMovements, each present only when not empty; members in record order;
// a NULL column leaves its member out. A text that is not UTF-8 travels with
// U+FFFD in place of each invalid part.
std::string encode_upload(const SyncUpload& upload);

}  // namespace kesto
