/*
 * Supplier commands and supplier-product links are driven through TempApp here, with a Db opened
 * alongside to add products, damage rows or count them. A supplier comes back in two shapes: the
 * full record from create and get, and a shorter list row that adds the amount still owed. The
 * tests fix what is stored as received, how the active flag stays apart from editing, how debt
 * follows from purchase orders, and the exact texts that malformed arguments produce. Within a
 * test, ids returned by earlier calls feed the later ones.
 */
#include <gtest/gtest.h>

#include <limits>

#include "db/connection.h"
#include "db/suppliers.h"
#include "support/catalog_fixture.h"
#include "support/purchase_fixture.h"
#include "support/sql.h"
#include "support/temp_app.h"

namespace kesto {

using testing::add_product;
using testing::po_line;
using testing::purchase;
using testing::scalar_i64;
using testing::supplier_arg;
using testing::TempApp;

namespace {

std::int64_t create(TempApp& t, const std::string& name, Json extra = Json::object()) {
  return t.ok("create_supplier", supplier_arg(nullptr, name, std::move(extra)))["id"];
}

// Keeps the order of the list, so comparing the result also checks the sorting.
std::vector<std::string> names(const Json& list) {
  std::vector<std::string> out;
  for (const Json& s : list) out.push_back(s["name"]);
  return out;
}

// Looks a supplier up through the list, because pending_amount appears only there. A supplier that
// is not listed gives a null Json, which the tests compare with nullptr.
Json listed(TempApp& t, std::int64_t id, bool include_inactive = true) {
  for (const Json& s : t.ok("list_suppliers", {{"includeInactive", include_inactive}}))
    if (s["id"] == id) return s;
  return nullptr;
}

}  // namespace

TEST(Suppliers, CreateTrimsOnlyTheNameAndStartsActive) {
  TempApp t;
  // The id 99 and is_active false are both ignored: the row gets the next id and starts active.
  // The name loses its no-break space along with the plain ones, while the phone keeps its spaces
  // and an empty contact_name stays empty instead of turning null.
  const Json made = t.ok("create_supplier", supplier_arg(99, "  Bimbo\u00a0 ",
                                                         {{"contact_name", ""},
                                                          {"contact_phone", " 55 1234 5678 "},
                                                          {"visit_day", "{\"type\":\"weekly\"}"},
                                                          {"payment_terms", "Contado"},
                                                          {"is_active", false}}));
  const Json expected{{"id", 1},
                      {"name", "Bimbo"},
                      {"contact_name", ""},
                      {"contact_phone", " 55 1234 5678 "},
                      {"visit_day", "{\"type\":\"weekly\"}"},
                      {"payment_terms", "Contado"},
                      {"notes", nullptr},
                      {"is_active", true}};
  EXPECT_EQ(made, expected);
  EXPECT_EQ(t.ok("get_supplier", {{"id", 1}}), expected);
  // The back end refuses no name; the dialog does.
  EXPECT_EQ(t.ok("create_supplier", supplier_arg(nullptr, "   "))["name"], "");
}

TEST(Suppliers, UpdateWritesEverythingButTheActiveFlag) {
  TempApp t;
  const auto id = create(t, "Lala", {{"contact_name", "Rosa"}, {"notes", "Trae crema"}});
  // Deactivating first makes the is_active true sent in the update visible if it were ever
  // written.
  t.ok("delete_supplier", {{"id", id}});
  // An update replaces the whole record, so the contact name and notes set at creation are cleared
  // when they are not sent again.
  EXPECT_TRUE(t.ok("update_supplier", supplier_arg(id, " Lala Norte ",
                                                   {{"contact_phone", "555"}, {"is_active", true}}))
                  .is_null());
  const Json s = t.ok("get_supplier", {{"id", id}});
  EXPECT_EQ(s["name"], "Lala Norte");
  EXPECT_EQ(s["contact_name"], nullptr);  // null clears
  EXPECT_EQ(s["notes"], nullptr);
  EXPECT_EQ(s["contact_phone"], "555");
  EXPECT_EQ(s["is_active"], false);  // only delete/activate move it

  EXPECT_EQ(t.err("update_supplier", supplier_arg(nullptr, "X")), "Supplier ID is required");
  // An id without a row is no error, and the count below shows that no supplier is inserted for
  // it.
  EXPECT_TRUE(t.ok("update_supplier", supplier_arg(777, "Nadie")).is_null());
  Db db = open_db(t.app());
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM supplier"), 1);
  EXPECT_EQ(t.ok("get_supplier", {{"id", 777}}), nullptr);
}

TEST(Suppliers, DeactivationHidesFromTheDefaultListOnly) {
  TempApp t;
  const auto a = create(t, "Alpura");
  const auto b = create(t, "Barcel");
  // Deactivating twice, or with an unknown id, succeeds and answers null, so a repeated call does
  // no harm.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(t.ok("delete_supplier", {{"id", a}}).is_null());
  EXPECT_TRUE(t.ok("delete_supplier", {{"id", 404}}).is_null());
  // Leaving the key out, sending null and sending false all mean the same: active suppliers only.
  for (const Json& args :
       {Json::object(), Json{{"includeInactive", nullptr}}, Json{{"includeInactive", false}}})
    EXPECT_EQ(names(t.ok("list_suppliers", args)), std::vector<std::string>{"Barcel"});
  const Json all = t.ok("list_suppliers", {{"includeInactive", true}});
  EXPECT_EQ(names(all), (std::vector<std::string>{"Alpura", "Barcel"}));
  EXPECT_EQ(all[0]["is_active"], false);
  EXPECT_EQ(all[1]["is_active"], true);
  t.ok("activate_supplier", {{"id", a}});
  EXPECT_EQ(names(t.ok("list_suppliers")), (std::vector<std::string>{"Alpura", "Barcel"}));
  EXPECT_EQ(t.ok("get_supplier", {{"id", b}})["is_active"], true);
}

// Bytes are compared, not letters: capitals come before small letters, and Ángeles goes last
// because its first UTF-8 byte is higher than any ASCII letter.
TEST(Suppliers, ListIsInByteOrderOfTheName) {
  TempApp t;
  for (const char* n : {"bodega", "Zapata", "Ángeles", "Abarrotes", "Zapata"}) create(t, n);
  const Json list = t.ok("list_suppliers");
  EXPECT_EQ(names(list),
            (std::vector<std::string>{"Abarrotes", "Zapata", "Zapata", "bodega", "Ángeles"}));
  EXPECT_LT(list[1]["id"], list[2]["id"]);  // equal names keep one order
  // A list row leaves out contact_name and notes and adds pending_amount, which is 0.0 rather than
  // null for a supplier without orders.
  EXPECT_EQ(list[0], (Json{{"id", 4},
                           {"name", "Abarrotes"},
                           {"contact_phone", nullptr},
                           {"visit_day", nullptr},
                           {"payment_terms", nullptr},
                           {"pending_amount", 0.0},
                           {"is_active", true}}));
}

TEST(Suppliers, PendingAmountSumsTheUnpaidOrders) {
  TempApp t;
  const auto owing = create(t, "Coca");
  const auto paid_up = create(t, "Pepsi");
  const auto idle = create(t, "Sabritas");
  // Both the supplier and the name are Json so that either can be null. One line with quantity 1
  // makes the order's total equal to the given amount.
  auto order = [&](Json supplier, Json name, double total, double paid) {
    return t.ok("create_purchase_order",
                purchase({po_line(nullptr, "Caja", 1, total)}, paid,
                         {{"supplier_id", supplier}, {"supplier_name", name}}))["id"];
  };
  order(owing, nullptr, 100, 40);          // partial: 60
  order(owing, nullptr, 50, 0);            // pending: 50
  order(owing, "Coca-Cola FEMSA", 20, 0);  // another name, the same supplier: 20
  order(owing, nullptr, 30, 30);           // paid: nothing
  order(paid_up, nullptr, 80, 80);
  order(nullptr, "Coca", 999, 0);  // free text counts for nobody
  order(nullptr, nullptr, 999, 0);
  // Orders are matched by supplier id: 60 + 50 + 20 = 130. The order with no id is left out
  // although its name is the supplier's own.
  EXPECT_EQ(listed(t, owing)["pending_amount"], 130.0);
  EXPECT_EQ(listed(t, paid_up)["pending_amount"], 0.0);
  EXPECT_EQ(listed(t, idle)["pending_amount"], 0.0);
  t.ok("delete_supplier", {{"id", owing}});
  EXPECT_EQ(listed(t, owing, true)["pending_amount"], 130.0);  // inactive keeps its debt
  EXPECT_EQ(listed(t, owing, false), nullptr);
}

TEST(Suppliers, RecordReadingFollowsTheBridgeRules) {
  TempApp t;
  // A record may also arrive as an array of its eight values in field order, where index 5 is
  // payment_terms. All eight must be there, while the object form may omit the fields that can be
  // null.
  const Json as_array =
      t.ok("create_supplier", {{"supplier", Json::array({nullptr, "Jumex", nullptr, "555", nullptr,
                                                         "15 días", nullptr, true})}});
  EXPECT_EQ(as_array["payment_terms"], "15 días");
  EXPECT_EQ(t.err("create_supplier", {{"supplier", Json::array({nullptr, "Jumex"})}}),
            "invalid args `supplier` for command `create_supplier`: invalid length 2, expected "
            "struct Supplier with 8 elements");
  EXPECT_EQ(t.err("create_supplier", {{"supplier", {{"name", "Jumex"}}}}),
            "invalid args `supplier` for command `create_supplier`: missing field `is_active`");
  // The text is sent raw because a Json object cannot hold the same key twice.
  EXPECT_EQ(t.err_raw("create_supplier",
                      R"({"supplier": {"name": "A", "name": "B", "is_active": true}})"),
            "invalid args `supplier` for command `create_supplier`: duplicate field `name`");
  // Keys the record does not define are skipped.
  EXPECT_EQ(
      t.ok("create_supplier",
           {{"supplier", {{"name", "Gamesa"}, {"is_active", true}, {"rfc", "XAXX"}}}})["name"],
      "Gamesa");
  // A missing argument of the command is worded differently from a missing field inside a record.
  EXPECT_EQ(t.err("get_supplier", Json::object()),
            "invalid args `id` for command `get_supplier`: command get_supplier missing required "
            "key id");
}

TEST(Suppliers, UnreadableRows) {
  TempApp t;
  const auto id = create(t, "Marinela");
  Db db = open_db(t.app());
  // SQLite keeps a blob as a blob even in a text column, so the name can no longer be read as
  // text.
  db.exec("UPDATE supplier SET name = x'41' WHERE id = 1");
  // The dialog's read answers null rather than an error; the list answers
  // the engine's text rather than a list without the row.
  EXPECT_EQ(t.ok("get_supplier", {{"id", id}}), nullptr);
  // The index in the message counts columns from zero, and name follows id.
  EXPECT_EQ(t.err("list_suppliers"), "Invalid column type Blob at index: 1, name: name");
}

TEST(SupplierProducts, LinksAreReplacedAndListedByProductName) {
  TempApp t;
  const auto s = create(t, "Bimbo");
  std::int64_t pan = 0, gansito = 0;
  {
    Db db = open_db(t.app());
    pan = add_product(db, "Pan blanco", 40);
    gansito = add_product(db, "Gansito", 18);
  }
  auto link = [&](std::int64_t product, Json cost, Json sku) {
    return t.ok("link_supplier_product", {{"input",
                                           {{"supplier_id", s},
                                            {"product_id", product},
                                            {"supplier_cost", cost},
                                            {"supplier_sku", sku}}}});
  };
  // A supplier without links and an unknown supplier both give an empty array, so a caller cannot
  // tell them apart here.
  EXPECT_EQ(t.ok("get_supplier_products", {{"supplierId", s}}), Json::array());
  EXPECT_EQ(t.ok("get_supplier_products", {{"supplierId", 404}}), Json::array());
  // The supplier's code is stored with its spaces, unlike the supplier name.
  EXPECT_TRUE(link(pan, 31.5, " PB-680 ").is_null());
  link(gansito, -2, nullptr);  // any cost passes
  link(pan, nullptr, "PB-1");  // the second link of a pair replaces the first
  // Gansito was added after Pan blanco but comes first, since the list goes by product name. The
  // second link replaced the whole pair, so the cost of 31.5 is now null rather than kept.
  EXPECT_EQ(t.ok("get_supplier_products", {{"supplierId", s}}),
            (Json::array({{{"supplier_id", s},
                           {"product_id", gansito},
                           {"product_name", "Gansito"},
                           {"supplier_cost", -2.0},
                           {"supplier_sku", nullptr}},
                          {{"supplier_id", s},
                           {"product_id", pan},
                           {"product_name", "Pan blanco"},
                           {"supplier_cost", nullptr},
                           {"supplier_sku", "PB-1"}}})));
  // A cost of 0 must come back as 0.0 and not as null, which stands for no cost given.
  link(pan, 0, " PB-680 ");
  {
    Db db = open_db(t.app());
    EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM supplier_product"), 2);
    // A renamed, deactivated product stays listed, under its new name.
    db.exec("UPDATE product SET name = 'Atole', is_active = 0 WHERE name = 'Pan blanco'");
  }
  // The name is read from the product when listing, not copied when linking. Atole sorts before
  // Gansito, so the renamed product moves to index 0.
  const Json linked = t.ok("get_supplier_products", {{"supplierId", s}});
  EXPECT_EQ(linked[0]["product_name"], "Atole");
  EXPECT_EQ(linked[0]["supplier_sku"], " PB-680 ");
  EXPECT_EQ(linked[0]["supplier_cost"], 0.0);

  EXPECT_TRUE(
      t.ok("unlink_supplier_product", {{"supplierId", s}, {"productId", gansito}}).is_null());
  // Unlinking a pair that is already gone answers null as well, and the other link stays.
  EXPECT_TRUE(
      t.ok("unlink_supplier_product", {{"supplierId", s}, {"productId", gansito}}).is_null());
  EXPECT_EQ(t.ok("get_supplier_products", {{"supplierId", s}}).size(), 1u);
}

TEST(SupplierProducts, UnknownSupplierOrProductAndBadInputChangeNothing) {
  TempApp t;
  const auto s = create(t, "Bimbo");
  std::int64_t pan = 0;
  {
    Db db = open_db(t.app());
    pan = add_product(db, "Pan", 40);
  }
  // The cost and code are left out on purpose: both are optional, so these inputs are read without
  // error and are refused only by the database.
  const Json to_nobody{{"input", {{"supplier_id", 404}, {"product_id", pan}}}};
  const Json to_nothing{{"input", {{"supplier_id", s}, {"product_id", 404}}}};
  // SQLite does not say which key failed, so an unknown supplier and an unknown product give the
  // same text.
  EXPECT_EQ(t.err("link_supplier_product", to_nobody), "FOREIGN KEY constraint failed");
  EXPECT_EQ(t.err("link_supplier_product", to_nothing), "FOREIGN KEY constraint failed");
  EXPECT_EQ(t.err("link_supplier_product", {{"input", Json::array({s, pan, 1})}}),
            "invalid args `input` for command `link_supplier_product`: invalid length 3, expected "
            "struct LinkSupplierProductInput with 4 elements");
  EXPECT_EQ(t.err("link_supplier_product", {{"input", {{"supplier_id", s}}}}),
            "invalid args `input` for command `link_supplier_product`: missing field `product_id`");
  // Through the bridge no infinity arrives (the JSON reader refuses 1e400);
  // the body refuses one all the same rather than store it.
  EXPECT_EQ(t.err_raw("link_supplier_product",
                      R"({"input": {"supplier_id": 1, "product_id": 1, "supplier_cost": 1e400}})"),
            "invalid args `input` for command `link_supplier_product`: number out of range");
  // The function is called directly because JSON has no way to carry an infinity. The supplier and
  // product are valid, so only the cost can cause the refusal, and ADD_FAILURE makes the test fail
  // if nothing is thrown.
  try {
    link_supplier_product(t.app(), {s, pan, std::numeric_limits<double>::infinity(), "X"});
    ADD_FAILURE() << "an infinite cost was stored";
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "El costo del proveedor está fuera de rango");
  }
  // The empty table covers all the refused calls above at once.
  Db db = open_db(t.app());
  EXPECT_EQ(scalar_i64(db, "SELECT COUNT(*) FROM supplier_product"), 0);
}

}  // namespace kesto
