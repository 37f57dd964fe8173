// Commands of the application core: the settings record and the shop
// profile, with the readers and writers of their records.
#include "bridge/command_table.h"
#include "db/connection.h"
#include "db/owner_guard.h"
#include "db/settings.h"
#include "db/store.h"

namespace kesto {

template <>
struct RecordTraits<AppSettings> {
  static constexpr std::string_view name = "AppSettings";
  static constexpr std::size_t fields = 14;
  static AppSettings read(RecordReader& r) {
    AppSettings s;
    s.security_enabled = r.required<bool>("security_enabled");
    s.auto_lock_minutes = r.required<std::int64_t>("auto_lock_minutes");
    s.printer_enabled = r.required<bool>("printer_enabled");
    s.printer_name = r.optional<std::string>("printer_name");
    s.printer_width = r.required<std::int64_t>("printer_width");
    s.printer_header = r.optional<std::string>("printer_header");
    s.printer_footer = r.optional<std::string>("printer_footer");
    s.printer_auto_print = r.required<bool>("printer_auto_print");
    s.printer_open_drawer = r.required<bool>("printer_open_drawer");
    s.printer_copies = r.required<std::int64_t>("printer_copies");
    s.sync_enabled = r.required<bool>("sync_enabled");
    s.sync_interval_minutes = r.required<std::int64_t>("sync_interval_minutes");
    s.sync_share_catalog = r.required<bool>("sync_share_catalog");
    s.ean_community_enabled = r.required<bool>("ean_community_enabled");
    return s;
  }
};

template <>
struct RecordTraits<Store> {
  static constexpr std::string_view name = "Store";
  static constexpr std::size_t fields = 5;
  static Store read(RecordReader& r) {
    Store s;
    s.id = r.optional<std::int64_t>("id");
    s.name = r.required<std::string>("name");
    s.address = r.required<std::string>("address");
    s.phone = r.required<std::string>("phone");
    s.owner_name = r.required<std::string>("owner_name");
    return s;
  }
};

namespace {

Json settings_json(const AppSettings& s) {
  return Json{{"security_enabled", s.security_enabled},
              {"auto_lock_minutes", s.auto_lock_minutes},
              {"printer_enabled", s.printer_enabled},
              {"printer_name", opt_json(s.printer_name)},
              {"printer_width", s.printer_width},
              {"printer_header", opt_json(s.printer_header)},
              {"printer_footer", opt_json(s.printer_footer)},
              {"printer_auto_print", s.printer_auto_print},
              {"printer_open_drawer", s.printer_open_drawer},
              {"printer_copies", s.printer_copies},
              {"sync_enabled", s.sync_enabled},
              {"sync_interval_minutes", s.sync_interval_minutes},
              {"sync_share_catalog", s.sync_share_catalog},
              {"ean_community_enabled", s.ean_community_enabled}};
}

Json store_json(const Store& s) {
  return Json{{"id", opt_json(s.id)},
              {"name", s.name},
              {"address", s.address},
              {"phone", s.phone},
              {"owner_name", s.owner_name}};
}

constexpr Command kCommands[] = {
    {"get_settings", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       Db db = open_db(app);
       return settings_json(get_settings(db));
     }},
    {"update_settings", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto settings = a.record<AppSettings>("settings");
       Db db = open_db(app);
       guard_settings_change(app, db, settings);
       update_settings(db, settings);
       return unit();
     }},
    {"get_store", CommandMode::ordinary,
     [](const AppContext& app, const Args&) {
       const auto store = get_store(app);
       return store ? store_json(*store) : Json(nullptr);
     }},
    {"save_store", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return store_json(save_store(app, a.record<Store>("store")));
     }},
    {"update_store", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return store_json(update_store(app, a.record<Store>("store")));
     }},
};

}  // namespace

std::span<const Command> core_commands() { return kCommands; }

}  // namespace kesto
