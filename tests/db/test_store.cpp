#include <gtest/gtest.h>

#include "db/connection.h"
#include "support/temp_app.h"

namespace kesto {

using testing::TempApp;

namespace {
Json store(Json id, const char* name) {
  return Json{{"id", id},
              {"name", name},
              {"address", " Calle 5 "},
              {"phone", "555"},
              {"owner_name", "Lupita"}};
}
}  // namespace

TEST(ShopProfile, SaveReadUpdate) {
  TempApp t;
  EXPECT_TRUE(t.ok("get_store").is_null());
  const Json saved = t.ok("save_store", {{"store", store(99, "Abarrotes Lupita")}});
  EXPECT_EQ(saved, store(1, "Abarrotes Lupita"));  // id from the row, texts as received
  t.ok("save_store", {{"store", store(nullptr, "Otra")}});
  EXPECT_EQ(t.ok("get_store"), store(1, "Abarrotes Lupita"));  // the first row is the profile

  EXPECT_EQ(t.ok("update_store", {{"store", store(1, "Lupita 2")}}), store(1, "Lupita 2"));
  EXPECT_EQ(t.ok("get_store")["name"], "Lupita 2");
  // An id that names no row answers the record and changes nothing.
  EXPECT_EQ(t.ok("update_store", {{"store", store(77, "Nadie")}}), store(77, "Nadie"));
  EXPECT_EQ(t.ok("get_store")["name"], "Lupita 2");
  // The screens require a name; the back end stores what it is given.
  EXPECT_EQ(t.ok("save_store", {{"store", store(nullptr, "")}})["name"], "");
}

TEST(ShopProfile, RefusalsChangeNothing) {
  TempApp t;
  t.ok("save_store", {{"store", store(nullptr, "Lupita")}});
  EXPECT_EQ(t.err("update_store", {{"store", store(nullptr, "X")}}), "Store ID is required");
  Json no_phone = store(1, "X");
  no_phone.erase("phone");
  EXPECT_EQ(t.err("update_store", {{"store", no_phone}}),
            "invalid args `store` for command `update_store`: missing field `phone`");
  EXPECT_EQ(
      t.err("save_store", {{"store", Json::array({nullptr, "X", "", ""})}}),
      "invalid args `store` for command `save_store`: invalid length 4, expected struct Store "
      "with 5 elements");
  EXPECT_EQ(t.ok("save_store", {{"store", Json::array({nullptr, "Y", "", "", ""})}})["id"], 2);
  EXPECT_EQ(t.ok("get_store")["name"], "Lupita");
}

TEST(ShopProfile, DamagedRowReadsAsNotSetUp) {
  TempApp t;
  Db db = open_db(t.app());
  db.exec("INSERT INTO store (name, address) VALUES ('x', x'41')");  // bytes where text belongs
  EXPECT_TRUE(t.ok("get_store").is_null());
}

}  // namespace kesto
