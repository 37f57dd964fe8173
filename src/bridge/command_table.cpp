/*
 * Gathers the rows of every subsystem into one vector sorted by name, built on first use and
 * shared by listing and lookup. The sort is what allows find_command to search by halves.
 */
#include "bridge/command_table.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace kesto {

namespace {

// A function-local static is initialised once even when threads race to it, and the rows stay put
// afterwards, so pointers and spans into them remain valid.
const std::vector<Command>& sorted_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> rows;
    for (auto part : {core_commands(), catalog_commands(), sales_commands(), cash_commands(),
                      customers_commands(), users_commands(), suppliers_commands(),
                      printing_commands(), sync_commands(), export_commands()})
      rows.insert(rows.end(), part.begin(), part.end());
    std::sort(rows.begin(), rows.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    // After the sort equal names are neighbours, so comparing adjacent rows finds any duplicate.
    assert(std::adjacent_find(
               rows.begin(), rows.end(),
               [](const Command& a, const Command& b) { return a.name == b.name; }) == rows.end() &&
           "a command name is in the table twice");
    return rows;
  }();
  return table;
}

}  // namespace

std::span<const Command> all_commands() {
  return sorted_table();
}

const Command* find_command(std::string_view name) {
  const auto& rows = sorted_table();
  // Gives the first name not less than the one sought, which may be a different name or the end;
  // hence both tests below.
  const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                   [](const Command& c, std::string_view n) { return c.name < n; });
  return it != rows.end() && it->name == name ? &*it : nullptr;
}

}  // namespace kesto
