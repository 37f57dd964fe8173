/*
 * Covers the life of a user's PIN: how it is set, hashed, matched, cleared and locked after
 * repeated failures. Commands go through the dispatcher of a TempApp, and the helpers then look at
 * the result from two sides: stored reads the hash and salt columns straight from the database,
 * while found asks verify_pin who owns a PIN. The rule behind many cases is that no active user's
 * PIN may equal or begin another's. Tests that try many wrong PINs must keep the run of failures
 * in mind, since twenty in a row lock checks for every user.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/pin_hash.h"
#include "db/connection.h"
#include "support/sql.h"
#include "support/temp_app.h"
#include "support/users.h"

namespace kesto {

using testing::add_user;
using testing::column_texts;
using testing::ManualClock;
using testing::stored_input;
using testing::TempApp;
using testing::user_input;

namespace {

// Reads the table directly because the commands report only has_pin. The result has one text per
// row, and an SQL NULL comes back as the text "NULL", which the clearing test relies on.
std::vector<std::string> stored(TempApp& t, const std::string& column, std::int64_t id) {
  Db db = open_db(t.app());
  return column_texts(db, "SELECT " + column + " FROM app_user WHERE id = " + std::to_string(id));
}

Json found(TempApp& t, const std::string& pin) {
  const Json user = t.ok("verify_pin", {{"pin", pin}});
  return user.is_null() ? Json(nullptr) : user["name"];
}

}  // namespace

TEST(UserPins, VerifyFindsTheActiveUserOfATrimmedPin) {
  TempApp t;
  add_user(t, "Ana", "owner", "1234");
  add_user(t, "Beto", "cashier", "87654321");
  add_user(t, "Ida", "cashier", "5555", {{"is_active", false}});
  add_user(t, "Sin", "cashier");
  struct Case {
    const char* pin;
    Json name;
  };
  // Only the ends are trimmed, Unicode spaces included, so "12 34" does not become 1234. The whole
  // PIN must match: 8765432 is Beto's PIN without its last digit and finds nobody.
  const Case cases[] = {
      {"1234", "Ana"},      {"  1234\t", "Ana"},  {"\u00a01234\u3000", "Ana"},
      {"87654321", "Beto"}, {"8765432", nullptr}, {"5555", nullptr},  // inactive
      {"", nullptr},        {"   ", nullptr},     {"12345", nullptr},
      {"12 34", nullptr},   {"abcd", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(found(t, c.pin), c.name) << "'" << c.pin << "'";
  EXPECT_NE(t.err("verify_pin").find("missing required key pin"), std::string::npos);
  EXPECT_NE(t.err("verify_pin", {{"pin", 1234}}).find("invalid args `pin`"), std::string::npos);
}

TEST(UserPins, StoredRowsOfOlderDataStillVerify) {
  TempApp t;
  add_user(t, "Dueña", "owner", "9999");
  {
    // Rows written before PINs were checked against each other: one without
    // a salt, and two active users sharing a PIN.
    Db db = open_db(t.app());
    // Inserted by SQL because the commands always store a salt and refuse a PIN in use. A NULL
    // salt has to verify like an empty one, which is why the hash is made with "".
    db.prepare(
          "INSERT INTO app_user (name, role, pin_hash, pin_salt) VALUES (?1, 'cashier', ?2, "
          "NULL)")
        .bind_all("SinSal", hash_pin("", "2468"))
        .run();
    db.prepare(
          "INSERT INTO app_user (name, role, pin_hash, pin_salt) VALUES (?1, 'cashier', ?2, "
          "'s2')")
        .bind_all("Segundo", hash_pin("s2", "9999"))
        .run();
  }
  EXPECT_EQ(found(t, "2468"), "SinSal");
  EXPECT_EQ(found(t, "9999"), "Dueña");  // the smaller id wins
}

TEST(UserPins, EachSetStoresAFreshSaltAndItsHash) {
  TempApp t;
  const auto id = add_user(t, "Ana", "cashier", "4321");
  // The salt is 32 lower-case hex digits with a 4 in thirteenth place, the layout of a version 4
  // UUID without hyphens.
  const std::string salt1 = stored(t, "pin_salt", id)[0];
  const std::string hash1 = stored(t, "pin_hash", id)[0];
  EXPECT_EQ(salt1.size(), 32u);
  EXPECT_EQ(salt1.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(salt1[12], '4');
  EXPECT_EQ(hash1, hash_pin(salt1, "4321"));

  // The user's own PIN again is accepted, with a new salt.
  EXPECT_TRUE(t.ok("set_user_pin", {{"id", id}, {"pin", " 4321 "}}).is_null());
  // The stored hash must match the trimmed PIN under the new salt. If only one of the two columns
  // were rewritten, the user could no longer be verified.
  const std::string salt2 = stored(t, "pin_salt", id)[0];
  EXPECT_NE(salt2, salt1);
  EXPECT_EQ(stored(t, "pin_hash", id)[0], hash_pin(salt2, "4321"));
  EXPECT_EQ(found(t, "4321"), "Ana");
}

TEST(UserPins, SetPinRefusesBeforeWriting) {
  TempApp t;
  const auto id = add_user(t, "Ana", "cashier", "4321");
  const auto hash = stored(t, "pin_hash", id);
  struct Case {
    std::int64_t id;
    Json pin;
    const char* error;
  };
  // The checks run in a fixed order: user, then digits, then length. "abcdefghij" breaks both PIN
  // rules and is told about the digits.
  const Case cases[] = {
      {99, "12", "El usuario no existe"},  // the user before the PIN
      {99, nullptr, "El usuario no existe"},
      {id, "12 34", "El PIN solo lleva números"},
      {id, "123", "El PIN debe tener entre 4 y 8 dígitos"},
      {id, "123456789", "El PIN debe tener entre 4 y 8 dígitos"},
      {id, "abcdefghij", "El PIN solo lleva números"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.err("set_user_pin", {{"id", c.id}, {"pin", c.pin}}), c.error) << c.pin.dump();
    EXPECT_EQ(stored(t, "pin_hash", id), hash);
  }
}

TEST(UserPins, AbsentNullOrBlankPinClearsACashiersPin) {
  // The three ways to say "no PIN": null, no key at all, and only white space. The app is new each
  // time because the call uses up the PIN it clears.
  for (const Json& args : {Json{{"pin", nullptr}}, Json::object(), Json{{"pin", " \n "}}}) {
    TempApp t;
    const auto id = add_user(t, "Ana", "cashier", "4321");
    Json call = args;
    call["id"] = id;
    EXPECT_TRUE(t.ok("set_user_pin", call).is_null()) << args.dump();
    EXPECT_EQ(stored(t, "pin_hash", id), std::vector<std::string>{"NULL"});
    EXPECT_EQ(stored(t, "pin_salt", id), std::vector<std::string>{"NULL"});
    EXPECT_EQ(t.ok("get_user", {{"id", id}})["has_pin"], false);
    EXPECT_TRUE(t.ok("verify_pin", {{"pin", "4321"}}).is_null());
  }
}

// Active users already hold 1234 and 567890; each PIN is tried through the
// three commands that set one.
TEST(UserPins, NoActivePinMayBeginAnother) {
  struct Case {
    const char* pin;
    const char* error;  // null: accepted
  };
  // Only the start of a PIN matters. 12345 begins with 1234, and 5678 is the beginning of 567890,
  // so both are refused with different messages. 56780 parts from 567890 at the fifth digit and is
  // accepted.
  const Case cases[] = {
      {"1234", "Otro usuario ya usa ese PIN"},
      {"567890", "Otro usuario ya usa ese PIN"},
      {"12345", "El PIN no puede empezar con el PIN de otro usuario"},
      {"12340000", "El PIN no puede empezar con el PIN de otro usuario"},
      {"5678", "El PIN no puede ser el principio del PIN de otro usuario"},
      {"56789", "El PIN no puede ser el principio del PIN de otro usuario"},
      {"5678901", "El PIN no puede empezar con el PIN de otro usuario"},
      {"1235", nullptr},
      {"0123", nullptr},
      {"5679", nullptr},
      {"56780", nullptr},
  };
  for (const Case& c : cases) {
    for (const char* command : {"create_user", "set_user_pin", "update_user"}) {
      // A new app for each command, since an accepted PIN is stored and would collide with itself
      // in the next round.
      TempApp t;
      add_user(t, "Ana", "owner", "1234");
      add_user(t, "Beto", "cashier", "567890");
      const auto other = add_user(t, "Caro", "cashier", "9999");
      Json args;
      if (std::string(command) == "create_user") {
        args = {{"user", user_input("Nuevo", "cashier", c.pin)}};
      } else if (std::string(command) == "set_user_pin") {
        // Caro's own 9999 collides with none of the cases, so a refusal can only come from Ana's
        // or Beto's PIN.
        args = {{"id", other}, {"pin", c.pin}};
      } else {
        Json input = stored_input(t, other);
        input["pin"] = c.pin;
        args = {{"user", input}};
      }
      const Answer a = t.dispatcher().call(command, args.dump());
      if (c.error == nullptr) {
        EXPECT_TRUE(a.ok) << c.pin << " " << command << ": " << a.payload;
        EXPECT_TRUE(found(t, c.pin).is_string()) << c.pin << " " << command;
      } else {
        EXPECT_FALSE(a.ok) << c.pin << " " << command;
        EXPECT_EQ(a.payload, c.error) << c.pin << " " << command;
        // Her old PIN still working shows that the refused command did not replace or clear it.
        EXPECT_EQ(found(t, "9999"), "Caro") << c.pin << " " << command;
      }
    }
  }
}

TEST(UserPins, AnInactiveUsersCollidingPinGivesWaySoReactivationIsSafe) {
  struct Case {
    const char* inactive_pin;
    const char* new_pin;
  };
  // The three ways to collide: the same PIN, a new one that extends the inactive one, and a new
  // one that begins it.
  const Case cases[] = {{"1234", "1234"}, {"1234", "123456"}, {"12345678", "1234"}};
  for (const Case& c : cases) {
    TempApp t;
    add_user(t, "Dueña", "owner", "9090");
    const auto old = add_user(t, "Antes", "cashier", c.inactive_pin);
    // An inactive user whose PIN does not collide. It must keep its PIN, so clearing the PINs of
    // all inactive users would fail here.
    const auto keep = add_user(t, "Otra", "cashier", "7777", {{"is_active", false}});
    t.ok("set_user_active", {{"id", old}, {"active", false}});

    const auto fresh = add_user(t, "Nueva", "cashier", c.new_pin);
    ASSERT_NE(fresh, 0) << c.new_pin;
    EXPECT_EQ(t.ok("get_user", {{"id", old}})["has_pin"], false) << c.new_pin;
    EXPECT_EQ(t.ok("get_user", {{"id", keep}})["has_pin"], true) << c.new_pin;

    // Needs no PIN check of its own, because the colliding PIN was already removed when Nueva took
    // hers.
    EXPECT_TRUE(t.ok("set_user_active", {{"id", old}, {"active", true}}).is_null());
    EXPECT_EQ(found(t, c.new_pin), "Nueva");
    // In the first case both PINs are 1234, which now finds Nueva; in the other two the old PIN
    // must find nobody.
    EXPECT_TRUE(found(t, c.inactive_pin).is_null() || c.inactive_pin == std::string(c.new_pin));
  }
}

TEST(UserPins, CreatingAnInactiveUserStillRespectsActivePins) {
  TempApp t;
  add_user(t, "Ana", "cashier", "1234");
  Json input = user_input("Ida", "cashier", "1234");
  // Being inactive does not exempt the new user: the PIN is still compared with those of active
  // users.
  input["is_active"] = false;
  EXPECT_EQ(t.err("create_user", {{"user", input}}), "Otro usuario ya usa ese PIN");
}

TEST(UserPins, TwentyWrongPinsInARowLockChecksForAMinute) {
  TempApp t;
  ManualClock clock;
  clock.install(t);
  add_user(t, "Dueña", "owner", "1234");
  add_user(t, "Caja", "cashier", "5678", {{"can_discount", true}});
  const std::string locked =
      "Demasiados PIN incorrectos seguidos. Espera un minuto y vuelve a intentarlo.";

  // A success ends the run: nineteen wrong, one right, nineteen wrong.
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(t.ok("verify_pin", {{"pin", "0000"}}).is_null());
  EXPECT_EQ(found(t, "5678"), "Caja");
  // Without the reset by the right PIN above, the first of these would be the twentieth and the
  // rest would be refused. With it the run stands at nineteen.
  for (int i = 0; i < 19; ++i) t.ok("verify_pin", {{"pin", "0000"}});
  // Wrong PINs through require_permission count as well; blank ones do not.
  EXPECT_TRUE(t.ok("verify_pin", {{"pin", "   "}}).is_null());
  EXPECT_EQ(t.err("require_permission", {{"pin", "0001"}, {"permission", "discount"}}),
            "PIN incorrecto");  // the twentieth

  // Locked: even the right PIN is refused, at once.
  EXPECT_EQ(t.err("verify_pin", {{"pin", "1234"}}), locked);
  EXPECT_EQ(t.err("require_permission", {{"pin", "5678"}, {"permission", "discount"}}), locked);
  // A blank PIN is answered with null even during the lock, just as it does not count towards it.
  EXPECT_TRUE(t.ok("verify_pin", {{"pin", ""}}).is_null());
  // 59 seconds are still locked and the sixtieth opens, so the end of the minute is exclusive.
  clock.advance(std::chrono::seconds(59));
  EXPECT_EQ(t.err("verify_pin", {{"pin", "1234"}}), locked);
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(found(t, "1234"), "Dueña");

  // The count started again: twenty more wrong PINs are needed.
  for (int i = 0; i < 19; ++i) t.ok("verify_pin", {{"pin", "0000"}});
  EXPECT_EQ(found(t, "5678"), "Caja");
  // The twentieth wrong PIN is itself still answered with null; the refusal starts with the check
  // after it.
  for (int i = 0; i < 20; ++i) t.ok("verify_pin", {{"pin", "0000"}});
  EXPECT_EQ(t.err("verify_pin", {{"pin", "5678"}}), locked);
}

TEST(UserPins, HashesAndSaltsNeverLeaveTheBackEnd) {
  TempApp t;
  std::vector<std::string> answers;
  std::set<std::string> secrets;  // every hash and salt ever stored
  // Keeps the raw payload, error or not, and collects the stored secrets after each command.
  // Reading them once at the end would miss the hashes and salts that a later PIN replaced.
  auto call = [&](const char* command, const Json& args) {
    const Answer a = t.dispatcher().call(command, args.dump());
    answers.push_back(a.payload);
    Db db = open_db(t.app());
    for (const auto& s : column_texts(db,
                                      "SELECT pin_hash FROM app_user UNION ALL SELECT "
                                      "pin_salt FROM app_user WHERE pin_salt IS NOT NULL")) {
      if (s != "NULL") secrets.insert(s);
    }
  };
  call("create_user", {{"user", user_input("Dueña", "owner", "1234")}});
  call("create_user", {{"user", user_input("Caja", "cashier", "5678")}});
  // Refused, as 1234 is taken: it adds an error text to the answers and no secret to the set.
  call("create_user", {{"user", user_input("Mal", "cashier", "1234")}});
  call("set_user_pin", {{"id", 2}, {"pin", "8765"}});
  Json input = stored_input(t, 2);
  // Extends this user's own 8765, which is allowed because the prefix rule looks at other users.
  input["pin"] = "87654";
  call("update_user", {{"user", input}});
  call("set_user_active", {{"id", 2}, {"active", true}});
  call("list_users", {{"includeInactive", true}});
  call("list_users", Json::object());
  call("get_user", {{"id", 1}});
  call("verify_pin", {{"pin", "1234"}});
  // 8765 has been replaced by 87654, so from here on it collects the answers given to a PIN that
  // matches nobody.
  call("verify_pin", {{"pin", "8765"}});
  call("require_permission", {{"pin", "1234"}, {"permission", "discount"}});
  call("require_permission", {{"pin", "8765"}, {"permission", "discount"}});
  call("require_permission", {{"pin", "8765"}, {"permission", "nada"}});
  call("users_configured", Json::object());

  // Id 1 had one PIN and id 2 had three (5678, 8765, 87654), each with a hash and a salt: 4 x 2 =
  // 8. The count also proves that the search below has something to look for.
  ASSERT_EQ(secrets.size(), 8u);  // two users, each with two PINs over time
  for (const std::string& answer : answers) {
    // Catches the column names pin_hash and pin_salt. The permitted key has_pin does not match, as
    // a quote follows it rather than an underscore.
    EXPECT_EQ(answer.find("pin_"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("salt"), std::string::npos) << answer;
    for (const std::string& secret : secrets) {
      // Not even half of one: no part of a hash or salt is in an answer.
      EXPECT_EQ(answer.find(secret.substr(0, 16)), std::string::npos) << answer;
    }
  }
}

}  // namespace kesto
