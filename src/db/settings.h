// Run-time settings, one text per dotted key in `app_setting`. Reads never
// fail: a missing or unreadable value falls back to its default, so a new or
// damaged table never stops the program. Writes clamp numbers to what the
// program can use, and so do reads (a hand-edited 0 copies still prints one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace kesto {

// Members by size, not in the record's order (which Wire<AppSettings> and
// update_settings keep): the texts, then the numbers, then the flags.
struct AppSettings {
  std::optional<std::string> printer_name;
  std::optional<std::string> printer_header;
  std::optional<std::string> printer_footer;
  std::int64_t auto_lock_minutes = 0;
  std::int64_t printer_width = 58;
  std::int64_t printer_copies = 1;
  std::int64_t sync_interval_minutes = 15;
  bool security_enabled = false;
  bool printer_enabled = false;
  bool printer_auto_print = false;
  bool printer_open_drawer = false;
  bool sync_enabled = false;
  bool sync_share_catalog = true;
  bool ean_community_enabled = true;
};

std::optional<std::string> get_setting(Db& db, std::string_view key);
// For the guards, which must refuse rather than guess: only an absent key
// is none, and a failed read throws the engine's text.
std::optional<std::string> get_setting_strict(Db& db, std::string_view key);
void set_setting(Db& db, std::string_view key, std::string_view value);
// set_setting for the marks a background job can do without (when it last
// ran, its last error): a database failure is ignored, and the job's next
// turn writes them again.
void try_set_setting(Db& db, std::string_view key, std::string_view value);

bool read_bool_setting(Db& db, std::string_view key, bool fallback);
std::int64_t read_int_setting(Db& db, std::string_view key, std::int64_t fallback);
std::optional<std::string> read_text_setting(Db& db, std::string_view key);
void set_trimmed_text_setting(Db& db, std::string_view key, const std::optional<std::string>& text);

// The stored yes/no forms: "1", "si", "sí", "true" or "TRUE" after trimming.
bool parse_setting_bool(std::string_view stored);
// A signed decimal with an optional sign and digits only, in 64-bit range.
std::optional<std::int64_t> parse_setting_int(std::string_view stored);

std::int64_t clamp_auto_lock_minutes(std::int64_t v);
std::int64_t clamp_printer_width(std::int64_t v);
std::int64_t clamp_printer_copies(std::int64_t v);
std::int64_t clamp_sync_interval(std::int64_t v);

AppSettings get_settings(Db& db);
// Writes the fourteen keys one by one, in record order, without a
// transaction: the first failure ends it and earlier keys keep their values.
void update_settings(Db& db, const AppSettings& settings);

}  // namespace kesto
