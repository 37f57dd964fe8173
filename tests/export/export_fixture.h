// One day at the shop that fills every report sheet, made through the real
// commands (sales of every method, a cancellation, cash movements, customer
// payments, a stock adjustment) and, for the purchases, through plain SQL
// against the supplier tables:
//
//   sales       1 cash, 2 card, 3 transfer (with a line outside the catalogue),
//               4 terminal, 5 mixed, 6 credit (Doña Mary), 7 cash cancelled
//               lines: 2 + 1 + 2 + 1 + 2 + 1 + 1 = 10
//   cash        one session (left open), an entry and a withdrawal
//   purchases   #1 from "Dulces Pepe" (a registered supplier), paid in
//               transfer, 2 lines; #2 free text "Mercado", no method,
//               partially paid, 1 line
//   customers   Doña Mary (owes), Don Beto (inactive, nothing owed); one
//               payment by Doña Mary
//   products    Coca 600, Pan blanco, Queso Oaxaca (kg), Jabón (no stock row)
//   movements   the sales' lines with a product (9), the cancellation's (1),
//               the purchase lines with a product (2), one adjustment (1):
//               13 on top of the opening stock, which has none
#pragma once

#include <cstdint>
#include <string>

#include "db/connection.h"
#include "support/catalog_fixture.h"
#include "support/sales_fixture.h"
#include "support/temp_app.h"

