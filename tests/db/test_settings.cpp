/*
 * These tests follow application settings between the update_settings and get_settings commands
 * and their rows in app_setting. The commands exchange one record of fourteen fields, while each
 * field is stored as text under its own dotted key, so the tests look at the record through
 * TempApp and at the raw text through get_setting and set_setting. Values are normalised when
 * written and again when read, so a row with an odd text still yields a usable record. Keys are
 * written one by one in record order, which is why a failure midway leaves the earlier ones
 * stored.
 */
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/settings.h"
#include "support/temp_app.h"

namespace kesto {

using testing::TempApp;

namespace {

// All values but the null printer_footer differ from the defaults, so a field that fails to be
// stored shows up when the record is read back. The pairs stand in record order, which the array
// form below depends on.
Json full_settings() {
  return Json{{"security_enabled", true},    {"auto_lock_minutes", 10},
              {"printer_enabled", true},     {"printer_name", "  EPSON TM-T20  "},
              {"printer_width", 80},         {"printer_header", "¡Gracias!"},
              {"printer_footer", nullptr},   {"printer_auto_print", true},
              {"printer_open_drawer", true}, {"printer_copies", 2},
              {"sync_enabled", true},        {"sync_interval_minutes", 30},
              {"sync_share_catalog", false}, {"ean_community_enabled", false}};
}

}  // namespace

TEST(Settings, EmptyTableReadsDefaultsInRecordOrder) {
  TempApp t;
  // Comparing the dumped text makes the order of the fields part of the check.
  EXPECT_EQ(t.ok("get_settings").dump(),
            R"({"security_enabled":false,"auto_lock_minutes":0,"printer_enabled":false,)"
            R"("printer_name":null,"printer_width":58,"printer_header":null,"printer_footer":null,)"
            R"("printer_auto_print":false,"printer_open_drawer":false,"printer_copies":1,)"
            R"("sync_enabled":false,"sync_interval_minutes":15,"sync_share_catalog":true,)"
            R"("ean_community_enabled":true})");
}

TEST(Settings, RoundTripTrimsTextsAndStoresNoneAsEmpty) {
  TempApp t;
  EXPECT_TRUE(t.ok("update_settings", {{"settings", full_settings()}}).is_null());
  Json expected = full_settings();
  expected["printer_name"] = "EPSON TM-T20";
  EXPECT_EQ(t.ok("get_settings"), expected);
  Db db = open_db(t.app());
  // A null text is stored as an empty row, which get_setting tells apart from a missing key
  // (std::nullopt). Booleans are stored as 1 and 0.
  EXPECT_EQ(get_setting(db, "printer.footer"), "");
  EXPECT_EQ(get_setting(db, "security.enabled"), "1");
  EXPECT_EQ(get_setting(db, "sync.share_catalog"), "0");

  // User control is on from here: changing the automatic lock needs an
  // owner who typed a PIN.
  t.app().auth->note_pin_matched(true);
  // The same record as an array of its fourteen values, in order.
  Json as_array = Json::array();
  // The record needs a name because items() only refers to its object; before C++23, a temporary
  // in the loop header would be destroyed before the first pass.
  const Json record = full_settings();
  for (const auto& [k, v] : record.items()) as_array.push_back(v);
  // Index 1 is auto_lock_minutes, the second field of the record.
  as_array[1] = 3;
  t.ok("update_settings", {{"settings", as_array}});
  EXPECT_EQ(t.ok("get_settings")["auto_lock_minutes"], 3);
}

TEST(Settings, WritesAndReadsClamp) {
  struct Case {
    const char* field;
    const char* key;
    std::int64_t written;
    const char* stored;
  };
  // The printer width is not held to a range: 58 is kept, while both 57 and 100 become 80. Copies
  // are held between 1 and 5, the sync interval to at least 1 and the automatic lock to at least
  // 0.
  const Case cases[] = {
      {"printer_width", "printer.width", 100, "80"},
      {"printer_width", "printer.width", 58, "58"},
      {"printer_width", "printer.width", 57, "80"},
      {"printer_copies", "printer.copies", 7, "5"},
      {"printer_copies", "printer.copies", 0, "1"},
      {"sync_interval_minutes", "sync.interval_minutes", 0, "1"},
      {"auto_lock_minutes", "security.auto_lock_minutes", -5, "0"},
  };
  TempApp t;
  t.app().auth->note_pin_matched(true);  // an owner may change the automatic lock
  for (const Case& c : cases) {
    Json s = full_settings();
    s[c.field] = c.written;
    t.ok("update_settings", {{"settings", s}});
    // Reading the raw row matters here, since get_settings also clamps and would hide a wrong
    // stored value.
    Db db = open_db(t.app());
    EXPECT_EQ(get_setting(db, c.key), c.stored) << c.field << " " << c.written;
  }
}

TEST(Settings, StoredTextsReadWithTheirRules) {
  struct Case {
    const char* key;
    const char* stored;
    const char* field;
    Json expected;
  };
  // Numbers are trimmed and then parsed whole. Text that does not parse gives the default rather
  // than a clamped value: 2.0 copies read as 1, and so does a number too large for 64 bits, where
  // clamping would give 5. Booleans match a few exact spellings after trimming, so TRUE counts but
  // True does not. An unrecognised word reads as false even for sync_share_catalog, whose default
  // is true.
  const Case cases[] = {
      {"printer.width", "57", "printer_width", 80},
      {"printer.width", "ancho", "printer_width", 58},
      {"printer.width", " 58 ", "printer_width", 58},
      {"printer.copies", "0", "printer_copies", 1},
      {"printer.copies", "9", "printer_copies", 5},
      {"printer.copies", "2.0", "printer_copies", 1},
      {"printer.copies", "+3", "printer_copies", 3},
      {"printer.copies", "-", "printer_copies", 1},
      {"printer.copies", "99999999999999999999", "printer_copies", 1},
      {"sync.interval_minutes", "0", "sync_interval_minutes", 1},
      {"sync.interval_minutes", "-3", "sync_interval_minutes", 1},
      {"security.auto_lock_minutes", "-5", "auto_lock_minutes", 0},
      {"printer.enabled", " sí ", "printer_enabled", true},
      {"printer.enabled", "si", "printer_enabled", true},
      {"printer.enabled", "TRUE", "printer_enabled", true},
      {"printer.enabled", "Sí", "printer_enabled", false},
      {"printer.enabled", "True", "printer_enabled", false},
      {"printer.enabled", "yes", "printer_enabled", false},
      {"sync.share_catalog", "0", "sync_share_catalog", false},
      {"sync.share_catalog", "quizá", "sync_share_catalog", false},
      {"printer.header", "   ", "printer_header", nullptr},
      {"printer.header", " Hola ", "printer_header", "Hola"},
  };
  TempApp t;
  for (const Case& c : cases) {
    {
      Db db = open_db(t.app());
      set_setting(db, c.key, c.stored);
    }
    EXPECT_EQ(t.ok("get_settings")[c.field], c.expected) << c.key << "=" << c.stored;
    Db db = open_db(t.app());
    // Clearing the keys puts the next case back on the defaults.
    db.exec("DELETE FROM app_setting WHERE key <> 'app.version'");
  }
}

TEST(Settings, MissingRequiredKeyRefusesBeforeAnyWrite) {
  TempApp t;
  Json s = full_settings();
  s.erase("printer_copies");
  EXPECT_EQ(
      t.err("update_settings", {{"settings", s}}),
      "invalid args `settings` for command `update_settings`: missing field `printer_copies`");
  // security_enabled is the first key written, so its default value here shows that not even the
  // first write took place.
  EXPECT_EQ(t.ok("get_settings")["security_enabled"], false);
  // Optional texts may be left out: they store the empty text.
  s = full_settings();
  s.erase("printer_header");
  t.ok("update_settings", {{"settings", s}});
  EXPECT_TRUE(t.ok("get_settings")["printer_header"].is_null());
}

TEST(Settings, FailedWriteKeepsEarlierKeysAndAnswersItsText) {
  TempApp t;
  {
    Db db = open_db(t.app());
    // RAISE(ABORT) undoes only the statement that fired the trigger, so the rows written before
    // printer.width stay, and its message becomes the command's error.
    db.exec(
        "CREATE TRIGGER no_width BEFORE INSERT ON app_setting WHEN NEW.key = 'printer.width' "
        "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END;");
  }
  EXPECT_EQ(t.err("update_settings", {{"settings", full_settings()}}), "disco lleno");
  // The record asked for width 80 and 2 copies. The 58 and 1 below are the defaults that
  // get_settings gives for keys without a row.
  const Json now = t.ok("get_settings");
  EXPECT_EQ(now["security_enabled"], true);        // 1st
  EXPECT_EQ(now["printer_name"], "EPSON TM-T20");  // 4th
  EXPECT_EQ(now["printer_width"], 58);             // 5th failed
  EXPECT_EQ(now["printer_copies"], 1);             // later keys untouched
}

TEST(Settings, SingleKeysNeverFailOnRead) {
  TempApp t;
  Db db = open_db(t.app());
  EXPECT_EQ(get_setting(db, "sync.cursor.sale_id"), std::nullopt);
  set_setting(db, "sync.cursor.sale_id", "41");
  set_setting(db, "sync.cursor.sale_id", "42");
  EXPECT_EQ(get_setting(db, "sync.cursor.sale_id"), "42");
  // Without the table the queries themselves fail. Reads then answer as if nothing were stored,
  // std::nullopt for one key and the defaults for the record, while a write still throws so that a
  // lost value is noticed.
  db.exec("DROP TABLE app_setting");
  EXPECT_EQ(get_setting(db, "sync.cursor.sale_id"), std::nullopt);
  EXPECT_EQ(get_settings(db).printer_width, 58);
  EXPECT_THROW(set_setting(db, "x", "y"), DbError);
}

}  // namespace kesto
