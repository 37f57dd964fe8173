/*
 * Drives the user commands from creation to listing, update and deactivation, and checks both the
 * answers and what remains stored. Most refusals are written as tables of inputs and exact
 * messages, followed by a look at the user list to show that nothing changed. Updates start from
 * stored_input, the user's present record, so that a case differs only in the fields it names. The
 * later tests guard one invariant: while there is an active owner, no command may take the last
 * one away. User control is off in these tests, so no owner's PIN is asked for.
 */
#include <gtest/gtest.h>

#include "db/connection.h"
#include "support/sql.h"
#include "support/temp_app.h"
#include "support/users.h"

namespace kesto {

using testing::add_user;
using testing::stored_input;
using testing::TempApp;
using testing::user_input;

namespace {

// Keeps the order of the answer, so comparing the result also checks the sorting.
std::vector<std::string> names(const Json& users) {
  std::vector<std::string> out;
  for (const auto& u : users) out.push_back(u["name"]);
  return out;
}

}  // namespace

TEST(Users, FreshDatabaseHasNone) {
  TempApp t;
  EXPECT_EQ(t.ok("list_users"), Json::array());
  EXPECT_EQ(t.ok("list_users", {{"includeInactive", true}}), Json::array());
  EXPECT_EQ(t.ok("users_configured"), false);
  EXPECT_TRUE(t.ok("get_user", {{"id", 1}}).is_null());
}

TEST(Users, CreatedUserComesBackTrimmedWithItsThirteenKeys) {
  TempApp t;
  Json input = user_input("  Ana López \u00a0", "cashier", " 4321 ");
  input["can_discount"] = true;
  input["can_view_reports"] = true;
  input["id"] = 99;  // ignored on creation
  const Json created = t.ok("create_user", {{"user", input}});
  // Compares the text rather than the parsed value, which fixes the order of the keys as well and
  // leaves no room for an extra one.
  EXPECT_EQ(created.dump(),
            R"({"id":1,"name":"Ana López","role":"cashier","has_pin":true,"can_cancel_sale":false,)"
            R"("can_cash_movement":false,"can_close_register":false,"can_edit_products":false,)"
            R"("can_manage_purchases":false,"can_view_reports":true,"can_give_credit":false,)"
            R"("can_discount":true,"is_active":true})");
  // Reading by id and checking the PIN must both give the same record that creation returned.
  EXPECT_EQ(t.ok("get_user", {{"id", 1}}), created);
  EXPECT_EQ(t.ok("verify_pin", {{"pin", "4321"}}), created);
  EXPECT_EQ(t.ok("users_configured"), true);
}

TEST(Users, InputRulesRefuseBeforeAnythingIsStored) {
  struct Case {
    const char* name;
    const char* role;
    Json pin;
    const char* error;
  };
  // The order is name, role, PIN, and within the PIN presence, digits, length. Names and PINs are
  // trimmed but roles are not, so " owner" is refused. The stored roles are the English words,
  // although the message speaks of dueño and cajero. Only ASCII digits count: "12345a" and the
  // Arabic digits have an allowed length and still fail.
  const Case cases[] = {
      {"   ", "dueño", nullptr, "El nombre del usuario no puede ir vacío"},  // name first
      {"", "owner", "1234", "El nombre del usuario no puede ir vacío"},
      {"Ana", " owner", "1234", "El rol debe ser dueño o cajero"},
      {"Ana", "Owner", "1234", "El rol debe ser dueño o cajero"},
      {"Ana", "cashier ", nullptr, "El rol debe ser dueño o cajero"},
      {"Ana", "", nullptr, "El rol debe ser dueño o cajero"},
      {"Ana", "owner", nullptr, "El dueño necesita un PIN"},
      {"Ana", "owner", "", "El dueño necesita un PIN"},
      {"Ana", "owner", " \t ", "El dueño necesita un PIN"},
      {"Ana", "cashier", "12 34", "El PIN solo lleva números"},
      {"Ana", "cashier", "abc", "El PIN solo lleva números"},  // characters before length
      {"Ana", "cashier", "12345a", "El PIN solo lleva números"},
      {"Ana", "cashier", "\u0661\u0662\u0663\u0664", "El PIN solo lleva números"},  // Arabic digits
      {"Ana", "cashier", "１２３４", "El PIN solo lleva números"},                  // full width
      {"Ana", "cashier", "-1234", "El PIN solo lleva números"},
      {"Ana", "owner", "123", "El PIN debe tener entre 4 y 8 dígitos"},
      {"Ana", "cashier", "123456789", "El PIN debe tener entre 4 y 8 dígitos"},
  };
  TempApp t;
  // One app serves all the rows because none may store anything; the empty list afterwards vouches
  // for the whole table.
  for (const Case& c : cases) {
    EXPECT_EQ(t.err("create_user", {{"user", user_input(c.name, c.role, c.pin)}}), c.error)
        << "name '" << c.name << "' role '" << c.role << "' pin " << c.pin.dump();
  }
  EXPECT_EQ(t.ok("list_users", {{"includeInactive", true}}), Json::array());
}

TEST(Users, PinLengthBoundsAndBlankCashierPin) {
  TempApp t;
  EXPECT_EQ(t.ok("create_user", {{"user", user_input("Cuatro", "cashier", "1000")}})["has_pin"],
            true);
  EXPECT_EQ(t.ok("create_user", {{"user", user_input("Ocho", "owner", "20000000")}})["has_pin"],
            true);
  // White space counts as no PIN, which a cashier may lack and an owner may not.
  EXPECT_EQ(t.ok("create_user", {{"user", user_input("Sin", "cashier", "  ")}})["has_pin"], false);
  Json absent = user_input("Tampoco", "cashier");
  // Both keys may be left out entirely, not just sent as null.
  absent.erase("pin");
  absent.erase("id");
  EXPECT_EQ(t.ok("create_user", {{"user", absent}})["has_pin"], false);
}

TEST(Users, RecordIsReadAsObjectOrArrayOfThirteen) {
  TempApp t;
  // An array is read by position: name is second, role third and can_cancel_sale fourth, the only
  // permission set here.
  const Json array = Json::array({nullptr, "Luis", "cashier", true, false, false, false, false,
                                  false, false, false, true, nullptr});
  const Json created = t.ok("create_user", {{"user", array}});
  EXPECT_EQ(created["name"], "Luis");
  EXPECT_EQ(created["can_cancel_sale"], true);
  EXPECT_EQ(created["has_pin"], false);

  Json extra = user_input("Eva", "cashier");
  // Sending a hash does not give the user a PIN: has_pin stays false below.
  extra["pin_hash"] = "0000";  // keys the record does not define are ignored
  extra["color"] = "rojo";
  EXPECT_EQ(t.ok("create_user", {{"user", extra}})["has_pin"], false);

  Json short_array = array;
  // Drops the last element. It was null, yet an array of twelve is refused rather than filled up.
  short_array.erase(12);
  const auto refusal = [&](const Json& user) { return t.err("create_user", {{"user", user}}); };
  EXPECT_NE(refusal(short_array).find("struct AppUserInput with 13 elements"), std::string::npos);
  EXPECT_NE(refusal(5).find("struct AppUserInput"), std::string::npos);
  Json missing = user_input("Eva", "cashier");
  // Unlike id and pin, a permission flag has no default, and the error names the missing field.
  missing.erase("can_discount");
  EXPECT_EQ(refusal(missing),
            "invalid args `user` for command `create_user`: missing field `can_discount`");
  Json wrong = user_input("Eva", "cashier");
  // The number 1 is not accepted in place of true.
  wrong["is_active"] = 1;
  EXPECT_NE(refusal(wrong).find("invalid args `user`"), std::string::npos);
  EXPECT_EQ(
      t.err("create_user"),
      "invalid args `user` for command `create_user`: command create_user missing required key "
      "user");
  // Luis and Eva; none of the refused records was stored.
  EXPECT_EQ(t.ok("list_users").size(), 2u);
}

TEST(Users, ListsActiveByNameThenInactiveByName) {
  TempApp t;
  // Created out of alphabetical order, so ids run Zoe 1, Ana 2, Memo 3, Beto 4 and sorting by id
  // would be noticed.
  for (const char* n : {"Zoe", "Ana", "Memo", "Beto"}) add_user(t, n, "cashier");
  t.ok("set_user_active", {{"id", 1}, {"active", false}});  // Zoe
  t.ok("set_user_active", {{"id", 2}, {"active", false}});  // Ana
  const std::vector<std::string> active{"Beto", "Memo"};
  EXPECT_EQ(names(t.ok("list_users")), active);
  EXPECT_EQ(names(t.ok("list_users", {{"includeInactive", nullptr}})), active);
  EXPECT_EQ(names(t.ok("list_users", {{"includeInactive", false}})), active);
  // Activity sorts before the name: Ana would come first by name alone but follows Memo because
  // she is inactive.
  EXPECT_EQ(names(t.ok("list_users", {{"includeInactive", true}})),
            (std::vector<std::string>{"Beto", "Memo", "Ana", "Zoe"}));
  EXPECT_NE(t.err("list_users", {{"includeInactive", "sí"}}).find("invalid args `includeInactive`"),
            std::string::npos);
}

TEST(Users, GetUserAnswersNullForUnknownOrUnreadableRows) {
  TempApp t;
  add_user(t, "Ana", "cashier");
  EXPECT_TRUE(t.ok("get_user", {{"id", 42}}).is_null());
  EXPECT_TRUE(t.ok("get_user", {{"id", -1}}).is_null());
  {
    Db db = open_db(t.app());
    // Text in a flag column makes the row unreadable as a user. The lookup then answers null, the
    // same as for an unknown id, instead of an error.
    db.exec("UPDATE app_user SET can_discount = 'mucho' WHERE id = 1");
  }
  EXPECT_TRUE(t.ok("get_user", {{"id", 1}}).is_null());
}

TEST(Users, UpdateStoresFieldsAndKeepsThePinWhenNoneIsGiven) {
  TempApp t;
  const auto id = add_user(t, "Ana", "cashier", "5555");
  Json input = stored_input(t, id);
  input["name"] = "  Ana María ";
  input["can_give_credit"] = true;
  input["role"] = "owner";  // a promotion needs no PIN here
  // In update_user a blank PIN means "keep the present one", whereas set_user_pin takes it as a
  // request to clear.
  input["pin"] = "   ";
  EXPECT_TRUE(t.ok("update_user", {{"user", input}}).is_null());
  const Json now = t.ok("get_user", {{"id", id}});
  EXPECT_EQ(now["name"], "Ana María");
  EXPECT_EQ(now["role"], "owner");
  EXPECT_EQ(now["can_give_credit"], true);
  EXPECT_EQ(now["has_pin"], true);
  EXPECT_EQ(t.ok("verify_pin", {{"pin", "5555"}})["id"], id);

  // The same record with a real PIN replaces the old one, so 5555 must stop working.
  input["pin"] = "6666";
  t.ok("update_user", {{"user", input}});
  EXPECT_TRUE(t.ok("verify_pin", {{"pin", "5555"}}).is_null());
  EXPECT_EQ(t.ok("verify_pin", {{"pin", "6666"}})["id"], id);
}

TEST(Users, UpdateRefusalsChangeNothing) {
  TempApp t;
  const auto ana = add_user(t, "Ana", "cashier", "5555");
  add_user(t, "Beto", "cashier", "7777");
  const Json before = t.ok("list_users", {{"includeInactive", true}});
  struct Case {
    Json changes;
    const char* error;
  };
  // Each row is laid over Ana's stored record. The name is checked before the id, as the third row
  // breaks both. The last row shows that a PIN collision is refused even when the same update
  // would make her inactive.
  const Case cases[] = {
      {{{"id", nullptr}}, "Falta el id del usuario"},
      {{{"id", 77}}, "El usuario no existe"},
      {{{"name", " "}, {"id", nullptr}}, "El nombre del usuario no puede ir vacío"},
      {{{"role", "admin"}}, "El rol debe ser dueño o cajero"},
      // The PIN is checked before the new name and flags are stored.
      {{{"name", "Otra"}, {"can_discount", true}, {"pin", "123"}},
       "El PIN debe tener entre 4 y 8 dígitos"},
      {{{"name", "Otra"}, {"pin", "12a4"}}, "El PIN solo lleva números"},
      {{{"name", "Otra"}, {"pin", "7777"}}, "Otro usuario ya usa ese PIN"},
      {{{"name", "Otra"}, {"is_active", false}, {"pin", "77771"}},
       "El PIN no puede empezar con el PIN de otro usuario"},
  };
  // The rows share one app, so a change that slipped through would also spoil the comparison for
  // the rows after it.
  for (const Case& c : cases) {
    Json input = stored_input(t, ana);
    input.update(c.changes);
    EXPECT_EQ(t.err("update_user", {{"user", input}}), c.error) << c.changes.dump();
    EXPECT_EQ(t.ok("list_users", {{"includeInactive", true}}), before) << c.changes.dump();
  }
  // The list shows only whether a PIN exists, so the old one has to be tried to prove it was not
  // replaced.
  EXPECT_EQ(t.ok("verify_pin", {{"pin", "5555"}})["name"], "Ana");
}

// The changes that take an active owner away, each as the command it sends.
struct OwnerChange {
  const char* what;
  const char* command;
  // A function rather than a fixed value, because the arguments depend on an id and a record that
  // exist only once the test has built its app.
  Json (*args)(TempApp& t, std::int64_t id);
};

const OwnerChange kOwnerChanges[] = {
    {"deactivate", "set_user_active",
     [](TempApp&, std::int64_t id) {
       return Json{{"id", id}, {"active", false}};
     }},
    {"update inactive", "update_user",
     [](TempApp& t, std::int64_t id) {
       Json input = stored_input(t, id);
       input["is_active"] = false;
       return Json{{"user", input}};
     }},
    {"demote", "update_user",
     [](TempApp& t, std::int64_t id) {
       Json input = stored_input(t, id);
       input["role"] = "cashier";
       return Json{{"user", input}};
     }},
    {"clear PIN", "set_user_pin",
     [](TempApp&, std::int64_t id) {
       // Leaving out the pin key asks for the PIN to be cleared.
       return Json{{"id", id}};
     }},
};

TEST(Users, LastActiveOwnerCannotBeTakenAway) {
  for (const OwnerChange& c : kOwnerChanges) {
    TempApp t;
    const auto owner = add_user(t, "Dueña", "owner", "1234");
    add_user(t, "Caja", "cashier", "5678");
    // Neither the cashier nor this inactive owner counts as a remaining owner, so each change
    // would leave none.
    add_user(t, "Viejo", "owner", "9999", {{"is_active", false}});
    EXPECT_EQ(t.err(c.command, c.args(t, owner)), "Debe quedar al menos un dueño activo") << c.what;
    // verify_pin finds active users only, so getting the same record from both commands shows the
    // owner is still active and still has her PIN.
    EXPECT_EQ(t.ok("get_user", {{"id", owner}}), t.ok("verify_pin", {{"pin", "1234"}})) << c.what;
  }
}

TEST(Users, AnotherActiveOwnerWithoutPinCountsUnlessThePinGoes) {
  // Owner A has a PIN, owner B has none; user control is off.
  for (const OwnerChange& c : kOwnerChanges) {
    TempApp t;
    const auto a = add_user(t, "A", "owner", "1234");
    // B has to start as a cashier: creating an owner without a PIN is refused, while promoting one
    // through update_user is not.
    const auto b = add_user(t, "B", "cashier");
    Json promote = stored_input(t, b);
    promote["role"] = "owner";
    t.ok("update_user", {{"user", promote}});
    const Answer answer = t.dispatcher().call(c.command, c.args(t, a).dump());
    // With user control off, B is enough for A to be deactivated or demoted. Clearing A's PIN is
    // refused all the same, since B has none.
    if (std::string(c.command) == "set_user_pin") {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.payload, "Debe quedar al menos un dueño activo");
    } else {
      EXPECT_TRUE(answer.ok) << c.what << ": " << answer.payload;
    }
  }
}

