#include "auth/owner_guard.h"

#include "common/error.h"
#include "db/users.h"

namespace kesto {

namespace {

// The stored automatic lock, read the way get_settings reads it (an absent
// or unreadable number is 0, negatives clamp to 0) but failing on a failed
// read.
std::int64_t stored_auto_lock_minutes(Db& db) {
  const auto v = get_setting_strict(db, "security.auto_lock_minutes");
  return clamp_auto_lock_minutes(v ? parse_setting_int(*v).value_or(0) : 0);
}

}  // namespace

bool user_control_on(Db& db) {
  const auto v = get_setting_strict(db, "security.enabled");
  return v && parse_setting_bool(*v);
}

bool owner_pin_can_be_asked(Db& db) {
  if (!user_control_on(db)) return false;
  return active_owner_with_pin_exists(db);
}

void require_owner_pin(const AppContext& app, Db& db) {
  if (owner_pin_can_be_asked(db) && !app.auth->renew_owner_window())
    throw CommandError(kOwnerPinNeeded);
}

void guard_settings_change(const AppContext& app, Db& db, const AppSettings& next) {
  if (!owner_pin_can_be_asked(db)) return;
  if (!next.security_enabled ||
      clamp_auto_lock_minutes(next.auto_lock_minutes) != stored_auto_lock_minutes(db))
    require_owner_pin(app, db);
}

}  // namespace kesto
