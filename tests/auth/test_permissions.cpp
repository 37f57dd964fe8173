/*
 * Checks how a permission key is normalised and how require_permission and users_configured
 * answer. The key rule is tested by calling normalise_permission directly; the other tests add
 * users to a fresh TempApp and send commands, so no user or wrong-PIN count carries over between
 * them. Together they fix the order of decisions: the PIN must first find an active user, an owner
 * then passes whatever is asked, and a cashier needs the flag behind the normalised key.
 */
#include <gtest/gtest.h>

#include "auth/permissions.h"
#include "support/temp_app.h"
#include "support/users.h"

namespace kesto {

using testing::add_user;
using testing::TempApp;

namespace {

constexpr const char* kFlags[] = {"can_cancel_sale",   "can_cash_movement",    "can_close_register",
                                  "can_edit_products", "can_manage_purchases", "can_view_reports",
                                  "can_give_credit",   "can_discount"};

// Folds both outcomes into one Json string, the user's name or the error text, so a table needs a
// single column for the expected answer. An error payload is plain text and must not be parsed.
Json require(TempApp& t, const std::string& pin, const std::string& permission) {
  const Answer a = t.dispatcher().call("require_permission",
                                       Json{{"pin", pin}, {"permission", permission}}.dump());
  return a.ok ? Json::parse(a.payload)["name"] : Json(a.payload);
}

}  // namespace

TEST(Permissions, KeysAreTrimmedAndLoseEveryLeadingPrefix) {
  struct Case {
    const char* given;
    const char* key;
  };
  // Trimming comes first, then the prefix is dropped as often as it repeats. What is left is not
  // trimmed again, so "can_ discount" keeps its space, and the match is case-sensitive.
  const Case cases[] = {
      {"can_discount", "discount"},
      {"discount", "discount"},
      {"  can_can_discount \t", "discount"},
      {"can_can_can_", ""},
      {"CAN_DISCOUNT", "CAN_DISCOUNT"},
      {"can_ discount", " discount"},
      {"Can_discount", "Can_discount"},
      {"", ""},
      {"owner", "owner"},
      {"\u00a0can_view_reports\u00a0", "view_reports"},
      {"xcan_discount", "xcan_discount"},
      {"discount_can_", "discount_can_"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalise_permission(c.given), c.key) << c.given;
}

TEST(Permissions, OwnerPassesEveryPermissionEvenUnknownOnes) {
  TempApp t;
  add_user(t, "Dueña", "owner", "1234");
  for (const char* p : {"can_discount", "discount", "", "owner", "nada", "CAN_DISCOUNT"})
    EXPECT_EQ(require(t, "1234", p), "Dueña") << p;
}

TEST(Permissions, CashierAnswersFollowTheNormalisedKey) {
  TempApp t;
  add_user(t, "Caja Uno", "cashier", "5678", {{"can_discount", true}});
  struct Case {
    const char* permission;
    const char* answer;
  };
  // An unknown key is echoed after normalising: "can_ discount" leaves " discount", hence the two
  // spaces in its message.
  const Case cases[] = {
      {"can_discount", "Caja Uno"},
      {"discount", "Caja Uno"},
      {"  can_can_discount  ", "Caja Uno"},
      {"can_cancel_sale", "Caja Uno no tiene permiso para esto"},
      {"CAN_DISCOUNT", "Permiso desconocido: CAN_DISCOUNT"},
      {"can_ discount", "Permiso desconocido:  discount"},
      {"owner", "Permiso desconocido: owner"},
      {"", "Permiso desconocido: "},
  };
  for (const Case& c : cases) EXPECT_EQ(require(t, "5678", c.permission), c.answer) << c.permission;
}

TEST(Permissions, EachKeySelectsItsOwnFlag) {
  TempApp t;
  int pin = 1000;
  for (const char* flag : kFlags) {
    // Runs from 1001 to 1008: equal lengths, so no PIN begins another and all the users fit in one
    // app.
    const std::string user_pin = std::to_string(++pin);
    add_user(t, flag, "cashier", user_pin, {{flag, true}});
    for (const char* asked : kFlags) {
      const Json expected = std::string(asked) == flag
                                ? Json(flag)
                                : Json(std::string(flag) + " no tiene permiso para esto");
      EXPECT_EQ(require(t, user_pin, asked), expected) << flag << " asked " << asked;
      EXPECT_EQ(require(t, user_pin, std::string(asked).substr(4)), expected) << flag;
    }
  }
}

TEST(Permissions, PinIsCheckedBeforeThePermission) {
  TempApp t;
  add_user(t, "Dueña", "owner", "1234");
  add_user(t, "Ida", "cashier", "4444", {{"can_discount", true}, {"is_active", false}});
  add_user(t, "Sin PIN", "cashier");
  // 4444 belongs to an inactive user; 123 and 12345 are the owner's PIN cut short and extended.
  // Blank PINs do not count as wrong, so the run reaches 4 x 3 = 12, below the twenty that lock
  // checks.
  for (const char* pin : {"9999", "", "   ", "4444", "123", "12345"}) {
    for (const char* permission : {"can_discount", "nada", ""})
      EXPECT_EQ(require(t, pin, permission), "PIN incorrecto") << pin << " " << permission;
  }
}

TEST(Permissions, UsersConfiguredCountsActiveUsersOnly) {
  TempApp t;
  EXPECT_EQ(t.ok("users_configured"), false);
  const auto a = add_user(t, "Caja", "cashier");
  EXPECT_EQ(t.ok("users_configured"), true);
  t.ok("set_user_active", {{"id", a}, {"active", false}});
  EXPECT_EQ(t.ok("users_configured"), false);
  add_user(t, "Ida", "cashier", nullptr, {{"is_active", false}});
  EXPECT_EQ(t.ok("users_configured"), false);
}

}  // namespace kesto
