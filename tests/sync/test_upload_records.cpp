// The upload body record by record: member order, members left out for
// NULL columns, identities, and what the reads select.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/sync_records.h"
#include "sync/upload_records.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

// Each test writes rows through a connection of its own, then calls body(), which reads the four
// streams from their start and encodes them as one JSON text. Tests of number formatting skip the
// database and hand encode_upload a SyncUpload built in memory. Checks on order, escapes and
// number text compare the raw string, because parsing would hide those differences; the others
// parse it first.
class UploadRecords : public SyncTest {
 protected:
  // Everything after the start of every stream, in one body.
  std::string body() {
    // The reader is built on this connection, so d has to be declared first and outlive it.
    Db d = db();
    UploadReader reader(d);
    SyncUpload u;
    // There is one read per stream and no loop for a second batch, so a test's rows must fit in
    // one. Products start from a default cursor, the other streams from id 0, below the ids the
    // tests use.
    u.products = reader.products_after({}, kSyncBatchSize);
    u.sales = reader.sales_after(0, kSyncBatchSize);
    u.cash_sessions = reader.sessions_after(0, kSyncBatchSize);
    u.cash_movements = reader.movements_after(0, kSyncBatchSize);
    return encode_upload(u);
  }
};

// Product 1 fills every optional member. Product 2 shows that an empty barcode is kept as "" while
// NULL columns disappear, that no stock row means no "stock", and that is_active 5 becomes true.
// Product 3 loses its category to the DELETE, so it has no "categoryName". Sale 16 has no lines
// and still carries "items":[], unlike the lists at the top level.
TEST_F(UploadRecords, EveryRecordInItsOrderWithNullsLeftOut) {
  {
    Db d = db();
    d.exec(R"(
      INSERT INTO category (id, name) VALUES (100, 'Refrescos');
      INSERT INTO product (id, barcode, name, sale_price, cost_price, brand, category_id,
                           description, unit, min_stock, is_active, is_bulk, updated_at)
        VALUES (1, '7501055300075', 'Refresco "cola" 600\ml', 18, 12.5, 'Cola', 100,
                'Botella', 'pz', 6, 1, 0, '2025-03-01 09:00:00');
      INSERT INTO stock (product_id, quantity) VALUES (1, 24);
      INSERT INTO product (id, barcode, name, sale_price, unit, is_active, is_bulk, updated_at)
        VALUES (2, '', 'Frijol', 32.9, 'kg', 5, 1, '2025-03-01 09:00:01');
      INSERT INTO category (id, name) VALUES (101, 'Borrada');
      INSERT INTO product (id, name, sale_price, unit, category_id, is_active, updated_at)
        VALUES (3, 'Sin stock', 5, 'pz', 101, 0, '2025-03-01 09:00:02');
      DELETE FROM category WHERE id = 101;
      INSERT INTO cash_register_session (id, opened_at, opening_amount, cashier_name, status)
        VALUES (4, '2025-03-01 08:00:00', 500, 'Lupita', 'open');
      INSERT INTO sale (id, folio, subtotal, discount_total, total, payment_method,
                        amount_received, change_given, status, cashier_name, notes, created_at,
                        session_id)
        VALUES (15, 'V-20250301-0015', 40, 2, 38, 'cash', 50, 12, 'completed', 'Lupita',
                'con
salto', '2025-03-01 10:22:05', 4);
      INSERT INTO sale_item (sale_id, item_name, item_barcode, item_unit, quantity, unit_price,
                             unit_cost, discount, line_total, is_generic)
        VALUES (15, 'Refresco', '7501055300075', 'pz', 2, 20, 12.5, 2, 38, 0);
      INSERT INTO sale (id, subtotal, total, payment_method, status, cashier_name, created_at)
        VALUES (16, 0, 0, 'card', 'pending', '', '2025-03-01 10:30:00');
      INSERT INTO cash_movement (id, session_id, type, amount, reason, created_at)
        VALUES (9, 4, 'withdrawal', 100, '', '2025-03-01 11:00:00');
    )");
  }
  // Written out as text because the comparison covers member order and number form too: 18 in the
  // table must come out as 18.0. The movement's sessionUid repeats the uid of session 4 character
  // for character.
  const std::string expected =
      R"({"products":[)"
      R"({"sourceId":1,"barcode":"7501055300075","name":"Refresco \"cola\" 600\\ml",)"
      R"("salePrice":18.0,"costPrice":12.5,"brand":"Cola","categoryName":"Refrescos",)"
      R"("description":"Botella","unit":"pz","minStock":6.0,"isActive":true,"isBulk":false,)"
      R"("stock":24.0},)"
      R"({"sourceId":2,"barcode":"","name":"Frijol","salePrice":32.9,"unit":"kg",)"
      R"("isActive":true,"isBulk":true},)"
      R"({"sourceId":3,"name":"Sin stock","salePrice":5.0,"unit":"pz","isActive":false,)"
      R"("isBulk":false}],)"
      R"("sales":[)"
      R"({"uid":"15:2025-03-01 10:22:05","sourceId":15,"folio":"V-20250301-0015",)"
      R"("subtotal":40.0,"discountTotal":2.0,"total":38.0,"paymentMethod":"cash",)"
      R"("amountReceived":50.0,"changeGiven":12.0,"status":"completed","cashierName":"Lupita",)"
      R"("notes":"con\nsalto","soldAtLocal":"2025-03-01 10:22:05","items":[)"
      R"({"itemName":"Refresco","itemBarcode":"7501055300075","itemUnit":"pz","quantity":2.0,)"
      R"("unitPrice":20.0,"unitCost":12.5,"discount":2.0,"lineTotal":38.0,"isGeneric":false}]},)"
      R"({"uid":"16:2025-03-01 10:30:00","sourceId":16,"subtotal":0.0,"discountTotal":0.0,)"
      R"("total":0.0,"paymentMethod":"card","status":"pending","cashierName":"",)"
      R"("soldAtLocal":"2025-03-01 10:30:00","items":[]}],)"
      R"("cashSessions":[)"
      R"({"uid":"4:2025-03-01 08:00:00","sourceId":4,"openedAtLocal":"2025-03-01 08:00:00",)"
      R"("openingAmount":500.0,"cashierName":"Lupita","status":"open"}],)"
      R"("cashMovements":[)"
      R"({"uid":"9:2025-03-01 11:00:00","sourceId":9,"sessionUid":"4:2025-03-01 08:00:00",)"
      R"("type":"withdrawal","amount":100.0,"reason":"","createdAtLocal":"2025-03-01 11:00:00"}]})";
  EXPECT_EQ(body(), expected);
  // A slip in the hand-written text could match an encoder with the same slip, so the expected
  // body must itself parse as JSON.
  EXPECT_TRUE(Json::accept(expected));
}

