// The shop profile: the first row of `store`. Its presence decides whether
// the interface runs the first-run setup; its texts head every ticket. The
// back end stores the texts as received: the screens require a name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/app_context.h"
#include "db/connection.h"

namespace kesto {

struct Store {
  std::optional<std::int64_t> id;
  std::string name;
  std::string address;
  std::string phone;
  std::string owner_name;
};

// None when the table is empty or its first row cannot be read; throws when
// the database cannot be opened or the statement cannot be prepared.
std::optional<Store> get_store(const AppContext& app);
Store save_store(const AppContext& app, const Store& store);
// Answers the record as given, also when no row has its id.
Store update_store(const AppContext& app, const Store& store);

}  // namespace kesto
