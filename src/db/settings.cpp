/*
 * Keeps typed settings on top of a key and text table: reads fetch the stored text, then trim and
 * parse it, and writes turn a value into text and upsert it. Two getters sit at the bottom, one
 * that lets DbError through and one that turns it into an absent value; the typed readers all use
 * the second. get_settings and update_settings map the whole record to its keys and share the same
 * clamps, so a number already in range survives a round trip unchanged.
 */
#include "db/settings.h"

#include <charconv>

#include "common/text.h"

namespace kesto {

std::optional<std::string> get_setting_strict(Db& db, std::string_view key) {
  Statement st = db.prepare("SELECT value FROM app_setting WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return std::nullopt;
  return st.get_text(0);
}

// The try covers preparing as well as stepping, so a missing table reads the same as a missing
// key. A caller that must tell the two apart needs get_setting_strict.
std::optional<std::string> get_setting(Db& db, std::string_view key) {
  try {
    return get_setting_strict(db, key);
  } catch (const DbError&) {
    return std::nullopt;
  }
}

void set_setting(Db& db, std::string_view key, std::string_view value) {
  // One statement: an update followed by an insert when nothing was
  // updated lets two programs both insert the same new key.
  db.prepare(
        "INSERT INTO app_setting (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET "
        "value = excluded.value, updated_at = datetime('now', 'localtime')")
      .bind_all(key, value)
      .run();
}

void try_set_setting(Db& db, std::string_view key, std::string_view value) {
  try {
    set_setting(db, key, value);
  } catch (const DbError&) {
    // Ignored: see the header.
  }
}

// The match is exact in case: "True", "SI" and blank text are all false.
bool parse_setting_bool(std::string_view stored) {
  const std::string_view v = trim_view(stored);
  return v == "1" || v == "si" || v == "sí" || v == "true" || v == "TRUE";
}

// For example " +15 " is trimmed, loses its plus and gives 15, while "-", "1.5" and "12a" give
// none.
std::optional<std::int64_t> parse_setting_int(std::string_view stored) {
  std::string_view v = trim_view(stored);
  bool negative = false;
  // std::from_chars takes a leading minus but no plus, so the sign comes off here. Only one is
  // removed, so "+-5" fails the digit check below.
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return std::nullopt;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse with the sign attached so that the most negative value fits.
  const std::string text = (negative ? "-" : "") + std::string(v);
  std::int64_t out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Here only the range can still fail: "9223372036854775808" is one too large and gives none,
  // while the same digits with a minus just fit.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

// The fallback stands in only for a value that is absent or cannot be read. Stored text that is
// not a yes form gives false even when the fallback is true, unlike read_int_setting, which falls
// back on text it cannot parse.
bool read_bool_setting(Db& db, std::string_view key, bool fallback) {
  const auto v = get_setting(db, key);
  return v ? parse_setting_bool(*v) : fallback;
}

std::int64_t read_int_setting(Db& db, std::string_view key, std::int64_t fallback) {
  const auto v = get_setting(db, key);
  if (!v) return fallback;
  return parse_setting_int(*v).value_or(fallback);
}

// Blank text counts as none, so callers never receive an empty string.
std::optional<std::string> read_text_setting(Db& db, std::string_view key) {
  const auto v = get_setting(db, key);
  if (!v) return std::nullopt;
  std::string t = trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

// None does not delete the row: an empty view is written in place of the earlier text.
void set_trimmed_text_setting(Db& db, std::string_view key,
                              const std::optional<std::string>& text) {
  set_setting(db, key, text ? trim_view(*text) : std::string_view());
}

// Negative becomes 0; there is no upper limit.
std::int64_t clamp_auto_lock_minutes(std::int64_t v) {
  return v < 0 ? 0 : v;
}
// Everything but 58 becomes 80, so a stored 0 or 72 reads as 80, although a missing key gives 58
// through the default in get_settings.
std::int64_t clamp_printer_width(std::int64_t v) {
  return v == 58 ? 58 : 80;
}
// Keeps 1 to 5: 0 becomes 1 and 9 becomes 5.
std::int64_t clamp_printer_copies(std::int64_t v) {
  return v < 1 ? 1 : (v > 5 ? 5 : v);
}
std::int64_t clamp_sync_interval(std::int64_t v) {
  return v < 1 ? 1 : v;
}

// Each field is read on its own, so one bad value costs only that field. The fallbacks repeat the
// initialisers of AppSettings; change both together.
AppSettings get_settings(Db& db) {
  AppSettings s;
  s.security_enabled = read_bool_setting(db, "security.enabled", false);
  s.auto_lock_minutes =
      clamp_auto_lock_minutes(read_int_setting(db, "security.auto_lock_minutes", 0));
  s.printer_enabled = read_bool_setting(db, "printer.enabled", false);
  s.printer_name = read_text_setting(db, "printer.name");
  s.printer_width = clamp_printer_width(read_int_setting(db, "printer.width", 58));
  s.printer_header = read_text_setting(db, "printer.header");
  s.printer_footer = read_text_setting(db, "printer.footer");
  s.printer_auto_print = read_bool_setting(db, "printer.auto_print", false);
  s.printer_open_drawer = read_bool_setting(db, "printer.open_drawer", false);
  s.printer_copies = clamp_printer_copies(read_int_setting(db, "printer.copies", 1));
  s.sync_enabled = read_bool_setting(db, "sync.enabled", false);
  s.sync_interval_minutes = clamp_sync_interval(read_int_setting(db, "sync.interval_minutes", 15));
  s.sync_share_catalog = read_bool_setting(db, "sync.share_catalog", true);
  s.ean_community_enabled = read_bool_setting(db, "ean.community_enabled", true);
  return s;
}

void update_settings(Db& db, const AppSettings& s) {
  // "1" is one of the forms parse_setting_bool accepts and "0" is not, so flags read back as
  // written.
  auto flag = [&](std::string_view key, bool v) { set_setting(db, key, v ? "1" : "0"); };
  auto number = [&](std::string_view key, std::int64_t v) {
    set_setting(db, key, std::to_string(v));
  };
  flag("security.enabled", s.security_enabled);
  number("security.auto_lock_minutes", clamp_auto_lock_minutes(s.auto_lock_minutes));
  flag("printer.enabled", s.printer_enabled);
  set_trimmed_text_setting(db, "printer.name", s.printer_name);
  number("printer.width", clamp_printer_width(s.printer_width));
  set_trimmed_text_setting(db, "printer.header", s.printer_header);
  set_trimmed_text_setting(db, "printer.footer", s.printer_footer);
  flag("printer.auto_print", s.printer_auto_print);
  flag("printer.open_drawer", s.printer_open_drawer);
  number("printer.copies", clamp_printer_copies(s.printer_copies));
  flag("sync.enabled", s.sync_enabled);
  number("sync.interval_minutes", clamp_sync_interval(s.sync_interval_minutes));
  flag("sync.share_catalog", s.sync_share_catalog);
  flag("ean.community_enabled", s.ean_community_enabled);
}

}  // namespace kesto
