// The application core's records on the wire: the settings record and the
// shop profile.
#pragma once

#include "bridge/wire.h"
#include "db/settings.h"
#include "db/store.h"

namespace kesto {

// Maps the settings record and the shop profile to wire keys through constexpr tuples of key and
// member pointer. Both records are flat, with related settings grouped by a key prefix such as
// printer_ or sync_ and not by nesting. A new setting needs a member in its struct and a field
// here.
template <>
struct Wire<AppSettings> {
  static constexpr std::string_view name = "AppSettings";
  // Fourteen keys, eight of them starting with printer_. The prefix is part of the key: the copies
  // setting is read as printer_copies, not as copies inside a printer object.
  static constexpr auto fields =
      std::tuple{field("security_enabled", &AppSettings::security_enabled),
                 field("auto_lock_minutes", &AppSettings::auto_lock_minutes),
                 field("printer_enabled", &AppSettings::printer_enabled),
                 field("printer_name", &AppSettings::printer_name),
                 field("printer_width", &AppSettings::printer_width),
                 field("printer_header", &AppSettings::printer_header),
                 field("printer_footer", &AppSettings::printer_footer),
                 field("printer_auto_print", &AppSettings::printer_auto_print),
                 field("printer_open_drawer", &AppSettings::printer_open_drawer),
                 field("printer_copies", &AppSettings::printer_copies),
                 field("sync_enabled", &AppSettings::sync_enabled),
                 field("sync_interval_minutes", &AppSettings::sync_interval_minutes),
                 field("sync_share_catalog", &AppSettings::sync_share_catalog),
                 field("ean_community_enabled", &AppSettings::ean_community_enabled)};
};

// The shop's own name goes under the "name" key, while the constant below names the record type.
template <>
struct Wire<Store> {
  static constexpr std::string_view name = "Store";
  static constexpr auto fields = std::tuple{
      field("id", &Store::id), field("name", &Store::name), field("address", &Store::address),
      field("phone", &Store::phone), field("owner_name", &Store::owner_name)};
};

}  // namespace kesto
