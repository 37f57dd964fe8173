// Building users through the dispatcher, and a clock the tests move by hand.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/json.h"
#include "support/temp_app.h"

namespace kesto::testing {

// An AppUserInput with every flag off, active; `pin` null means none.
inline Json user_input(const std::string& name, const std::string& role,
                       const Json& pin = nullptr) {
  return Json{{"id", nullptr},
              {"name", name},
              {"role", role},
              {"can_cancel_sale", false},
              {"can_cash_movement", false},
              {"can_close_register", false},
              {"can_edit_products", false},
              {"can_manage_purchases", false},
              {"can_view_reports", false},
              {"can_give_credit", false},
              {"can_discount", false},
              {"is_active", true},
              {"pin", pin}};
}

// Creates the user and answers its id (0 when refused: the test then fails).
inline std::int64_t add_user(TempApp& t, const std::string& name, const std::string& role,
                             const Json& pin = nullptr, const Json& changes = Json::object()) {
  Json input = user_input(name, role, pin);
  input.update(changes);
  const Json created = t.ok("create_user", {{"user", input}});
  return created.is_object() ? created["id"].get<std::int64_t>() : 0;
}

// The stored user as an AppUserInput, for update_user.
inline Json stored_input(TempApp& t, std::int64_t id) {
  Json input = t.ok("get_user", {{"id", id}});
  input.erase("has_pin");
  input["pin"] = nullptr;
  return input;
}

// Switches user control on or off through update_settings.
inline void set_user_control(TempApp& t, bool on) {
  Json settings = t.ok("get_settings");
  settings["security_enabled"] = on;
  t.ok("update_settings", {{"settings", settings}});
}

// Time that moves only when a test says so.
struct ManualClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
  void install(TempApp& t) {
    t.app().auth->set_clock([this] { return now; });
  }
  void advance(std::chrono::steady_clock::duration d) { now += d; }
};

}  // namespace kesto::testing
