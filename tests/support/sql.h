// Small helpers for reading a test database directly.
#pragma once

#include <string>
#include <vector>

#include "db/connection.h"

namespace kesto::testing {

inline std::int64_t scalar_i64(Db& db, const std::string& sql) {
  Statement st = db.prepare(sql);
  if (!st.step()) throw DbError(kNoRows);
  return st.get_i64(0);
}

inline std::vector<std::string> column_texts(Db& db, const std::string& sql) {
  std::vector<std::string> out;
  Statement st = db.prepare(sql);
  while (st.step()) out.push_back(st.is_null(0) ? "NULL" : st.get_text(0));
  return out;
}

// What SQLite plans for `sql`, one step a line (the detail column). Plans
// never run the statement, so parameters may stay unbound.
inline std::string query_plan(Db& db, const std::string& sql) {
  std::string out;
  Statement st = db.prepare("EXPLAIN QUERY PLAN " + sql);
  while (st.step()) out += st.get_text(3) + "\n";
  return out;
}

}  // namespace kesto::testing
