/*
 * Checks the on-screen ticket: the same lines that go to the printer, joined into plain text with
 * centring done by spaces. Most tests start a TempApp, call a command through ok() or err(), and
 * split the returned text into lines to compare by position. The sample ticket takes its paper
 * width, header and footer as arguments, while the preview of a stored sale takes a sale id and
 * uses the saved settings. Positions shift when a header, address or phone is present, so the
 * index checks depend on what each test has saved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "db/connection.h"
#include "printing/escpos.h"
#include "printing/sample_ticket_bytes.h"
#include "printing/ticket_documents.h"
#include "printing/ticket_preview.h"
#include "support/sales_fixture.h"
#include "support/temp_app.h"
#include "support/text.h"

namespace kesto {

using testing::sp;
using testing::TempApp;

namespace {

// Text with n line breaks gives n + 1 pieces, and an empty text gives one empty piece. A break at
// the very end would therefore show up as an extra empty line, which lets the tests notice it.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Reads the full settings, overwrites the given keys and sends everything back, so the settings a
// test does not name keep their values.
void set_printer_settings(TempApp& t, const Json& changes) {
  Json settings = t.ok("get_settings");
  settings.update(changes);
  t.ok("update_settings", {{"settings", settings}});
}

}  // namespace

TEST(CenterOrCutLine, CutsToTheWidthAndCentresInFront) {
  struct Case {
    TicketLine line;
    std::uint32_t width;
    std::string text;
  };
  // The space left over is halved and rounded down: (32 - 9) / 2 gives 11 and (48 - 9) / 2 gives
  // 19. Nothing is added behind the text, and an empty centred line still gets half the width in
  // spaces. Bold and size do not change the result.
  const Case cases[] = {
      {{"Mi tienda", 1, 1, 0}, 32, sp(11) + "Mi tienda"},
      {{"Mi tienda", 1, 0, 0}, 48, sp(19) + "Mi tienda"},
      {{"", 1, 0, 0}, 32, sp(16)},
      {{"", 1, 0, 0}, 48, sp(24)},
      {{"", 0, 0, 0}, 32, ""},
      {{std::string(40, 'x'), 0, 0, 0}, 32, std::string(32, 'x')},  // cut, never wrapped
      {{std::string(40, 'x'), 1, 0, 0}, 32, std::string(32, 'x')},
      {{"Doña", 1, 0, 0}, 9, sp(2) + "Doña"},  // characters, not bytes
      {{"TOTAL   $1.00", 0, 1, 1}, 32, "TOTAL   $1.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(center_or_cut_line(c.line, c.width), c.text);
}

TEST(SampleTicket, TheDocumentAsTheTestPrintFillsIt) {
  TempApp t;
  const TicketData d = sample_ticket_data(t.app(), std::string("Hola"), std::nullopt);
  // The sample carries the current time, so the expected document is built with the date just
  // produced; a second clock reading could fall in another minute.
  const TicketData expected = testing::sample_ticket_document(d.date);
  EXPECT_TRUE(std::regex_match(d.date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)"))) << d.date;
  // Compares encoded bytes, which cover what is printed. Fields that print nothing when empty
  // would not show a difference there, so they are checked one by one below.
  EXPECT_EQ(encode_ticket(d, 32), [&] {
    TicketData with_header = expected;
    with_header.header = "Hola";
    return encode_ticket(with_header, 32);
  }());
  EXPECT_EQ(d.store_address, "");
  EXPECT_EQ(d.store_phone, "");
  EXPECT_FALSE(d.customer_name.has_value());
  EXPECT_FALSE(d.footer.has_value());

  t.ok("save_store",
       {{"store",
         {{"name", "La Esquina"}, {"address", "Calle 5"}, {"phone", "123"}, {"owner_name", ""}}}});
  const TicketData shop = sample_ticket_data(t.app(), std::nullopt, std::nullopt);
  EXPECT_EQ(shop.store_name, "La Esquina");
  EXPECT_EQ(shop.store_address, "Calle 5");
  EXPECT_EQ(shop.store_phone, "123");
}

TEST(RenderSampleTicket, At58WithoutShopProfile) {
  TempApp t;
  const auto lines = split_lines(t.ok("render_sample_ticket", {{"width", 58}}).get<std::string>());
  // Stops the test here on a wrong count, before lines[3] is read. That line holds the current
  // time, so it is checked by pattern and then copied into the expected list.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Fecha: \d{4}-\d\d-\d\d \d\d:\d\d)")));
  const std::string sep(32, '-');
  const std::vector<std::string> expected = {
      sp(11) + "Mi tienda",
      sep,
      "Folio: PRUEBA",  // left lines are not padded
      lines[3],
      "Cajero: Prueba de impresión",
      sep,
      "Café de olla con canela y",
      "piloncillo",
      "  2 x 18.50" + sp(16) + "37.00",
      "Jamón de pierna (granel)",
      "  0.25 x 120.00" + sp(12) + "30.00",
      "  Descuento" + sp(16) + "-5.00",
      sep,
      "Subtotal" + sp(19) + "67.00",
      "Descuento" + sp(18) + "-5.00",
      "TOTAL" + sp(21) + "$62.00",
      sep,
      "Pago: Efectivo",
      "Recibido" + sp(18) + "100.00",
      "Cambio" + sp(21) + "38.00",
      sep,
      sp(5) + "Gracias por su compra",  // no line break after the last line
  };
  EXPECT_EQ(lines, expected);
}

TEST(RenderSampleTicket, AnyWidthButFiftyEightIsFortyEightColumns) {
  TempApp t;
  // The argument is a paper width in millimetres, not a number of columns. Odd values are accepted
  // and fall back to 48 columns, so none of them is an error.
  for (const Json& width : {Json(80), Json(0), Json(-58), Json(1000000), Json(57)}) {
    const auto lines =
        split_lines(t.ok("render_sample_ticket", {{"width", width}}).get<std::string>());
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], sp(19) + "Mi tienda") << width;
    EXPECT_EQ(lines[1], std::string(48, '-')) << width;
  }
}

TEST(RenderSampleTicket, HeaderAndFooterTexts) {
  TempApp t;
  const auto lines = split_lines(
      t.ok("render_sample_ticket",
           {{"header", "  Bienvenidos\n\n   Abierto 24 h  \n"}, {"footer", " \n "}, {"width", 58}})
          .get<std::string>());
  // The header is trimmed as a block and line by line: its outer spaces and final break vanish,
  // while the blank line inside survives as 16 spaces. "Bienvenidos" has 11 characters, so (32 -
  // 11) / 2 puts 10 spaces in front.
  EXPECT_EQ(lines[1], sp(10) + "Bienvenidos");
  EXPECT_EQ(lines[2], sp(16));  // the blank line inside the block
  EXPECT_EQ(lines[3], sp(10) + "Abierto 24 h");
  EXPECT_EQ(lines[4], std::string(32, '-'));
  EXPECT_EQ(lines.back(), sp(5) + "Gracias por su compra");
  EXPECT_EQ(lines[lines.size() - 2], std::string(32, '-'));  // a blank footer prints nothing

  // Null is no text; a header of 10 000 characters wraps, cut to the width.
  EXPECT_EQ(t.ok("render_sample_ticket", {{"header", nullptr}, {"footer", nullptr}, {"width", 58}}),
            t.ok("render_sample_ticket", {{"width", 58}}));
  std::string words;
  for (int i = 0; i < 1000; ++i) words += "palabra12 ";
  const auto long_lines = split_lines(
      t.ok("render_sample_ticket", {{"header", words}, {"width", 58}}).get<std::string>());
  // A fourth word would make 39 characters, over the 32 allowed, so 1000 words at three a line
  // need 334 lines on top of the 22 of the plain sample.
  EXPECT_EQ(long_lines.size(), 22u + 334u);  // three words (29 characters) a line
  // size() counts bytes while the width counts characters, so the bound is looser than 32 to leave
  // room for accented letters.
  for (const std::string& l : long_lines) EXPECT_LE(l.size(), 40u);
}

TEST(RenderSampleTicket, ArgumentsAreChecked) {
  TempApp t;
  EXPECT_THAT(t.err("render_sample_ticket"), ::testing::StartsWith("invalid args `width`"));
  // Width is required and must be a whole number: numeric text is not converted, and null counts
  // as wrong here although it is accepted for the header and footer.
  for (const Json& width : {Json("58"), Json(58.5), Json(nullptr)})
    EXPECT_THAT(t.err("render_sample_ticket", {{"width", width}}),
                ::testing::StartsWith("invalid args `width`"));
  EXPECT_THAT(t.err("render_sample_ticket", {{"width", 58}, {"header", 5}}),
              ::testing::StartsWith("invalid args `header`"));
}

namespace {

// Leaves a sale of 2 x 18.50 = 37.00 paid with 50, hence the 13.00 of change expected later. The
// cashier on the ticket is the name given when the cash session was opened, so that step comes
// before the sale.
std::int64_t seed_sale(TempApp& t) {
  t.ok("save_store",
       {{"store",
         {{"name", "Abarrotes Doña Lupe"}, {"address", ""}, {"phone", ""}, {"owner_name", ""}}}});
  t.ok("open_cash_session", testing::open_args(500, "Rosa"));
  return t
      .ok("create_sale", testing::sale("cash", {testing::line(nullptr, "Refresco 600ml", 2, 18.5)},
                                       {{"amount_received", 50}}))["id"]
      .get<std::int64_t>();
}

}  // namespace

TEST(RenderTicketPreview, TheSaleAtTheSettingsWidthWithPrintingOff) {
  TempApp t;
  const auto id = seed_sale(t);
  const std::string folio = t.ok("get_sale_detail", {{"id", id}})["folio"].get<std::string>();
  // Renders the same sale again on each call. The second call follows a settings change, which
  // shows that width and footer are read at preview time and not stored with the sale.
  auto preview = [&] {
    return split_lines(t.ok("render_ticket_preview", {{"saleId", id}}).get<std::string>());
  };
  auto lines = preview();
  EXPECT_EQ(lines[0], sp(6) + "Abarrotes Doña Lupe");
  EXPECT_EQ(lines[2], "Folio: " + folio);
  EXPECT_EQ(lines[4], "Cajero: Rosa");
  EXPECT_THAT(lines, ::testing::Contains("Recibido" + sp(19) + "50.00"));
  EXPECT_THAT(lines, ::testing::Contains("Cambio" + sp(21) + "13.00"));

  set_printer_settings(t, {{"printer_width", 80}, {"printer_footer", "Vuelva pronto"}});
  lines = preview();
  EXPECT_EQ(lines[0], sp(14) + "Abarrotes Doña Lupe");
  EXPECT_EQ(lines[1], std::string(48, '-'));
  // The footer comes just before the closing thanks line, hence the second position from the end.
  EXPECT_EQ(lines[lines.size() - 2], sp(17) + "Vuelva pronto");
}

TEST(RenderTicketPreview, UnknownSaleAndBadIds) {
  TempApp t;
  EXPECT_EQ(t.err("render_ticket_preview", {{"saleId", 999}}), "La venta no existe");
  // A negative id is a well-formed integer, so it gets as far as the lookup and fails like any
  // unknown sale. Text or a missing id is turned down earlier, as a bad argument.
  EXPECT_EQ(t.err("render_ticket_preview", {{"saleId", -1}}), "La venta no existe");
  EXPECT_THAT(t.err("render_ticket_preview", {{"saleId", "1"}}),
              ::testing::StartsWith("invalid args `saleId`"));
  EXPECT_THAT(t.err("render_ticket_preview"), ::testing::StartsWith("invalid args `saleId`"));
}

// A name stored with broken UTF-8 (an old import, a hand edit) still gives a
// preview, with U+FFFD in its place, and the answer stays valid JSON.
TEST(RenderTicketPreview, BrokenUtf8InStoredNames) {
  TempApp t;
  const auto id = seed_sale(t);
  {
    Db db = open_db(t.app());
    // The cast stores the bytes as text without checking them, and the update runs after the sale
    // was created with a valid name. The inner block closes this connection before the preview is
    // asked for.
    db.exec("UPDATE sale_item SET item_name = CAST(X'5061C3B16FFF20E2' AS TEXT)");
    db.exec("UPDATE store SET name = CAST(X'C0AF4C61' AS TEXT)");  // an overlong '/'
  }
  const auto lines =
      split_lines(t.ok("render_ticket_preview", {{"saleId", id}}).get<std::string>());
  // Each of the two invalid bytes gets its own replacement character. The name then counts 4
  // characters, and (32 - 4) / 2 gives the 14 spaces.
  EXPECT_EQ(lines[0], sp(14) + "\uFFFD\uFFFDLa");
  EXPECT_THAT(lines, ::testing::Contains("Paño\uFFFD \uFFFD"));
}

}  // namespace kesto
