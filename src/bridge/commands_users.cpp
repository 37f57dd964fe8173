// Commands of the users subsystem, with the reader of AppUserInput and the
// writer of AppUser. The writer is the only way a user reaches the
// interface, and it has no field for a PIN's hash or salt.
#include "bridge/command_table.h"
#include "db/permissions.h"
#include "db/user_pins.h"
#include "db/users.h"

namespace kesto {

template <>
struct RecordTraits<AppUserInput> {
  static constexpr std::string_view name = "AppUserInput";
  static constexpr std::size_t fields = 13;
  static AppUserInput read(RecordReader& r) {
    AppUserInput u;
    u.id = r.optional<std::int64_t>("id");
    u.name = r.required<std::string>("name");
    u.role = r.required<std::string>("role");
    u.flags.can_cancel_sale = r.required<bool>("can_cancel_sale");
    u.flags.can_cash_movement = r.required<bool>("can_cash_movement");
    u.flags.can_close_register = r.required<bool>("can_close_register");
    u.flags.can_edit_products = r.required<bool>("can_edit_products");
    u.flags.can_manage_purchases = r.required<bool>("can_manage_purchases");
    u.flags.can_view_reports = r.required<bool>("can_view_reports");
    u.flags.can_give_credit = r.required<bool>("can_give_credit");
    u.flags.can_discount = r.required<bool>("can_discount");
    u.is_active = r.required<bool>("is_active");
    u.pin = r.optional<std::string>("pin");
    return u;
  }
};

namespace {

Json user_json(const AppUser& u) {
  return Json{{"id", u.id},
              {"name", u.name},
              {"role", u.role},
              {"has_pin", u.has_pin},
              {"can_cancel_sale", u.flags.can_cancel_sale},
              {"can_cash_movement", u.flags.can_cash_movement},
              {"can_close_register", u.flags.can_close_register},
              {"can_edit_products", u.flags.can_edit_products},
              {"can_manage_purchases", u.flags.can_manage_purchases},
              {"can_view_reports", u.flags.can_view_reports},
              {"can_give_credit", u.flags.can_give_credit},
              {"can_discount", u.flags.can_discount},
              {"is_active", u.is_active}};
}

Json user_json(const std::optional<AppUser>& u) {
  return u ? user_json(*u) : Json(nullptr);
}

constexpr Command kCommands[] = {
    {"list_users", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       Json out = Json::array();
       for (const AppUser& u : list_users(app, a.opt_bool("includeInactive").value_or(false)))
         out.push_back(user_json(u));
       return out;
     }},
    {"get_user", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) { return user_json(get_user(app, a.i64("id"))); }},
    {"create_user", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return user_json(create_user(app, a.record<AppUserInput>("user")));
     }},
    {"update_user", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       update_user(app, a.record<AppUserInput>("user"));
       return unit();
     }},
    {"set_user_pin", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       set_user_pin(app, id, a.opt_text("pin"));
       return unit();
     }},
    {"set_user_active", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto id = a.i64("id");
       set_user_active(app, id, a.boolean("active"));
       return unit();
     }},
    {"verify_pin", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       return user_json(verify_pin(app, a.text("pin")));
     }},
    {"require_permission", CommandMode::ordinary,
     [](const AppContext& app, const Args& a) {
       const auto pin = a.text("pin");
       return user_json(require_permission(app, pin, a.text("permission")));
     }},
    {"users_configured", CommandMode::ordinary,
     [](const AppContext& app, const Args&) { return Json(users_configured(app)); }},
};

}  // namespace

std::span<const Command> users_commands() {
  return kCommands;
}

}  // namespace kesto
