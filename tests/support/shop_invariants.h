// What must hold of a shop's database whatever was done to it, by any
// sequence of commands, hostile input or a process killed half-way:
//   - SQLite's own integrity check passes and no foreign key dangles;
//   - every product's stock equals its ledger: starting from its first
//     movement's previous stock, each movement's new stock is the previous
//     one plus its quantity, each movement starts where the one before it
//     ended, and the last one ends at the stored stock (a product without
//     movements has no stock). Compared in millionths, the stock's own
//     precision, so the check is exact;
//   - every sale has a folio and at least one line;
//   - the stored count of sales is the number of sales;
//   - at most one cash register is open;
//   - no stored number is infinite.
// The fuzzers check it after every input and the crash tests after every
// restart; each broken rule is one line of the answer.
#pragma once

#include <string>
#include <vector>

#include "db/connection.h"

namespace kesto::testing {

std::vector<std::string> shop_invariant_failures(Db& db);

}  // namespace kesto::testing
