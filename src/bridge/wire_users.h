// The users' records on the wire.
#pragma once

#include "bridge/wire.h"
#include "db/users.h"

namespace kesto {

// Maps the two user records to wire fields: one carries what is entered for a user, the other what
// is shown of one. Both flatten the nested permission flags, so each permission is a key beside
// `id` and `name`. They differ over the PIN: the input has `pin` itself, while the output has only
// `has_pin`.
template <>
struct Wire<AppUserInput> {
  static constexpr std::string_view name = "AppUserInput";
  // The entries with two member pointers reach through `flags` into UserFlags: `can_discount`
  // names the value at `flags.can_discount`, with no `flags` key of its own.
  static constexpr auto fields = std::tuple{
      field("id", &AppUserInput::id),
      field("name", &AppUserInput::name),
      field("role", &AppUserInput::role),
      field("can_cancel_sale", &AppUserInput::flags, &UserFlags::can_cancel_sale),
      field("can_cash_movement", &AppUserInput::flags, &UserFlags::can_cash_movement),
      field("can_close_register", &AppUserInput::flags, &UserFlags::can_close_register),
      field("can_edit_products", &AppUserInput::flags, &UserFlags::can_edit_products),
      field("can_manage_purchases", &AppUserInput::flags, &UserFlags::can_manage_purchases),
      field("can_view_reports", &AppUserInput::flags, &UserFlags::can_view_reports),
      field("can_give_credit", &AppUserInput::flags, &UserFlags::can_give_credit),
      field("can_discount", &AppUserInput::flags, &UserFlags::can_discount),
      field("is_active", &AppUserInput::is_active),
      field("pin", &AppUserInput::pin)};
};

// The only way a user reaches the page: it has no field for a PIN's hash or
// salt.
template <>
struct Wire<AppUser> {
  static constexpr std::string_view name = "AppUser";
  // Lists the same eight permissions as the input record. A new flag needs an entry in both
  // tables; leaving one out still compiles, but that record would then lack the key.
  static constexpr auto fields =
      std::tuple{field("id", &AppUser::id),
                 field("name", &AppUser::name),
                 field("role", &AppUser::role),
                 field("has_pin", &AppUser::has_pin),
                 field("can_cancel_sale", &AppUser::flags, &UserFlags::can_cancel_sale),
                 field("can_cash_movement", &AppUser::flags, &UserFlags::can_cash_movement),
                 field("can_close_register", &AppUser::flags, &UserFlags::can_close_register),
                 field("can_edit_products", &AppUser::flags, &UserFlags::can_edit_products),
                 field("can_manage_purchases", &AppUser::flags, &UserFlags::can_manage_purchases),
                 field("can_view_reports", &AppUser::flags, &UserFlags::can_view_reports),
                 field("can_give_credit", &AppUser::flags, &UserFlags::can_give_credit),
                 field("can_discount", &AppUser::flags, &UserFlags::can_discount),
                 field("is_active", &AppUser::is_active)};
};

}  // namespace kesto
