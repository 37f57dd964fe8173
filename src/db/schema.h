// The schema of kesto.db: seventeen tables, their indexes and the default
// categories, applied at every start by run_schema. Every statement of the
// script is guarded (IF NOT EXISTS, OR IGNORE), so it is harmless on a file
// that already has everything; changes to tables that exist are the
// upgrades' business (ensure_column, migrate_sale_credit), never the script's.
#pragma once

#include <string>
#include <string_view>

#include "db/connection.h"

namespace kesto {

// CREATE TABLE text of `sale` under the given name. The upgrade copies rows
// into a table built from the same text, so the two can never drift apart.
// The stored text must carry the literal 'credit': the upgrade looks for it.
std::string sale_table_sql(std::string_view table_name);

std::string_view schema_script();

// The revision of the schema within this version, kept in the file's
// `PRAGMA user_version`: a file below it is copied to backups/ before the
// upgrade (as one of an older version is), and init_db stamps it last.
// 1: the change sequence (change_sequence.h).
inline constexpr int kSchemaRevision = 1;

// Schema script, added columns, the sale rebuild, the change sequence and the
// late indexes.
void run_schema(Db& db);

// Adds a column when the table lacks it. Table, column and declaration are
// program texts, never input: they are spliced into the statement.
void ensure_column(Db& db, std::string_view table, std::string_view column,
                   std::string_view declaration);

// Rebuilds `sale` when its payment-method check predates credit sales.
void migrate_sale_credit(Db& db);

}  // namespace kesto
