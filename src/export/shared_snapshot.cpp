#include "export/shared_snapshot.h"

namespace kesto {

std::vector<Db> open_shared_snapshot(const AppContext& app, std::size_t count) {
  std::vector<Db> readers;
  for (std::size_t i = 0; i < count; ++i) readers.push_back(open_db(app));
  if (count == 1) {
    begin_read_snapshot(readers.front());
  } else if (count > 1) {
    Db holder = open_db(app);
    Transaction no_commits(holder, Transaction::Kind::immediate);
    for (Db& r : readers) begin_read_snapshot(r);
  }  // the holder's transaction rolls back here: it wrote nothing
  return readers;
}

}  // namespace kesto