namespace kesto::testing {

struct SeededDay {
  std::string today;  // yyyy-mm-dd, local
  std::int64_t coca = 0, pan = 0, queso = 0, jabon = 0;
  std::int64_t cancelled_sale = 0;
  std::int64_t purchase_1 = 0, purchase_2 = 0;
};

inline SeededDay seed_day(TempApp& t) {
  SeededDay d;
  Db db = open_db(t.app());
  {
    Statement st = db.prepare("SELECT date('now', 'localtime')");
    st.step();
    d.today = st.get_text(0);
  }
  db.exec("INSERT INTO store (name) VALUES ('Abarrotes \"La Esquina\"')");
  db.exec("INSERT INTO supplier (name) VALUES ('Dulces Pepe')");
  const std::int64_t supplier = db.last_insert_rowid();
  const std::int64_t bebidas = add_category(db, "Refrescos");
  d.coca = add_product(db, "Coca 600", 18, 24.0, "7501055300075");
  d.pan = add_product(db, "Pan blanco", 3.5, 100.0);
  d.queso = add_product(db, "Queso Oaxaca", 160, 2.5, std::nullopt, "kg");
  d.jabon = add_product(db, "Jabón", 22.9);
  db.prepare(
        "UPDATE product SET category_id = ?1, supplier_id = ?2, cost_price = 12, "
        "min_stock = 30 WHERE id = ?3")
      .bind_all(bebidas, supplier, d.coca)
      .run();

  auto customer = [&](const char* name, Json limit) -> std::int64_t {
    return t.ok(
        "create_customer",
        {{"customer", {{"name", name}, {"credit_limit", limit}, {"is_active", true}}}})["id"];
  };
  const auto mary = customer("Doña Mary", 500.0);
  const auto beto = customer("Don Beto", nullptr);
  t.ok("set_customer_active", {{"id", beto}, {"active", false}});

  const Json session = t.ok("open_cash_session", open_args(500, "Lupita"));
  const std::int64_t sid = session["id"];
  auto charge = [&](const std::string& method, Json items, Json extra = Json::object()) {
    return t.ok("create_sale", sale(method, std::move(items), std::move(extra)));
  };
  Json costed = line(d.coca, "Coca 600", 2, 18);
  costed["unit_cost"] = 12.5;
  costed["item_barcode"] = "7501055300075";
  charge("cash", {costed, line(d.pan, "Pan blanco", 6, 3.5)}, {{"amount_received", 100}});
  charge("card", {line(d.queso, "Queso Oaxaca", 0.75, 160)}, {{"payment_reference", "4321"}});
  charge("transfer", {line(d.coca, "Coca 600", 1, 18), line(nullptr, "Recarga", 1, 100, 0, true)});
  charge("terminal", {line(d.jabon, "Jabón", 3, 22.9, 8.7)});
  charge("mixed", {line(d.queso, "Queso Oaxaca", 0.5, 160), line(d.pan, "Pan blanco", 10, 3.5)},
         {{"amount_received", 50}});
  charge("credit", {line(d.coca, "Coca 600", 12, 18)},
         {{"customer_id", mary}, {"amount_received", 16}});
  const Json cancelled =
      charge("cash", {line(d.coca, "Coca 600", 1, 18)}, {{"amount_received", 20}});
  d.cancelled_sale = cancelled["id"];
  t.ok("cancel_sale",
       {{"saleId", d.cancelled_sale}, {"reason", "Cambió de opinión"}, {"cancelledBy", "Lupita"}});

  for (auto [type, amount, reason] : {std::tuple{"entry", 200.0, "Cambio del banco"},
                                      std::tuple{"withdrawal", 150.0, "=Pago al panadero"}})
    t.ok(
        "add_cash_movement",
        {{"movement",
          {{"session_id", sid}, {"movement_type", type}, {"amount", amount}, {"reason", reason}}}});
  t.ok("record_customer_payment", {{"input",
                                    {{"customer_id", mary},
                                     {"amount", 120},
                                     {"payment_method", "cash"},
                                     {"notes", "Abono, \"semana 1\""}}}});
  t.ok("quick_update_stock", {{"id", d.pan}, {"newQuantity", 80}, {"reason", "Pan duro"}});

  // Purchases, as the purchases screen writes them: the order, its lines,
  // the stock and a restock movement per catalogue line.
  auto restock = [&](std::int64_t order, std::int64_t product, double quantity) {
    const double before = stock_of(db, product).value_or(0);
    db.prepare("INSERT OR REPLACE INTO stock (product_id, quantity) VALUES (?1, ?2)")
        .bind_all(product, before + quantity)
        .run();
    db.prepare(
          "INSERT INTO inventory_movement (product_id, type, quantity, reference_id, reason, "
          "previous_stock, new_stock) VALUES (?1, 'restock', ?2, ?3, 'Compra', ?4, ?5)")
        .bind_all(product, quantity, order, before, before + quantity)
        .run();
  };
  db.prepare(
        "INSERT INTO purchase_order (supplier_id, supplier_name, total_amount, payment_method, "
        "payment_status, amount_paid, notes) VALUES (?1, 'Dulces Pepe', 300, 'transfer', "
        "'paid', 300, 'Factura A-1')")
      .bind_all(supplier)
      .run();
  d.purchase_1 = db.last_insert_rowid();
  db.prepare(
        "INSERT INTO purchase_order_item (purchase_order_id, product_id, product_name, "
        "quantity, cost_price, line_total) VALUES (?1, ?2, 'Coca 600', 12, 12.5, 150), "
        "(?1, ?3, 'Jabón', 10, 15, 150)")
      .bind_all(d.purchase_1, d.coca, d.jabon)
      .run();
  restock(d.purchase_1, d.coca, 12);
  restock(d.purchase_1, d.jabon, 10);
  db.exec(
      "INSERT INTO purchase_order (supplier_name, total_amount, payment_method, "
      "payment_status, amount_paid) VALUES ('Mercado', 90.5, NULL, 'partial', 40)");
  d.purchase_2 = db.last_insert_rowid();
  db.prepare(
        "INSERT INTO purchase_order_item (purchase_order_id, product_id, product_name, "
        "quantity, cost_price, line_total) VALUES (?1, NULL, 'Chiles, a granel', 2.5, 36.2, "
        "90.5)")
      .bind_all(d.purchase_2)
      .run();
  return d;
}

}  // namespace kesto::testing
