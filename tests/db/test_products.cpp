/*
 * Exercises the product commands through a temporary app: creating, updating, activating, pricing,
 * listing and searching. Small helpers build a valid product record, send it to create_product and
 * pull names or row counts out of the results. Most checks compare the JSON answers, and many also
 * query the tables to see what was or was not written. The searches are further compared with a
 * plain reference query, and the plans SQLite chooses for the search and list statements are
 * checked against the indexes they should use.
 */
#include <gtest/gtest.h>

#include <limits>

#include "db/connection.h"
#include "db/products.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::scalar_i64;
using testing::TempApp;

namespace {

// A record with just the basic fields; optional ones such as barcode are absent, not null. Keys in
// `extra` are added or replace the base ones, so {"unit": "kg"} overrides "pz".
Json product(const std::string& name, Json extra = Json::object()) {
  Json p = {{"name", name},
            {"sale_price", 12.5},
            {"unit", "pz"},
            {"is_active", true},
            {"is_bulk", false}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

// Goes through the command rather than SQL, so the product also gets its stock row and, with an
// opening stock above zero, a first movement.
std::int64_t create(TempApp& t, const std::string& name, Json extra = Json::object()) {
  return t.ok("create_product", {{"product", product(name, std::move(extra))}})["id"];
}

std::vector<std::string> item_names(const Json& items) {
  std::vector<std::string> out;
  for (const Json& i : items) out.push_back(i["name"]);
  return out;
}

// A table name cannot be a bound parameter, so it is joined into the text; pass literals only.
std::int64_t rows(TempApp& t, const char* table) {
  Db db = open_db(t.app());
  return scalar_i64(db, std::string("SELECT COUNT(*) FROM ") + table);
}

}  // namespace

TEST(Products, CreateAnswersTheStoredRecord) {
  TempApp t;
  // The name has blanks at both ends, the last a no-break space, and must come back trimmed. The
  // barcode has blanks too and must come back exactly as sent.
  const Json in = product("  Coca Cola 600 ml\u00a0", {{"barcode", " 7501055300075 "},
                                                       {"cost_price", 9.8},
                                                       {"brand", "Coca"},
                                                       {"category_id", 1},
                                                       {"min_stock", 6},
                                                       {"initial_stock", 12.5},
                                                       {"id", 777}});
  const Json out = t.ok("create_product", {{"product", in}});
  const std::int64_t id = out["id"];
  // Optional fields that were not sent, such as supplier_id and description, are answered as null
  // rather than left out.
  EXPECT_EQ(out, (Json{{"id", id},
                       {"barcode", " 7501055300075 "},
                       {"name", "Coca Cola 600 ml"},
                       {"sale_price", 12.5},
                       {"cost_price", 9.8},
                       {"brand", "Coca"},
                       {"supplier_id", nullptr},
                       {"category_id", 1},
                       {"description", nullptr},
                       {"unit", "pz"},
                       {"min_stock", 6.0},
                       {"is_active", true},
                       {"is_bulk", false},
                       {"initial_stock", 12.5}}));
  Json stored = out;
  // The opening stock appears in the answer to a creation only; reading the product later gives
  // null there, with every other field equal.
  stored["initial_stock"] = nullptr;
  EXPECT_EQ(t.ok("get_product", {{"id", id}}), stored);
  // An id with no product answers null and is not an error.
  EXPECT_TRUE(t.ok("get_product", {{"id", id + 1}}).is_null());
}

// The stock row is written in each case, the movement only when the settled quantity is above
// zero. -5 is stored as 0 without a movement, 0.1 + 0.2 settles to 0.3 with one, and 1e-9 rounds
// to 0 without one.
TEST(Products, OpeningStockWritesTheStockRowAndAtMostOneMovement) {
  struct Case {
    Json initial;
    double stock;
    int movements;
  } cases[] = {{nullptr, 0, 0}, {0, 0, 0},           {-5, 0, 0},
               {12.5, 12.5, 1}, {0.1 + 0.2, 0.3, 1}, {1e-9, 0, 0}};
  TempApp t;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.initial.dump());
    Json extra = Json::object();
    // The null case leaves the key out altogether, so it tests an absent opening stock.
    if (!c.initial.is_null()) extra["initial_stock"] = c.initial;
    const Json out =
        t.ok("create_product", {{"product", product("p" + std::to_string(n++), extra)}});
    // The answer gives the amount stored, not the one sent: 0 for -5.
    EXPECT_EQ(out["initial_stock"], c.stock);
    Db db = open_db(t.app());
    const std::string id = std::to_string(out["id"].get<std::int64_t>());
    Statement st = db.prepare("SELECT quantity FROM stock WHERE product_id = " + id);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.get_f64(0), c.stock);
    Statement mv = db.prepare(
        "SELECT type, quantity, reason, previous_stock, new_stock, reference_id "
        "FROM inventory_movement WHERE product_id = " +
        id);
    // The loop checks what each movement says but would pass with none at all; the count after it
    // settles how many there are.
    int count = 0;
    while (mv.step()) {
      ++count;
      EXPECT_EQ(mv.get_text(0), "initial");
      EXPECT_EQ(mv.get_f64(1), c.stock);
      EXPECT_EQ(mv.get_text(2), "Stock inicial al crear el producto");
      EXPECT_EQ(mv.get_f64(3), 0.0);
      EXPECT_EQ(mv.get_f64(4), c.stock);
      EXPECT_TRUE(mv.is_null(5));
    }
    EXPECT_EQ(count, c.movements);
  }
}

