#include "auth/owner_guard.h"

#include "common/error.h"

namespace kesto {

bool user_control_on(Db& db) {
  return get_settings(db).security_enabled;
}

void require_owner_pin(const AppContext& app, Db& db) {
  if (user_control_on(db) && !app.auth->renew_owner_window()) throw CommandError(kOwnerPinNeeded);
}

void guard_settings_change(const AppContext& app, Db& db, const AppSettings& next) {
  const AppSettings stored = get_settings(db);
  if (!stored.security_enabled) return;
  if (!next.security_enabled ||
      clamp_auto_lock_minutes(next.auto_lock_minutes) != stored.auto_lock_minutes)
    require_owner_pin(app, db);
}

}  // namespace kesto