TEST_F(UploadRecords, AnEmptyListIsLeftOut) {
  add_product("Agua", "2025-03-01 09:00:00");
  const Json b = Json::parse(body());
  EXPECT_EQ(b.size(), 1u);
  EXPECT_TRUE(b.contains("products"));
  SyncUpload none;
  EXPECT_EQ(encode_upload(none), "{}");  // never sent: the run stops before
}

TEST_F(UploadRecords, AMovementWithoutItsSessionIsNeverSelected) {
  const std::int64_t s = add_session("2025-03-01 08:00:00", true);
  const std::int64_t kept = add_movement(s, "2025-03-01 09:00:00");
  {
    Db d = db();
    d.exec("PRAGMA foreign_keys = OFF");
    d.exec(
        "INSERT INTO cash_movement (session_id, type, amount, reason, created_at) "
        "VALUES (999, 'entry', 1, '', '2025-03-01 09:10:00')");
  }
  // A good row after the orphan shows that the read passes over it and goes on, not that it stops
  // there.
  const std::int64_t after = add_movement(s, "2025-03-01 09:20:00");
  EXPECT_EQ(source_ids(Json::parse(body()), "cashMovements"),
            (std::vector<std::int64_t>{kept, after}));
}

TEST_F(UploadRecords, TextsThatAreNotUtf8TravelAsReplacementCharacters) {
  {
    Db d = db();
    // The cast keeps the bytes as they are: 41 is A, ff is never valid in UTF-8, 42 is B, and c3
    // opens a two-byte character that the end of the text cuts off. Each bad byte becomes one
    // U+FFFD, the bytes EF BF BD.
    d.exec(
        "INSERT INTO product (name, sale_price, updated_at) "
        "VALUES (CAST(x'41ff42c3' AS TEXT), 1, '2025-03-01 09:00:00')");
  }
  const std::string text = body();
  const Json b = Json::parse(text);  // valid JSON, so valid UTF-8
  // The literal is split before B because B is a hex digit and would be taken into the \xBD
  // escape.
  EXPECT_EQ(b["products"][0]["name"],
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
}

TEST_F(UploadRecords, ControlCharactersAreEscaped) {
  // Split before c for the same reason, as \x01c would be a single escape.
  add_product(std::string("a\tb\x01"
                          "c\x1f",
                          6),
              "2025-03-01 09:00:00");
  EXPECT_NE(body().find(R"("name":"a\tb\u0001c\u001f")"), std::string::npos);
}

TEST_F(UploadRecords, NumbersReadBackAsTheSameDoubles) {
  // 0.1 and 1/3 have no exact binary form, 1e-7 and 1e21 are likely to need an exponent, and
  // 5e-324 is the smallest positive double, so lost digits or a flush to zero would show.
  const double values[] = {0.1, 1.0 / 3.0, 123456789.125, 1e-7, 1e21, -0.5, 5e-324};
  for (double v : values) {
    SyncUpload u;
    SyncProduct p;
    p.name = "x";
    p.unit = "pz";
    p.sale_price = v;
    u.products.push_back(p);
    const Json b = Json::parse(encode_upload(u));
    EXPECT_EQ(b["products"][0]["salePrice"].get<double>(), v);
    // The parser types a number by its text: 18 would read back as an integer, 18.0 as a float.
    EXPECT_TRUE(b["products"][0]["salePrice"].is_number_float());
  }
  // The shortest text, as the server has always been sent: a quantity
  // weighed to the milligram must not come out as 0.0012979999999999999.
  const std::pair<double, std::string_view> texts[] = {
      {0.001298, "0.001298"}, {5306658.84216, "5306658.84216"}, {18, "18.0"}, {-0.5, "-0.5"}};
  for (const auto& [v, text] : texts) {
    SyncUpload u;
    SyncSale s;
    s.total = v;
    u.sales.push_back(s);
    // The opening quote keeps "subtotal" from matching, and the closing comma pins the end of the
    // number, so 0.0012980000000000001 would not pass for 0.001298.
    EXPECT_NE(encode_upload(u).find(fmt::format("\"total\":{},", text)), std::string::npos) << text;
  }
}

// Sales, sessions and movements all take this form in the full body above, with the time copied as
// stored and not converted.
TEST_F(UploadRecords, TheUidIsTheIdAndTheStoredTime) {
  EXPECT_EQ(sync_uid(15, "2025-03-01 10:22:05"), "15:2025-03-01 10:22:05");
}

}  // namespace
}  // namespace kesto::testing
