// Several connections that read one and the same state of the database, so
// that an export can read its sheets on several threads and still be one
// consistent picture of the shop.
//
// How: while one more connection holds the write lock (BEGIN IMMEDIATE),
// no commit can land, so read transactions begun on the others meanwhile
// all see the same last commit. The lock is let go as soon as they have
// begun (milliseconds), and a sale being written at that moment only waits
// that long. This SQLite is built without sqlite3_snapshot_open, which
// would do the same without the lock.
#pragma once

#include <cstddef>
#include <vector>

#include "common/app_context.h"
#include "db/connection.h"

namespace kesto {

// `count` connections, each inside a read transaction on the same state;
// dropping a connection ends its transaction.
std::vector<Db> open_shared_snapshot(const AppContext& app, std::size_t count);

}  // namespace kesto
