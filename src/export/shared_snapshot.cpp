#include "export/shared_snapshot.h"

namespace kesto {

namespace {

// A read transaction starts at its first read, not at BEGIN.
void begin_reading(Db& db) {
  db.exec("BEGIN");
  Statement st = db.prepare("SELECT COUNT(*) FROM sqlite_master");
  st.step();
}

}  // namespace

std::vector<Db> open_shared_snapshot(const AppContext& app, std::size_t count) {
  std::vector<Db> readers;
  for (std::size_t i = 0; i < count; ++i) readers.push_back(open_db(app));
  if (count == 1) {
    begin_reading(readers.front());
  } else if (count > 1) {
    Db holder = open_db(app);
    Transaction no_commits(holder, Transaction::Kind::immediate);
    for (Db& r : readers) begin_reading(r);
  }  // the holder's transaction rolls back here: it wrote nothing
  return readers;
}

}  // namespace kesto
