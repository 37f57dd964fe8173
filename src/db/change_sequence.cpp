#include "db/change_sequence.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/settings.h"

namespace kesto {

namespace {

struct SequenceTrigger {
  std::string name;
  std::string sql;
};

// Each trigger takes the next number and gives it to the row just written:
// two statements, both on rows the writer's transaction already holds.
SequenceTrigger sequence_trigger(const char* name, const char* when, const char* table,
                                 const char* column) {
  return {name, fmt::format("CREATE TRIGGER {0} {1} BEGIN "
                            "UPDATE change_sequence SET value = value + 1 WHERE id = 1; "
                            "UPDATE {2} SET {3} = (SELECT value FROM change_sequence WHERE id = 1) "
                            "WHERE id = NEW.id; END",
                            name, when, table, column)};
}

// The insert trigger leaves alone a product that comes with exactly the
// number it would give: a writer adding many products in one statement (the
// catalogue restore) numbers them itself, which spares each row a second
// write of itself and of its entry in the index of numbers (a third of that
// statement's time). Any other number, none included, is replaced, so no
// writer can give a product a number behind the upload's cursor or one
// another row has. The counter moves for every product either way.
SequenceTrigger product_insert_trigger() {
  return {"product_change_seq_insert",
          "CREATE TRIGGER product_change_seq_insert AFTER INSERT ON product BEGIN "
          "UPDATE change_sequence SET value = value + 1 WHERE id = 1; "
          "UPDATE product SET change_seq = (SELECT value FROM change_sequence WHERE id = 1) "
          "WHERE id = NEW.id AND "
          "NEW.change_seq IS NOT (SELECT value FROM change_sequence WHERE id = 1); END"};
}

const std::vector<SequenceTrigger>& sequence_triggers() {
  static const std::vector<SequenceTrigger> triggers{
      product_insert_trigger(),
      sequence_trigger("product_change_seq_update", "AFTER UPDATE OF updated_at ON product",
                       "product", "change_seq"),
      // A sale is inserted not cancelled: at the counter this trigger only
      // tests its condition.
      sequence_trigger("sale_cancel_seq_insert",
                       "AFTER INSERT ON sale WHEN NEW.cancelled_at IS NOT NULL", "sale",
                       "cancel_seq"),
      sequence_trigger("sale_cancel_seq_update", "AFTER UPDATE OF cancelled_at ON sale", "sale",
                       "cancel_seq"),
  };
  return triggers;
}

bool table_exists(Db& db, const char* name) {
  Statement st = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  st.bind(1, name);
  return st.step();
}

bool triggers_current(Db& db) {
  Statement st = db.prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1");
  for (const SequenceTrigger& t : sequence_triggers()) {
    st.reset();
    st.bind(1, t.name);
    if (!st.step() || st.is_null(0) || st.get_text(0) != t.sql) return false;
  }
  return true;
}

// Numbers the rows that have none, after the counter's value, in the given
// order, and moves the counter past them.
void number_rows(Db& db, const char* table, const char* column, const char* which,
                 const char* order) {
  db.exec(
      fmt::format("UPDATE {0} SET {1} = (SELECT value FROM change_sequence WHERE id = 1) + r.n "
                  "FROM (SELECT id, row_number() OVER (ORDER BY {3}) AS n FROM {0} WHERE {2}) AS r "
                  "WHERE {0}.id = r.id;",
                  table, column, which, order));
  db.prepare("UPDATE change_sequence SET value = value + ?1 WHERE id = 1")
      .bind_all(static_cast<std::int64_t>(db.changes()))
      .run();
}

// Where a time cursor (text, id) stood, as a sequence position: `base` plus
// the rows it had passed among those just numbered after `base` (they were
// numbered in the cursor's own order, so the passed ones come first).
void map_cursor(Db& db, const char* text_key, const char* id_key, const char* seq_key,
                std::int64_t base, const char* passed_sql) {
  const std::optional<std::string> text = get_setting(db, text_key);
  if (!text && !get_setting(db, id_key)) return;  // never moved: every row is due
  Statement st = db.prepare(passed_sql);
  st.bind_all(text.value_or(""), read_int_setting(db, id_key, 0), base);
  if (!st.step()) throw DbError(kNoRows);
  set_setting(db, seq_key, std::to_string(base + st.get_i64(0)));
}

}  // namespace

std::int64_t last_change_seq(Db& db) {
  Statement st = db.prepare("SELECT value FROM change_sequence WHERE id = 1");
  return st.step() ? st.get_i64(0) : 0;
}

void ensure_change_sequence(Db& db) {
  Transaction tx(db, Transaction::Kind::immediate);
  const bool upgrading = !table_exists(db, "change_sequence");
  db.exec(
      "CREATE TABLE IF NOT EXISTS change_sequence ("
      "id INTEGER PRIMARY KEY CHECK (id = 1), value INTEGER NOT NULL);");
  // A missing row starts past every number given, never below one: a number
  // given twice could sit behind a cursor.
  db.exec(
      "INSERT INTO change_sequence (id, value) SELECT 1, max(0, "
      "coalesce((SELECT max(change_seq) FROM product WHERE change_seq IS NOT NULL), 0), "
      "coalesce((SELECT max(cancel_seq) FROM sale WHERE cancel_seq IS NOT NULL), 0)) "
      "WHERE NOT EXISTS (SELECT 1 FROM change_sequence WHERE id = 1);");
  if (upgrading || !triggers_current(db)) {
    for (const SequenceTrigger& t : sequence_triggers()) {
      db.exec(fmt::format("DROP TRIGGER IF EXISTS {};", t.name));
      db.exec(t.sql);
    }
    // Rows written while the triggers were missing (or before they came).
    const std::int64_t product_base = last_change_seq(db);
    number_rows(db, "product", "change_seq", "change_seq IS NULL", "updated_at, id");
    const std::int64_t sale_base = last_change_seq(db);
    number_rows(db, "sale", "cancel_seq", "cancel_seq IS NULL AND cancelled_at IS NOT NULL",
                "cancelled_at, id");
    if (upgrading) {
      // The time cursors passed rows in (time, id) order, the order they
      // were just numbered in; those rows count as sent.
      map_cursor(db, kSyncCursorProductUpdatedAt, kSyncCursorProductId, kSyncCursorProductSeq,
                 product_base,
                 "SELECT count(*) FROM product WHERE change_seq > ?3 "
                 "AND (updated_at, id) <= (?1, ?2)");
      map_cursor(db, kSyncCursorCancelledAt, kSyncCursorCancelledSaleId, kSyncCursorCancelSeq,
                 sale_base,
                 "SELECT count(*) FROM sale WHERE cancel_seq > ?3 "
                 "AND (cancelled_at, id) <= (?1, ?2)");
    }
  }
  tx.commit();
}

}  // namespace kesto
