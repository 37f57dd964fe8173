/*
 * Drives the category commands through TempApp, with ok for answers and err for refusals, and
 * opens a second connection to look at the rows themselves. Names are trimmed before they are
 * compared or stored, compared byte by byte, and listed in byte order. Deleting a category leaves
 * its products in place without one, and a deleted default returns at the next start. Each test
 * has its own TempApp, so ids and counts start from the defaults.
 */
#include <gtest/gtest.h>

#include "app/setup.h"
#include "db/connection.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::TempApp;

namespace {
std::vector<std::string> names(const Json& list) {
  std::vector<std::string> out;
  for (const Json& c : list) out.push_back(c["name"]);
  return out;
}
}  // namespace

TEST(Categories, CreateTrimsUnicodeWhiteSpaceAndKeepsInnerText) {
  TempApp t;
  const Json a = t.ok("create_category", {{"name", "  Vinos y licores  "}});
  EXPECT_EQ(a, (Json{{"id", a["id"]}, {"name", "Vinos y licores"}}));
  EXPECT_GT(a["id"].get<std::int64_t>(), 10);  // after the ten defaults
  EXPECT_EQ(t.ok("create_category", {{"name", "\u00a0\tMascotas\u3000"}})["name"], "Mascotas");
  Db db = open_db(t.app());
  EXPECT_EQ(testing::scalar_i64(db, "SELECT COUNT(*) FROM category WHERE name = 'Vinos y licores'"),
            1);
}

// The name is trimmed before the check, so " Bebidas " collides with the default while "bebidas"
// is a new name; three blanks trim to the empty name stored just before.
TEST(Categories, DuplicateNamesAreRefusedByteForByte) {
  TempApp t;
  EXPECT_EQ(t.err("create_category", {{"name", "Bebidas"}}),
            "Ya existe una categoria con ese nombre");
  EXPECT_EQ(t.err("create_category", {{"name", " Bebidas "}}),
            "Ya existe una categoria con ese nombre");
  EXPECT_EQ(t.ok("create_category", {{"name", "bebidas"}})["name"], "bebidas");
  // Empty names are not refused, but only one of them can exist.
  EXPECT_EQ(t.ok("create_category", {{"name", ""}})["name"], "");
  EXPECT_EQ(t.err("create_category", {{"name", "   "}}), "Ya existe una categoria con ese nombre");

  const std::int64_t a = t.ok("create_category", {{"name", "A"}})["id"];
  const std::int64_t b = t.ok("create_category", {{"name", "B"}})["id"];
  EXPECT_TRUE(t.ok("update_category", {{"id", a}, {"name", "A"}}).is_null());  // its own name
  // Trimming applies to renames too: " B" becomes B, which the other row holds, and the query
  // below shows that the refusal left both names alone.
  EXPECT_EQ(t.err("update_category", {{"id", a}, {"name", " B"}}),
            "Ya existe una categoria con ese nombre");
  Db db = open_db(t.app());
  EXPECT_EQ(
      testing::column_texts(db, "SELECT name FROM category WHERE id IN (" + std::to_string(a) +
                                    "," + std::to_string(b) + ") ORDER BY id"),
      (std::vector<std::string>{"A", "B"}));
}

TEST(Categories, ListIsInByteOrder) {
  TempApp t;
  for (const char* n : {"abarrotes finos", "Zapateria", "Especias", "\u00c9xitos"})
    t.ok("create_category", {{"name", n}});
  const auto list = names(t.ok("list_categories"));
  auto pos = [&](const std::string& n) {
    return std::find(list.begin(), list.end(), n) - list.begin();
  };
  // 'Z' is 0x5A, 'a' is 0x61 and the first UTF-8 byte of É is 0xC3, so capitals come before small
  // letters and accented ones last.
  EXPECT_LT(pos("Zapateria"), pos("abarrotes finos"));
  EXPECT_LT(pos("abarrotes finos"), pos("\u00c9xitos"));
  EXPECT_LT(pos("Bebidas"), pos("Especias"));
  // Ten defaults and the four names added above.
  EXPECT_EQ(list.size(), 14u);
}

TEST(Categories, RenameAndDeleteByIdAndUnknownIds) {
  TempApp t;
  const std::int64_t id = t.ok("create_category", {{"name", "Temporal"}})["id"];
  EXPECT_TRUE(t.ok("update_category", {{"id", id}, {"name", " Temporada "}}).is_null());
  Db db = open_db(t.app());
  EXPECT_EQ(testing::column_texts(db, "SELECT name FROM category WHERE id = " + std::to_string(id)),
            (std::vector<std::string>{"Temporada"}));
  // Ids that name nothing: the end state is what was asked, so no error.
  EXPECT_TRUE(t.ok("update_category", {{"id", 9999}, {"name", "Nada"}}).is_null());
  EXPECT_TRUE(t.ok("delete_category", {{"id", 9999}}).is_null());
  EXPECT_EQ(testing::scalar_i64(db, "SELECT COUNT(*) FROM category WHERE name = 'Nada'"), 0);
  // A missing name is an error, unlike an empty one, which is a value like any other.
  EXPECT_EQ(t.err("update_category", {{"id", id}}),
            "invalid args `name` for command `update_category`: command update_category missing "
            "required key name");
}

TEST(Categories, DeletingOneLeavesItsProductsUncategorised) {
  TempApp t;
  const std::int64_t cat = t.ok("create_category", {{"name", "Ferreteria"}})["id"];
  for (const char* name : {"Clavos", "Martillo", "Pinzas"}) {
    t.ok("create_product", {{"product",
                             {{"name", name},
                              {"sale_price", 10},
                              {"unit", "pz"},
                              {"is_active", true},
                              {"is_bulk", false},
                              {"category_id", cat}}}});
  }
  Db db = open_db(t.app());
  // An old date on every product makes a later write to updated_at visible: a delete that touched
  // it would lower the count of 3 below.
  db.exec("UPDATE product SET updated_at = '2020-01-01 00:00:00'");
  EXPECT_EQ(t.ok("list_products", {{"categoryId", cat}})["total"], 3);
  EXPECT_TRUE(t.ok("delete_category", {{"id", cat}}).is_null());
  // The category id -1 asks for products without a category.
  EXPECT_EQ(t.ok("list_products", {{"categoryId", -1}})["total"], 3);
  EXPECT_EQ(testing::scalar_i64(
                db, "SELECT COUNT(*) FROM product WHERE updated_at = '2020-01-01 00:00:00'"),
            3);  // products are otherwise untouched
}

TEST(Categories, ADeletedDefaultComesBackAtTheNextStart) {
  TempApp t;
  std::int64_t old_id = 0;
  for (const Json& c : t.ok("list_categories"))
    if (c["name"] == "Bebidas") old_id = c["id"];
  ASSERT_GT(old_id, 0);
  t.ok("delete_category", {{"id", old_id}});
  // Running setup again on the same data stands for the next start.
  ASSERT_FALSE(setup_app(t.app()));
  std::int64_t new_id = 0;
  for (const Json& c : t.ok("list_categories"))
    if (c["name"] == "Bebidas") new_id = c["id"];
  // The default returns as a new row with a higher id, so an id kept from before the delete does
  // not lead to it.
  EXPECT_GT(new_id, old_id);
}

}  // namespace kesto
