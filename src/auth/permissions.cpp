/*
 * Authorises an action by matching the typed PIN to a user first and only then looking at the
 * permission. The requested name is normalised to a bare key, which picks one boolean out of the
 * user's flags. Wrong PINs are counted and the owner window is updated inside verify_pin, so a
 * matched PIN counts as such even when the permission is then refused.
 */
#include "auth/permissions.h"

#include <fmt/format.h>

#include "auth/user_pins.h"
#include "common/error.h"
#include "common/text.h"

namespace kesto {

std::string normalise_permission(std::string_view permission) {
  std::string_view key = trim_view(permission);
  while (key.starts_with("can_")) key.remove_prefix(4);
  return std::string(key);
}

// The pointer aims into `user`, so it must not outlive that object.
const bool* permission_flag(const AppUser& user, std::string_view key) {
  const UserFlags& f = user.flags;
  if (key == "discount") return &f.can_discount;
  if (key == "cancel_sale") return &f.can_cancel_sale;
  if (key == "give_credit") return &f.can_give_credit;
  if (key == "view_reports") return &f.can_view_reports;
  if (key == "cash_movement") return &f.can_cash_movement;
  if (key == "edit_products") return &f.can_edit_products;
  if (key == "close_register") return &f.can_close_register;
  if (key == "manage_purchases") return &f.can_manage_purchases;
  return nullptr;
}

AppUser require_permission(const AppContext& app, std::string_view pin,
                           std::string_view permission) {
  Db db = open_db(app);
  auto user = verify_pin(db, *app.auth, pin);
  if (!user) throw CommandError("PIN incorrecto");
  // Owners return before the key is looked up, so "Permiso desconocido" can only reach other
  // roles.
  if (user->role == kRoleOwner) return *user;
  const std::string key = normalise_permission(permission);
  const bool* flag = permission_flag(*user, key);
  if (flag == nullptr) throw CommandError("Permiso desconocido: " + key);
  if (!*flag) throw CommandError(fmt::format("{} no tiene permiso para esto", user->name));
  return *user;
}

}  // namespace kesto
