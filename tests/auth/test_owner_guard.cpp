#include <gtest/gtest.h>

#include "db/connection.h"
#include "support/temp_app.h"
#include "support/users.h"

namespace kesto {

using std::chrono::minutes;
using std::chrono::seconds;
using testing::add_user;
using testing::ManualClock;
using testing::set_user_control;
using testing::stored_input;
using testing::TempApp;
using testing::user_input;

namespace {

constexpr const char* kNeedsOwner =
    "Para este cambio hace falta el PIN de un dueño (tecleado en los últimos 10 minutos)";

// A shop with an owner (PIN 1234) and a cashier (PIN 5678), user control on,
// and time under the test's control. Nobody has typed a PIN yet.
struct Shop {
  TempApp t;
  ManualClock clock;
  std::int64_t owner = 0;
  std::int64_t cashier = 0;
  Shop() {
    clock.install(t);
    owner = add_user(t, "Dueña", "owner", "1234");
    cashier = add_user(t, "Caja", "cashier", "5678");
    set_user_control(t, true);
  }
  Json all_users() { return t.ok("list_users", {{"includeInactive", true}}); }
};

// Each change that needs an owner while user control is on.
struct GuardedCall {
  const char* command;
  Json (*args)(Shop& s);
};

const GuardedCall kGuarded[] = {
    {"create_user",
     [](Shop&) {
       return Json{{"user", user_input("Nuevo", "cashier", "2468")}};
     }},
    {"update_user",
     [](Shop& s) {
       Json input = stored_input(s.t, s.cashier);
       input["can_discount"] = true;
       return Json{{"user", input}};
     }},
    {"set_user_pin",
     [](Shop& s) {
       return Json{{"id", s.cashier}, {"pin", "8642"}};
     }},
    {"set_user_pin",
     [](Shop& s) {
       return Json{{"id", s.cashier}, {"pin", nullptr}};
     }},
    {"set_user_active",
     [](Shop& s) {
       return Json{{"id", s.cashier}, {"active", false}};
     }},
    {"update_settings",
     [](Shop& s) {
       Json settings = s.t.ok("get_settings");
       settings["security_enabled"] = false;
       return Json{{"settings", settings}};
     }},
    {"update_settings",
     [](Shop& s) {
       Json settings = s.t.ok("get_settings");
       settings["auto_lock_minutes"] = 5;
       return Json{{"settings", settings}};
     }},
};

}  // namespace

TEST(OwnerGuard, WithoutAnOwnersPinEveryGuardedChangeIsRefusedAndNothingChanges) {
  for (const GuardedCall& g : kGuarded) {
    Shop s;
    const Json users = s.all_users();
    const Json settings = s.t.ok("get_settings");
    EXPECT_EQ(s.t.err(g.command, g.args(s)), kNeedsOwner) << g.command << " " << g.args(s).dump();
    EXPECT_EQ(s.all_users(), users) << g.command;
    EXPECT_EQ(s.t.ok("get_settings"), settings) << g.command;
    EXPECT_EQ(s.t.ok("verify_pin", {{"pin", "5678"}})["name"], "Caja");
  }
}

// The settings record reads leniently: an unreadable table gives the
// defaults, user control off. The guards must not take that for "off".
TEST(OwnerGuard, ASettingsReadThatFailsRefusesTheGuardedChange) {
  for (const GuardedCall& g : kGuarded) {
    Shop s;
    const Json args = g.args(s);
    {
      // Every read of the settings now fails with the engine's own text.
      Db db = open_db(s.t.app());
      db.exec(
          "ALTER TABLE app_setting RENAME TO app_setting_kept;"
          "CREATE VIEW app_setting AS SELECT key, value FROM app_setting_kept "
          "WHERE abs(-9223372036854775807 - 1) > 0;");
    }
    const Json users = s.all_users();
    EXPECT_EQ(s.t.err(g.command, args), "integer overflow") << g.command;
    EXPECT_EQ(s.all_users(), users) << g.command;
  }
}

TEST(OwnerGuard, AnOwnersPinOpensTheWindowForEachGuardedChange) {
  for (const char* how : {"verify_pin", "require_permission"}) {
    for (const GuardedCall& g : kGuarded) {
      Shop s;
      EXPECT_EQ(s.t.ok(how, {{"pin", "1234"}, {"permission", "can_discount"}})["role"], "owner");
      s.clock.advance(minutes(9));
      const Answer a = s.t.dispatcher().call(g.command, g.args(s).dump());
      EXPECT_TRUE(a.ok) << how << " then " << g.command << ": " << a.payload;
    }
  }
}

TEST(OwnerGuard, QuestionsAndHarmlessSettingsNeedNoOwner) {
  Shop s;
  EXPECT_EQ(s.t.ok("list_users").size(), 2u);
  EXPECT_EQ(s.t.ok("get_user", {{"id", s.owner}})["name"], "Dueña");
  EXPECT_EQ(s.t.ok("users_configured"), true);
  EXPECT_EQ(s.t.err("require_permission", {{"pin", "5678"}, {"permission", "can_discount"}}),
            "Caja no tiene permiso para esto");
  Json settings = s.t.ok("get_settings");
  settings["printer_copies"] = 3;
  settings["auto_lock_minutes"] = -4;  // stored as 0, which it already is
  EXPECT_TRUE(s.t.ok("update_settings", {{"settings", settings}}).is_null());
  EXPECT_EQ(s.t.ok("get_settings")["printer_copies"], 3);
}

TEST(OwnerGuard, WindowSlidesWithUseAndClosesForOtherUsers) {
  Shop s;
  auto touch = [&] {
    return s.t.dispatcher().call("set_user_active",
                                 Json{{"id", s.cashier}, {"active", true}}.dump());
  };
  s.t.ok("verify_pin", {{"pin", "1234"}});
  s.clock.advance(minutes(10) - seconds(1));
  EXPECT_TRUE(touch().ok);  // renews the window
  s.clock.advance(minutes(10) - seconds(1));
  EXPECT_TRUE(touch().ok);
  s.clock.advance(minutes(10));
  EXPECT_EQ(touch().payload, kNeedsOwner);

  // A wrong PIN closes an open window (whoever typed it is not known to be
  // the owner), and so does another user's PIN.
  s.t.ok("verify_pin", {{"pin", "1234"}});
  EXPECT_TRUE(s.t.ok("verify_pin", {{"pin", "0000"}}).is_null());
  EXPECT_EQ(touch().payload, kNeedsOwner);
  s.t.ok("verify_pin", {{"pin", "1234"}});
  EXPECT_TRUE(touch().ok);
  s.t.ok("verify_pin", {{"pin", "5678"}});
  EXPECT_EQ(touch().payload, kNeedsOwner);
  s.t.ok("require_permission", {{"pin", "1234"}, {"permission", "discount"}});
  EXPECT_TRUE(touch().ok);
  s.t.err("require_permission", {{"pin", "5678"}, {"permission", "discount"}});
  EXPECT_EQ(touch().payload, kNeedsOwner);
}

TEST(OwnerGuard, WithUserControlOffNothingIsAsked) {
  TempApp t;
  ManualClock clock;
  clock.install(t);
  const auto owner = add_user(t, "Dueña", "owner", "1234");
  t.ok("set_user_pin", {{"id", owner}, {"pin", "4321"}});
  Json settings = t.ok("get_settings");
  settings["auto_lock_minutes"] = 3;
  t.ok("update_settings", {{"settings", settings}});
  settings["security_enabled"] = true;  // switching on asks nothing either
  t.ok("update_settings", {{"settings", settings}});
  EXPECT_EQ(t.err("set_user_pin", {{"id", owner}, {"pin", "1111"}}), kNeedsOwner);
  // An owner switches it off again; from then on nothing is asked.
  t.ok("verify_pin", {{"pin", "4321"}});
  settings["security_enabled"] = false;
  t.ok("update_settings", {{"settings", settings}});
  clock.advance(minutes(60));
  t.ok("set_user_pin", {{"id", owner}, {"pin", "1111"}});
  EXPECT_EQ(t.ok("get_settings")["security_enabled"], false);
}

TEST(OwnerGuard, WhileOnTheLastActiveOwnerWithAPinStays) {
  const char* kLast =
      "Con el control de usuarios encendido debe quedar al menos un dueño activo con PIN";
  struct Case {
    const char* what;
    const char* command;
    Json (*args)(Shop& s);
  };
  const Case cases[] = {
      {"deactivate", "set_user_active",
       [](Shop& s) {
         return Json{{"id", s.owner}, {"active", false}};
       }},
      {"demote", "update_user",
       [](Shop& s) {
         Json input = stored_input(s.t, s.owner);
         input["role"] = "cashier";
         return Json{{"user", input}};
       }},
  };
  for (const Case& c : cases) {
    Shop s;
    s.t.ok("verify_pin", {{"pin", "1234"}});
    // A second active owner, without a PIN.
    Json promote = stored_input(s.t, s.cashier);
    promote["role"] = "owner";
    s.t.ok("update_user", {{"user", promote}});
    s.t.ok("set_user_pin", {{"id", s.cashier}});
    EXPECT_EQ(s.t.err(c.command, c.args(s)), kLast) << c.what;
    EXPECT_EQ(s.t.ok("verify_pin", {{"pin", "1234"}})["role"], "owner") << c.what;
    // With a PIN, the other owner can take over.
    s.t.ok("set_user_pin", {{"id", s.cashier}, {"pin", "9753"}});
    EXPECT_TRUE(s.t.ok(c.command, c.args(s)).is_null()) << c.what;
  }
}

}  // namespace kesto