// Creating a product touches three tables, so a refusal must undo what was already written in
// each. Several cases carry an opening stock of 3, so a stray stock row or movement would show as
// well.
TEST(Products, RefusedCreationsLeaveNothing) {
  TempApp t;
  create(t, "Uno", {{"barcode", "750"}, {"initial_stock", 3}});
  create(t, "SinCodigo1");
  create(t, "SinCodigo2");  // several products may lack a barcode
  // An empty barcode is a value like any other and can be used once, while null barcodes do not
  // clash in a unique index. "Vacio2" below is refused for that reason.
  create(t, "Vacio1", {{"barcode", ""}});
  // Taken after the four accepted products, so any difference at the end comes from the refused
  // ones.
  const auto before =
      std::tuple(rows(t, "product"), rows(t, "stock"), rows(t, "inventory_movement"));
  struct Case {
    Json product;
    std::string text;
  } cases[] = {
      {product("Dos", {{"barcode", "750"}, {"initial_stock", 3}}),
       "Ya existe un producto con ese codigo de barras"},
      {product("Vacio2", {{"barcode", ""}}), "Ya existe un producto con ese codigo de barras"},
      {product("Tres", {{"category_id", 9999}, {"initial_stock", 3}}),
       "FOREIGN KEY constraint failed"},
      {product("Cuatro", {{"supplier_id", 9999}}), "FOREIGN KEY constraint failed"},
      {product("Cinco", {{"initial_stock", 1e308}}), "Cantidad de stock fuera de rango"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.err("create_product", {{"product", c.product}}), c.text);
  EXPECT_EQ(before,
            std::tuple(rows(t, "product"), rows(t, "stock"), rows(t, "inventory_movement")));
}

// Messages differ by where the fault lies: a missing top-level argument is reported as a missing
// key of the command, a missing part of a record as a missing field. Values are not converted: "1"
// is no integer and 1 is no boolean.
TEST(Products, ArgumentErrorsNameTheKeyAndTheReason) {
  TempApp t;
  Json no_name = product("x");
  no_name.erase("name");
  struct Case {
    const char* command;
    Json args;
    const char* text;
  } cases[] = {
      {"get_product",
       {{"id", "1"}},
       "invalid args `id` for command `get_product`: invalid type: string \"1\", expected i64"},
      {"get_product",
       {{"id", 1.5}},
       "invalid args `id` for command `get_product`: invalid type: floating point `1.5`, expected "
       "i64"},
      {"get_product", Json::object(),
       "invalid args `id` for command `get_product`: command get_product missing required key id"},
      {"create_product",
       {{"product", no_name}},
       "invalid args `product` for command `create_product`: missing field `name`"},
      {"create_product",
       {{"product", product("x", {{"is_bulk", 1}})}},
       "invalid args `product` for command `create_product`: invalid type: integer `1`, expected a "
       "boolean"},
      {"quick_create_product",
       {{"product", {{"name", "x"}}}},
       "invalid args `product` for command `quick_create_product`: missing field `sale_price`"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.err(c.command, c.args), c.text) << c.command;
  // Arguments are read before anything is written, so the failed creations leave the table empty.
  EXPECT_EQ(rows(t, "product"), 0);
  // A record may also come as an array of its fields in order.
  const Json arr = t.ok("quick_create_product", {{"product", Json::array({"Chicle", nullptr, 1})}});
  // The array gave name, barcode and price in that order, with null for the barcode.
  EXPECT_EQ(arr["name"], "Chicle");
  EXPECT_TRUE(t.ok("quick_update_price", {{"id", arr["id"]}, {"salePrice", 2}}).is_null());
}

// An update replaces the whole record: a field left out is cleared, not kept. Stock is the
// exception, since it changes only through commands that write a movement, so the 99 sent as
// initial_stock has no effect.
TEST(Products, UpdateOverwritesEveryColumnButStock) {
  TempApp t;
  const std::int64_t id =
      create(t, "Arroz", {{"barcode", "111"}, {"cost_price", 20}, {"initial_stock", 4}});
  create(t, "Frijol", {{"barcode", "222"}});
  Db db = open_db(t.app());
  // Stored times have whole seconds, so an update right after the creation could carry the same
  // time. Moving both columns to 2020 makes any later change visible.
  db.exec(
      "UPDATE product SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 00:00:00'");

  Json changed = product(
      " Arroz SOS 1 kg ",
      {{"id", id}, {"barcode", "333"}, {"is_bulk", true}, {"unit", "kg"}, {"initial_stock", 99}});
  EXPECT_TRUE(t.ok("update_product", {{"product", changed}}).is_null());
  const Json got = t.ok("get_product", {{"id", id}});
  EXPECT_EQ(got["name"], "Arroz SOS 1 kg");
  EXPECT_EQ(got["barcode"], "333");
  EXPECT_TRUE(got["cost_price"].is_null());  // absent clears
  EXPECT_EQ(got["is_bulk"], true);
  // The quantity is still the 4 from creation, and the single movement below is the opening one.
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM stock WHERE quantity = 4"), 1);
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM inventory_movement"), 1);
  // Exactly one row has moved on, so "Frijol" was not touched. Times in this format compare
  // correctly as text.
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM product WHERE updated_at > created_at"), 1);

  // 222 belongs to "Frijol", so taking it over must fail with the same text a creation gives.
  changed["barcode"] = "222";
  EXPECT_EQ(t.err("update_product", {{"product", changed}}),
            "Ya existe un producto con ese codigo de barras");
  // A null id is refused before the update, unlike an id that matches no product.
  changed["id"] = nullptr;
  EXPECT_EQ(t.err("update_product", {{"product", changed}}), "Product ID is required");
  // An id that names no product: the program never deletes products, so
  // this only happens to a caller holding a made-up id; nothing changes.
  changed["id"] = 9999;
  // A free barcode, so that finding none afterwards shows the update did not insert a new product.
  changed["barcode"] = "444";
  EXPECT_TRUE(t.ok("update_product", {{"product", changed}}).is_null());
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM product WHERE barcode = '444'"), 0);
}

// updated_at must move with each change to the product's own data. There is a single product, and
// its time goes back to a fixed past value before each step.
TEST(Products, ActivationAndPriceChangesMoveTheChangeClock) {
  TempApp t;
  const std::int64_t id = create(t, "Atun");
  Db db = open_db(t.app());
  auto reset = [&] { db.exec("UPDATE product SET updated_at = '2020-01-01 00:00:00'"); };
  // Means that exactly one product changed since the last reset; it relies on reset having run
  // first.
  auto touched = [&] {
    return scalar_i64(
               db, "SELECT COUNT(*) FROM product WHERE updated_at <> '2020-01-01 00:00:00'") == 1;
  };
  reset();
  t.ok("deactivate_product", {{"id", id}});
  EXPECT_TRUE(touched());
  EXPECT_EQ(t.ok("get_product", {{"id", id}})["is_active"], false);  // inactive still answered
  reset();
  t.ok("activate_product", {{"id", id}});
  EXPECT_TRUE(touched());
  reset();
  t.ok("quick_update_price", {{"id", id}, {"salePrice", 19.9}});
  EXPECT_TRUE(touched());
  EXPECT_EQ(t.ok("get_product", {{"id", id}})["sale_price"], 19.9);
  reset();
  t.ok("quick_update_stock", {{"id", id}, {"newQuantity", 3}, {"reason", "r"}});
  EXPECT_FALSE(touched());  // stock is not product data
  // An id that matches nothing is answered like a success, with null, by all three commands.
  for (const char* cmd : {"activate_product", "deactivate_product"})
    EXPECT_TRUE(t.ok(cmd, {{"id", 9999}}).is_null());
  EXPECT_TRUE(t.ok("quick_update_price", {{"id", 9999}, {"salePrice", 1}}).is_null());
}

// The quick form behaves differently from create_product in two ways: it keeps the blanks around
// the name, and a repeated barcode gives the database's own message rather than the Spanish one.
TEST(Products, QuickCreation) {
  TempApp t;
  create(t, "Existente", {{"barcode", "123"}});
  const Json out =
      t.ok("quick_create_product",
           {{"product", {{"name", " Chicles "}, {"barcode", "999"}, {"sale_price", 3}}}});
  EXPECT_EQ(out, (Json{{"id", out["id"]},
                       {"barcode", "999"},
                       {"name", " Chicles "},
                       {"sale_price", 3.0},
                       {"cost_price", nullptr},
                       {"unit", "pz"},
                       {"is_bulk", false},
                       {"stock_quantity", 0.0}}));
  EXPECT_EQ(t.ok("get_product", {{"id", out["id"]}})["name"], " Chicles ");  // not trimmed
  // The product starts at 0, so there is no movement to record.
  EXPECT_EQ(rows(t, "inventory_movement"), 0);
  EXPECT_EQ(t.err("quick_create_product",
                  {{"product", {{"name", "Otro"}, {"barcode", "123"}, {"sale_price", 3}}}}),
            "UNIQUE constraint failed: product.barcode");
  // "Existente" and the chewing gum; the refused one left no row.
  EXPECT_EQ(rows(t, "product"), 2);
}

// Names sort by byte value, so capitals come before small letters and "clavos" is last, after
// "Pinzas 50%". `total` counts every match whatever the page, while `items` holds only the rows of
// the page.
TEST(ProductList, FiltersPagingAndDefaults) {
  TempApp t;
  const std::int64_t cat = t.ok("create_category", {{"name", "Ferreteria"}})["id"];
  create(t, "clavos", {{"category_id", cat}, {"barcode", "ABC-1"}});
  create(t, "Martillo", {{"category_id", cat}});
  create(t, "Pinzas 50%", {{"initial_stock", 2}});
  create(t, "Caf\u00e9", {{"barcode", "x y"}});
  create(t, "Apagado", {{"is_active", false}});
  Db db = open_db(t.app());
  // Leaves one product without a stock row: the list must still show it, with null for the
  // quantity rather than 0.
  db.exec("DELETE FROM stock WHERE product_id = (SELECT id FROM product WHERE name = 'Martillo')");

  // Without arguments the list shows active products, page 1, 50 to a page, so "Apagado" is
  // missing and the total is 4 of 5.
  const Json all = t.ok("list_products");
  EXPECT_EQ(all["total"], 4);
  EXPECT_EQ(all["page"], 1);
  EXPECT_EQ(all["per_page"], 50);
  EXPECT_EQ(item_names(all["items"]),
            (std::vector<std::string>{"Caf\u00e9", "Martillo", "Pinzas 50%", "clavos"}));
  EXPECT_TRUE(all["items"][1]["stock_quantity"].is_null());
  EXPECT_EQ(all["items"][1]["category_name"], "Ferreteria");
  EXPECT_EQ(all["items"][2]["stock_quantity"], 2.0);
  // A null argument means the same as one left out.
  EXPECT_EQ(t.ok("list_products", {{"activeOnly", nullptr}, {"page", nullptr}}), all);

  // Category -1 stands for products without a category. Search text goes into a LIKE pattern, so
  // "a%o" finds an a followed later by an o, as in "Martillo" and "clavos", and "_" fits any name
  // with at least one character. With perPage 2, page 2 skips two rows and shows the third and
  // fourth. The largest page number would overflow 64 bits if multiplied by 50 and must give an
  // empty page; numbers below 1 give the first.
  struct Case {
    Json args;
    std::vector<std::string> names;
    int total;
  } cases[] = {
      {{{"activeOnly", false}}, {"Apagado", "Caf\u00e9", "Martillo", "Pinzas 50%", "clavos"}, 5},
      {{{"categoryId", cat}}, {"Martillo", "clavos"}, 2},
      {{{"categoryId", -1}}, {"Caf\u00e9", "Pinzas 50%"}, 2},
      {{{"categoryId", -1}, {"activeOnly", false}}, {"Apagado", "Caf\u00e9", "Pinzas 50%"}, 3},
      {{{"search", ""}}, {"Caf\u00e9", "Martillo", "Pinzas 50%", "clavos"}, 4},
      {{{"search", " "}}, {"Caf\u00e9", "Pinzas 50%"}, 2},  // blank inside a barcode or name
      {{{"search", "CLAV"}}, {"clavos"}, 1},                // ASCII letters ignore case
      {{{"search", "c-1"}}, {"clavos"}, 1},                 // anywhere inside the barcode
      {{{"search", "cafe"}}, {}, 0},                        // accents only exactly
      {{{"search", "a%o"}}, {"Martillo", "clavos"}, 2},     // % is a wildcard
      {{{"search", "50%"}}, {"Pinzas 50%"}, 1},
      {{{"search", "_"}}, {"Caf\u00e9", "Martillo", "Pinzas 50%", "clavos"}, 4},
      {{{"search", "l"}, {"categoryId", cat}, {"perPage", 1}}, {"Martillo"}, 2},
      {{{"search", "l"}, {"categoryId", cat}, {"perPage", 1}, {"page", 2}}, {"clavos"}, 2},
      {{{"perPage", 2}, {"page", 2}}, {"Pinzas 50%", "clavos"}, 4},
      {{{"perPage", 2}, {"page", 3}}, {}, 4},
      {{{"perPage", 3}, {"page", 2}}, {"clavos"}, 4},  // a short page: the rows before it and on it
      {{{"search", "a"}, {"perPage", 3}, {"page", 2}}, {"clavos"}, 4},
      {{{"search", "a"}, {"perPage", 2}, {"page", 3}}, {}, 4},  // past the end: counted
      {{{"perPage", 0}}, {}, 4},
      {{{"perPage", -1}}, {"Caf\u00e9", "Martillo", "Pinzas 50%", "clavos"}, 4},  // no limit
      {{{"page", 0}, {"perPage", 2}}, {"Caf\u00e9", "Martillo"}, 4},
      {{{"page", std::numeric_limits<std::int64_t>::max()}, {"perPage", 50}}, {}, 4},
      {{{"page", std::numeric_limits<std::int64_t>::min()}, {"perPage", 50}},
       {"Caf\u00e9", "Martillo", "Pinzas 50%", "clavos"},
       4},
  };
  for (const Case& c : cases) {
    const Json page = t.ok("list_products", c.args);
    EXPECT_EQ(item_names(page["items"]), c.names) << c.args.dump();
    EXPECT_EQ(page["total"], c.total) << c.args.dump();
  }
  const Json paged = t.ok("list_products", {{"perPage", 2}, {"page", 2}});
  EXPECT_EQ(paged["page"], 2);
  EXPECT_EQ(paged["per_page"], 2);
}

// An exact barcode match comes first, then names that contain the text, in name order. "7501" thus
// gives "Agua" by barcode before "Galletas 7501" and "Pan 7501 integral" by name. The inactive
// products appear in neither part.
TEST(ProductSearch, ExactBarcodeFirstThenNamesActiveOnly) {
  TempApp t;
  create(t, "Pan 7501 integral");
  create(t, "Agua", {{"barcode", "7501"}});
  create(t, "Galletas 7501");
  create(t, "Viejo 7501", {{"is_active", false}});
  create(t, "Apagado", {{"barcode", "8000"}, {"is_active", false}});
  create(t, "Pesado",
         {{"barcode", "2000"}, {"is_bulk", true}, {"unit", "kg"}, {"initial_stock", 1.5}});
  create(t, "Con blancos", {{"barcode", " 3000 "}});

  auto names = [&](Json args) { return item_names(t.ok("search_products", args)); };
  using V = std::vector<std::string>;
  EXPECT_EQ(names({{"query", "7501"}}), (V{"Agua", "Galletas 7501", "Pan 7501 integral"}));
  // The limit covers both parts together: the barcode match uses one place and leaves one for a
  // name.
  EXPECT_EQ(names({{"query", "7501"}, {"limit", 2}}), (V{"Agua", "Galletas 7501"}));
  EXPECT_EQ(names({{"query", "7501"}, {"limit", 1}}), (V{"Agua"}));
  EXPECT_EQ(names({{"query", "7501"}, {"limit", 0}}), V{});
  // A negative limit means no limit, and 0 above means no rows.
  EXPECT_EQ(names({{"query", "7501"}, {"limit", -1}}),
            (V{"Agua", "Galletas 7501", "Pan 7501 integral"}));
  EXPECT_EQ(names({{"query", "750"}}),
            (V{"Galletas 7501", "Pan 7501 integral"}));  // no partial barcode
  EXPECT_EQ(names({{"query", "8000"}}), V{});
  EXPECT_EQ(names({{"query", "apag"}}), V{});

  // The barcode lookup answers one record or null, never a list, and includes the current stock.
  const Json bulk = t.ok("find_product_by_barcode", {{"barcode", "2000"}});
  EXPECT_EQ(bulk, (Json{{"id", bulk["id"]},
                        {"barcode", "2000"},
                        {"name", "Pesado"},
                        {"sale_price", 12.5},
                        {"cost_price", nullptr},
                        {"unit", "kg"},
                        {"is_bulk", true},
                        {"stock_quantity", 1.5}}));
  EXPECT_EQ(t.ok("find_product_by_barcode", {{"barcode", "7501"}})["name"], "Agua");
  EXPECT_TRUE(t.ok("find_product_by_barcode", {{"barcode", "Galletas"}}).is_null());  // name only
  EXPECT_TRUE(t.ok("find_product_by_barcode", {{"barcode", "8000"}}).is_null());      // inactive
  EXPECT_TRUE(t.ok("find_product_by_barcode", {{"barcode", "3000"}}).is_null());
  EXPECT_EQ(t.ok("find_product_by_barcode", {{"barcode", " 3000 "}})["name"], "Con blancos");
  // Blanks are not trimmed on either side: a code stored with blanks needs them in the query, and
  // one stored without them is not found with one in front.
  EXPECT_TRUE(t.ok("find_product_by_barcode", {{"barcode", " 2000"}}).is_null());
}

// The searches answer exactly what one plain query over the whole table
// answers (exact barcode first, then names), for a spread of queries.
TEST(ProductSearch, SameAnswersAsTheSingleQueryForm) {
  TempApp t;
  const char* names[] = {"Leche Lala 1 l", "leche deslactosada", "Lechera",          "Pan blanco",
                         "Pan Bimbo",      "Agua 1 l",           "Caf\u00e9 molido", "50% extra",
                         "Queso_fresco",   "1234 galletas"};
  // Products 0, 3, 6 and 9 get no barcode, the others 1230 plus their position. Product 4 has
  // barcode 1234 and is inactive, so searching "1234" must skip it and find only "1234 galletas"
  // by name.
  int i = 0;
  for (const char* n : names) {
    Json extra = {{"barcode", i % 3 == 0 ? Json(nullptr) : Json(std::to_string(1230 + i))}};
    if (i == 4) extra["is_active"] = false;
    create(t, n, extra);
    ++i;
  }
  Db db = open_db(t.app());
  // States the expected behaviour in one statement: active only, exact barcode ahead of names,
  // then name and id. The id settles ties, so the order is fully determined and the two lists can
  // be compared element by element. The query text goes into LIKE unescaped, so % and _ act as
  // wildcards here as well.
  const std::string reference =
      "SELECT p.id FROM product p LEFT JOIN stock s ON s.product_id = p.id WHERE p.is_active = 1 "
      "AND (p.barcode = ?1 OR p.name LIKE '%' || ?1 || '%') "
      "ORDER BY CASE WHEN p.barcode = ?1 THEN 0 ELSE 1 END, p.name, p.id LIMIT ?2";
  // The spread includes both letter cases, wildcards, the empty text, which every name contains,
  // barcodes with and without an active product, and "1234 " with a blank, which fits a name but
  // no barcode.
  for (const char* q : {"leche", "LECHE", "1234", "1231", "1232", "1234 ", "Pan", "l", "", "%", "_",
                        "50%", "caf", "1", "1238"}) {
    for (int limit : {1, 3, 20}) {
      std::vector<std::int64_t> expected;
      Statement st = db.prepare(reference);
      st.bind(1, q).bind(2, limit);
      while (st.step()) expected.push_back(st.get_i64(0));
      std::vector<std::int64_t> got;
      for (const Json& r : t.ok("search_products", {{"query", q}, {"limit", limit}}))
        got.push_back(r["id"]);
      EXPECT_EQ(got, expected) << q << " " << limit;
    }
    const Json found = t.ok("find_product_by_barcode", {{"barcode", q}});
    // The reference puts an exact barcode first, so its top row alone decides whether there is
    // one.
    Statement st = db.prepare(reference);
    st.bind(1, q).bind(2, 1);
    std::optional<std::int64_t> expected;
    // The top row may be a name match only, as for "leche". Its barcode is therefore read back and
    // compared, and anything but equality means the lookup should answer null.
    if (st.step() && !st.is_null(0)) {
      Statement b = db.prepare("SELECT barcode FROM product WHERE id = ?1");
      b.bind(1, st.get_i64(0));
      if (b.step() && !b.is_null(0) && b.get_text(0) == q) expected = st.get_i64(0);
    }
    EXPECT_EQ(found.is_null() ? std::nullopt : std::optional<std::int64_t>(found["id"]), expected)
        << q;
  }
}

TEST(ProductSearch, LookupsUseTheIndexes) {
  TempApp t;
  Db db = open_db(t.app());
  // Asks SQLite how it would run a statement, without running it; the fourth column of each answer
  // row is the readable description.
  auto plan = [&](std::string_view sql) {
    std::string out;
    Statement st = db.prepare("EXPLAIN QUERY PLAN " + std::string(sql));
    st.bind(1, "x");
    // The second parameter is bound only if the statement has one, as SQLite refuses an index
    // beyond its parameters.
    if (sql.find("?2") != std::string_view::npos) st.bind(2, 8);
    while (st.step()) out += st.get_text(3) + "\n";
    return out;
  };
  const std::string barcode = plan(kBarcodeMatchSql);
  // The description must show a seek by barcode, not a walk over the index or the table.
  EXPECT_NE(barcode.find("USING INDEX idx_product_barcode (barcode=?)"), std::string::npos)
      << barcode;
  const std::string name = plan(kNameSearchSql);
  EXPECT_NE(name.find("idx_product_name"), std::string::npos) << name;
  // SQLite reports a separate sorting step as a temporary B-tree, so its absence means the index
  // supplies the order.
  EXPECT_EQ(name.find("TEMP B-TREE"), std::string::npos) << name;  // rows come in name order
}

}  // namespace kesto

namespace kesto {
namespace {

// The list at a hundred thousand products: a page walks the name-and-
// filters index in name order, testing each entry in the index, so no row is
// read but those answered and nothing is sorted; a narrowed count never
// reads a row either.
TEST(ProductList, PagesAndCountsStayInTheNameIndex) {
  TempApp t;
  Db db = open_db(t.app());
  auto plan = [&](const std::string& sql) { return testing::query_plan(db, sql); };
  const std::optional<std::string> none, text = "coca";
  // Category 4 need not exist: the statements are only planned, so no rows are needed.
  const std::optional<std::int64_t> all, one = 4, uncategorised = kUncategorised;
  struct Case {
    std::optional<std::string> search;
    std::optional<std::int64_t> category;
    bool active_only;
  } cases[] = {
      {none, all, true},
      {text, all, true},
      {text, all, false},
      {none, one, true},
      {text, one, true},
      {none, uncategorised, true},
      {text, uncategorised, false},
  };
  // Plans both statements for several mixes of search text, category and active flag. Each mix may
  // produce different SQL, and one that misses the index would slow only that kind of list.
  for (const Case& c : cases) {
    ProductListQuery q;
    q.search = c.search;
    q.category_id = c.category;
    q.active_only = c.active_only;
    // The SQL is taken from product_list_sql rather than written out here, so the plans follow any
    // change made there.
    const ProductListSql sql = product_list_sql(q);
    const std::string page = plan(sql.page);
    // SCAN with this index means a walk through it in name order, which lets a page stop as soon
    // as it is full.
    EXPECT_NE(page.find("SCAN p USING INDEX idx_product_name_filters"), std::string::npos)
        << sql.page << "\n"
        << page;
    EXPECT_EQ(page.find("TEMP B-TREE"), std::string::npos) << page;
    // A count with neither search nor category is not narrowed by them, so its plan is left open.
    if (c.search || c.category) {
      const std::string count = plan(sql.count);
      // COVERING means that every column the count needs is in the index. The page statement is
      // not held to this, since it has to read the rows it answers.
      EXPECT_NE(count.find("COVERING INDEX idx_product_name_filters"), std::string::npos)
          << sql.count << "\n"
          << count;
    }
  }
}

}  // namespace
}  // namespace kesto