TEST(Users, InactiveOwnersAndCashiersAreFreeToChange) {
  TempApp t;
  const auto boss = add_user(t, "Jefa", "owner", "1234");
  const auto old = add_user(t, "Antes", "owner", "2222", {{"is_active", false}});
  const auto cashier = add_user(t, "Caja", "cashier", "5678");
  // The owner rule protects active owners only, so an inactive one can be set inactive again and
  // lose the PIN below.
  EXPECT_TRUE(t.ok("set_user_active", {{"id", old}, {"active", false}}).is_null());
  t.ok("set_user_pin", {{"id", old}});
  t.ok("set_user_pin", {{"id", cashier}, {"pin", "  "}});
  t.ok("set_user_active", {{"id", cashier}, {"active", false}});
  EXPECT_EQ(t.ok("get_user", {{"id", old}})["has_pin"], false);
  EXPECT_EQ(t.ok("get_user", {{"id", cashier}})["has_pin"], false);
  EXPECT_EQ(t.err("set_user_active", {{"id", 99}, {"active", true}}), "El usuario no existe");
  EXPECT_EQ(t.ok("get_user", {{"id", boss}})["is_active"], true);
}

TEST(Users, SettingActiveAgainRefreshesOnlyTheUpdateTime) {
  TempApp t;
  const auto id = add_user(t, "Ana", "cashier", "1234");
  const Json before = t.ok("get_user", {{"id", id}});
  {
    Db db = open_db(t.app());
    // Moves the time far back so that a refresh shows at once, without waiting for the clock to
    // advance.
    db.exec("UPDATE app_user SET updated_at = '2000-01-01 00:00:00'");
  }
  t.ok("set_user_active", {{"id", id}, {"active", true}});
  // The record does not carry the update time, so it must come back unchanged.
  EXPECT_EQ(t.ok("get_user", {{"id", id}}), before);
  Db db = open_db(t.app());
  // The timestamps are text with the year first, so comparing them as text follows time. Ana is
  // the only user, hence a single row.
  EXPECT_EQ(testing::scalar_i64(db, "SELECT updated_at > '2000-01-01 00:00:00' FROM app_user"), 1);
}

}  // namespace kesto