namespace kesto {

// The guard asks for an owner's PIN only while one can be typed: user
// control may be switched on before any owner has a PIN, and the shop must
// still be able to create its first owner or switch control off again.
TEST(OwnerGuard, WithoutAnOwnerWithAPinNothingIsAsked) {
  TempApp t;
  set_user_control(t, true);
  EXPECT_EQ(t.ok("get_settings")["security_enabled"], true);
  const auto cashier = add_user(t, "Caja", "cashier", "5678");
  ASSERT_NE(cashier, 0);
  const auto owner = add_user(t, "Dueña", "owner", "1234");
  ASSERT_NE(owner, 0);
  // From the first owner with a PIN on, the guard asks.
  EXPECT_EQ(t.err("set_user_pin", {{"id", cashier}, {"pin", "8642"}}), kNeedsOwner);
}

// A lock-out after a run of wrong PINs leaves no owner's window open.
TEST(OwnerGuard, ALockOutClosesTheWindow) {
  Shop s;
  s.t.ok("verify_pin", {{"pin", "1234"}});
  for (int i = 0; i < AuthState::kMaxFailedChecks; ++i)
    s.t.dispatcher().call("verify_pin", R"({"pin":"0000"})");
  EXPECT_EQ(s.t.err("create_user", {{"user", user_input("Nuevo", "cashier", "2468")}}),
            kNeedsOwner);
  EXPECT_NE(s.t.err("verify_pin", {{"pin", "1234"}}), "");  // still locked out
  EXPECT_EQ(s.t.err("create_user", {{"user", user_input("Nuevo", "cashier", "2468")}}),
            kNeedsOwner);
}

}  // namespace kesto
