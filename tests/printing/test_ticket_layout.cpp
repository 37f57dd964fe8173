/*
 * Pins the exact text and style of printed tickets, from the helpers that wrap words and format
 * amounts up to whole sale and cash session layouts. Layout tests fill a TicketData or
 * CashSessionTicket, pass it with a column width to the layout function, and compare the resulting
 * TicketLine list with one built by left() and centre(). Most expected amount lines are written as
 * label, sp(n) and value, so label length plus n plus value length must equal the width. The two
 * shared builders, full_sale() and closed_session(), hold figures that agree with each other, so
 * changing one number means recomputing every expectation that uses it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "printing/escpos.h"
#include "printing/ticket_layout.h"
#include "support/text.h"

namespace kesto {

using testing::sp;

namespace {

// The expected separator. It has as many characters as the ticket has columns, so at width 0 it is
// an empty string.
std::string dashes(std::size_t n) {
  return std::string(n, '-');
}

// The second member of TicketLine is the alignment, 0 here and 1 in centre(). Centring is
// therefore a mark on the line: expected texts carry no padding in front.
TicketLine left(std::string text, std::uint8_t bold = 0, std::uint8_t size = 0) {
  return {std::move(text), 0, bold, size};
}
TicketLine centre(std::string text, std::uint8_t bold = 0) {
  return {std::move(text), 1, bold, 0};
}

// Drops alignment, bold and size, so tests that go through it check wording and order but not
// style.
std::vector<std::string> texts(const std::vector<TicketLine>& lines) {
  std::vector<std::string> out;
  for (const TicketLine& l : lines) out.push_back(l.text);
  return out;
}

// A sale with every line kind: wrapped address and item name, a header with
// a blank line, a line discount and one too small to print, a credit down
// payment, a customer with a balance, a footer.
TicketData full_sale() {
  // The figures add up: 0.25 x 120 is 30, 2 x 18.5 is 37 and 1 x 0.5 is 0.5, giving the subtotal
  // of 67.5. The total of 62.5 less the 20 paid down leaves the balance of 42.5.
  TicketData d;
  d.store_name = "Abarrotes Doña Lupe";
  d.store_address = "Av. Juárez 12, Col. Centro, Ciudad de México";
  d.store_phone = "  55 1234 5678 ";
  d.header = "¡Bienvenidos!\r\n\r\nPrecios con IVA";
  d.folio = "V-20260301-0042";
  d.date = "2026-03-01 18:05";
  d.cashier = " Rosa ";
  // Each item is name, quantity, unit price, discount and net amount. The first one nets 25, yet
  // its ticket line shows 30.00, the amount before the discount, because the discount gets a line
  // of its own below it.
  d.items = {{"Jamón serrano rebanado extra fino de importación", 0.25, 120, 5, 25},
             {"Refresco 600ml", 2, 18.5, 0, 37},
             {"Chicle", 1, 0.5, 0.004, 0.5}};
  d.payment_method = "credit";
  d.subtotal = 67.5;
  d.discount_total = 5.004;
  d.total = 62.5;
  d.amount_received = 20;
  d.customer_name = "  Carmen  ";
  d.customer_balance = 42.5;
  d.footer = "Vuelva pronto";
  return d;
}

}  // namespace

TEST(WrapText, GreedyWordWrapCountingCharacters) {
  const std::string forty(40, 'x');
  struct Case {
    std::string text;
    std::uint32_t width;
    std::vector<std::string> lines;
  };
  // Blank input gives one empty line, not an empty list. A word longer than the width starts on a
  // fresh line and is cut into full pieces, and its last piece can still take the next word: forty
  // x at 32 leave 8, and " pan" brings that line to 12. At width 4, "ij cd" would need 5
  // characters, so "cd" moves down. The broken byte case splits its literal because "b" is a hex
  // digit and would otherwise be read as part of the escape.
  const Case cases[] = {
      {"", 32, {""}},
      {" \t\n\u3000 ", 32, {""}},
      {"hola mundo", 32, {"hola mundo"}},
      {"  uno   dos  ", 32, {"uno dos"}},
      {"abc de", 6, {"abc de"}},
      {"abc def", 6, {"abc", "def"}},
      {"uno dos tres", 7, {"uno dos", "tres"}},
      {forty + " pan", 32, {std::string(32, 'x'), std::string(8, 'x') + " pan"}},
      {"abcdefgh", 4, {"abcd", "efgh"}},
      {"ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
      {"ñandú ñandú", 5, {"ñandú", "ñandú"}},  // characters, not bytes
      {"a\u00a0b\u2003c\td\ne", 32, {"a b c d e"}},
      {"uno dos", 0, {"u", "n", "o", "d", "o", "s"}},  // width 0 is taken as 1
      {"a\xff"
       "b",
       32,
       {"a\uFFFD"
        "b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

TEST(FormatMoney, ThousandsAndTwoDecimals) {
  // Two rules are easy to break here. 0.125 is exact in binary, so it is a true tie, and it goes
  // up to 0.13 where rounding to even would give 0.12. The minus sign follows the amount before
  // rounding: -0.001 keeps it and prints "-0.00", while negative zero compares equal to zero and
  // prints "0.00".
  const std::pair<double, const char*> cases[] = {
      {0, "0.00"},
      {18.5, "18.50"},
      {1234.5, "1,234.50"},
      {-38, "-38.00"},
      {0.125, "0.13"},
      {-0.001, "-0.00"},
      {-0.0, "0.00"},
      {0.005, "0.01"},
      {100, "100.00"},
      {999.99, "999.99"},
      {1000, "1,000.00"},
      {1234567.891, "1,234,567.89"},
      {-1234.5, "-1,234.50"},
      {1e15, "1,000,000,000,000,000.00"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(format_money(amount), text) << amount;
}

TEST(FormatQuantity, WholeOrUpToThreeDecimals) {
  // Rounding to three decimals comes first and trailing zeros go after it, so 2.9996 becomes 3.000
  // and then "3". Unlike money, a negative quantity that rounds to zero loses its sign.
  const std::pair<double, const char*> cases[] = {
      {2, "2"},
      {0.25, "0.25"},
      {1.5, "1.5"},
      {2.9996, "3"},
      {0.125, "0.125"},
      {-1, "-1"},
      {0.0004, "0"},
      {-0.0004, "0"},
      {1.0004, "1"},
      {0.0006, "0.001"},
      {0.1, "0.1"},
      {10.75, "10.75"},
      {-2.5, "-2.5"},
      // A quantity exactly halfway between two texts of three decimals goes
      // to the even one (1.0625 is exact in binary); 0.0125 is not exact and
      // lies above its half.
      {1.0625, "1.062"},
      {2.3125, "2.312"},
      {0.0125, "0.013"},
  };
  for (const auto& [q, text] : cases) EXPECT_EQ(format_quantity(q), text) << q;
}

TEST(LabelAmountLine, ValueFlushRightWithOneSpaceAtLeast) {
  struct Case {
    std::string label, value;
    std::uint32_t width;
    std::string line;
  };
  const std::string forty = "1234567890123456789012345678901234567890";
  // The value has priority over the label. With a value of 12 characters at width 32, one space is
  // kept and the label gets 32 - 12 - 1 = 19 characters, which ends it at "(ef". A value of 31
  // leaves room for the space alone, and one of 32 or more pushes out the label and is itself cut
  // to its first 32 characters.
  const Case cases[] = {
      {"Subtotal", "1,234.50", 32, "Subtotal" + sp(16) + "1,234.50"},
      {"Abonos a cuenta (efectivo)", "1,234,567.00", 32,
       "Abonos a cuenta (ef " + std::string("1,234,567.00")},
      {"Total", forty, 32, forty.substr(0, 32)},
      {"Total", forty.substr(0, 32), 32, forty.substr(0, 32)},
      {"Total", forty.substr(0, 31), 32, " " + forty.substr(0, 31)},
      {"Descuento ñ", "5", 10, "Descuent 5"},
      {"Cambio", "38.00", 48, "Cambio" + sp(37) + "38.00"},
      {"Total", "1.00", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string line = label_amount_line(c.label, c.value, c.width);
    EXPECT_EQ(line, c.line) << c.label;
  }
}

TEST(PaymentMethodLabel, KnownCodesExactlyOthersUnchanged) {
  // Codes match by exact spelling, with no trimming or case folding. An unknown code comes back as
  // it was, so a method without a label still shows up on the ticket.
  const std::pair<const char*, const char*> cases[] = {
      {"cash", "Efectivo"},     {"card", "Tarjeta"}, {"transfer", "Transferencia"},
      {"terminal", "Terminal"}, {"mixed", "Mixto"},  {"credit", "Fiado"},
      {"CASH", "CASH"},         {"vales", "vales"},  {"", ""},
      {" cash", " cash"},
  };
  for (const auto& [code, label] : cases) EXPECT_EQ(payment_method_label(code), label);
}

TEST(LineWidth, FiftyEightMillimetresIsThirtyTwoAnythingElseFortyEight) {
  EXPECT_EQ(line_width_for_paper(58), 32u);
  // The neighbours 57 and 59 show that 58 is matched exactly and not as a range. Zero and negative
  // sizes also give 48, so a caller gets a usable width from them.
  for (std::int64_t mm : {80, 0, -58, 57, 59, 1000000}) EXPECT_EQ(line_width_for_paper(mm), 48u);
}

TEST(SaleTicketLayout, EveryLineKindAt32) {
  // Wrapping shows in two places: "Av. Juárez 12, Col. Centro," has 27 characters and " Ciudad"
  // would make 34, and the long item name breaks after "extra". The discount total of 5.004 prints
  // as -5.00. A credit sale labels the amount received "Abono", and its customer block follows the
  // payment behind a separator.
  const std::vector<TicketLine> expected = {
      centre("Abarrotes Doña Lupe", 1),
      centre("Av. Juárez 12, Col. Centro,"),
      centre("Ciudad de México"),
      centre("Tel. 55 1234 5678"),
      centre("¡Bienvenidos!"),
      centre(""),
      centre("Precios con IVA"),
      left(dashes(32)),
      left("Folio: V-20260301-0042"),
      left("Fecha: 2026-03-01 18:05"),
      left("Cajero: Rosa"),
      left(dashes(32)),
      left("Jamón serrano rebanado extra"),
      left("fino de importación"),
      left("  0.25 x 120.00" + sp(12) + "30.00"),
      left("  Descuento" + sp(16) + "-5.00"),
      left("Refresco 600ml"),
      left("  2 x 18.50" + sp(16) + "37.00"),
      left("Chicle"),
      left("  1 x 0.50" + sp(18) + "0.50"),  // a 0.004 discount prints no line
      left(dashes(32)),
      left("Subtotal" + sp(19) + "67.50"),
      left("Descuento" + sp(18) + "-5.00"),
      left("TOTAL" + sp(21) + "$62.50", 1, 1),
      left(dashes(32)),
      left("Pago: Fiado"),
      left("Abono" + sp(22) + "20.00"),
      left(dashes(32)),
      left("Cliente: Carmen"),
      left("Saldo a la fecha" + sp(10) + "$42.50", 1),
      left(dashes(32)),
      centre("Vuelva pronto"),
      centre("Gracias por su compra"),
  };
  EXPECT_EQ(layout_sale_ticket(full_sale(), 32), expected);
}

TEST(SaleTicketLayout, EveryLineKindAt48) {
  // The same sale with 16 more columns: each amount line gains 16 spaces, for example 12 to 28 on
  // the first item. The address, now 44 characters on one line, and the item name no longer wrap,
  // so the list is two lines shorter.
  const std::vector<TicketLine> expected = {
      centre("Abarrotes Doña Lupe", 1),
      centre("Av. Juárez 12, Col. Centro, Ciudad de México"),
      centre("Tel. 55 1234 5678"),
      centre("¡Bienvenidos!"),
      centre(""),
      centre("Precios con IVA"),
      left(dashes(48)),
      left("Folio: V-20260301-0042"),
      left("Fecha: 2026-03-01 18:05"),
      left("Cajero: Rosa"),
      left(dashes(48)),
      left("Jamón serrano rebanado extra fino de importación"),  // exactly 48
      left("  0.25 x 120.00" + sp(28) + "30.00"),
      left("  Descuento" + sp(32) + "-5.00"),
      left("Refresco 600ml"),
      left("  2 x 18.50" + sp(32) + "37.00"),
      left("Chicle"),
      left("  1 x 0.50" + sp(34) + "0.50"),
      left(dashes(48)),
      left("Subtotal" + sp(35) + "67.50"),
      left("Descuento" + sp(34) + "-5.00"),
      left("TOTAL" + sp(37) + "$62.50", 1, 1),
      left(dashes(48)),
      left("Pago: Fiado"),
      left("Abono" + sp(38) + "20.00"),
      left(dashes(48)),
      left("Cliente: Carmen"),
      left("Saldo a la fecha" + sp(26) + "$42.50", 1),
      left(dashes(48)),
      centre("Vuelva pronto"),
      centre("Gracias por su compra"),
  };
  EXPECT_EQ(layout_sale_ticket(full_sale(), 48), expected);
}

TEST(SaleTicketLayout, BareSaleWithoutShopProfile) {
  // Fields left unset or holding just whitespace must not leave a label or a stray separator
  // behind. The blank phone gives no "Tel." line, the blank header no lines, and the blank
  // customer name drops the whole customer block with its separator.
  TicketData d;
  d.store_phone = "   ";
  d.header = "  \n \r\n ";
  d.folio = "#7";
  d.date = "2026-03-01 18:05";
  d.items = {{"Pan", 1, 5, 0, 5}};
  d.payment_method = "cash";
  d.subtotal = d.total = 5;
  d.customer_name = "   ";
  d.customer_balance = 10;  // no customer line, so no balance either
  const std::vector<TicketLine> expected = {
      centre("", 1),  // the empty shop name still prints its line
      left(dashes(32)),
      left("Folio: #7"),
      left("Fecha: 2026-03-01 18:05"),
      left(dashes(32)),
      left("Pan"),
      left("  1 x 5.00" + sp(18) + "5.00"),
      left(dashes(32)),
      left("Subtotal" + sp(20) + "5.00"),
      left("TOTAL" + sp(22) + "$5.00", 1, 1),
      left(dashes(32)),
      left("Pago: Efectivo"),
      left(dashes(32)),
      centre("Gracias por su compra"),
  };
  EXPECT_EQ(layout_sale_ticket(d, 32), expected);
}

TEST(SaleTicketLayout, PaymentLines) {
  struct Case {
    const char* method;
    std::optional<double> received, change;
    std::optional<double> balance;
    std::vector<std::string> lines;  // from "Pago: " to the footer's separator
  };
  const Case cases[] = {
      {"cash",
       100,
       38,
       std::nullopt,
       {"Pago: Efectivo", "Recibido" + sp(18) + "100.00", "Cambio" + sp(21) + "38.00"}},
      {"credit",
       20,
       std::nullopt,
       42.0,
       {"Pago: Fiado", "Abono" + sp(22) + "20.00", dashes(32), "Cliente: Ana",
        "Saldo a la fecha" + sp(10) + "$42.00"}},
      // No balance figure: the customer still shows, the balance does not.
      {"credit",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {"Pago: Fiado", dashes(32), "Cliente: Ana"}},
      {"mixed", 30, std::nullopt, std::nullopt, {"Pago: Mixto", "Recibido" + sp(19) + "30.00"}},
      {"vales", std::nullopt, std::nullopt, std::nullopt, {"Pago: vales"}},
  };
  for (const Case& c : cases) {
    TicketData d;
    d.payment_method = c.method;
    d.amount_received = c.received;
    d.change_given = c.change;
    // Only the credit cases get a customer; the other methods must produce no customer block, so
    // their expected lists end with the payment lines.
    if (std::string(c.method) == "credit") d.customer_name = "Ana";
    d.customer_balance = c.balance;
    const auto lines = texts(layout_sale_ticket(d, 32));
    // rfind with position 0 can match at the start of the text alone, which makes it a prefix
    // test.
    const auto from = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("Pago: ", 0) == 0; });
    ASSERT_NE(from, lines.end());
    // With no footer set, the ticket ends in a separator and the thanks line, and taking two off
    // the end removes both. For "vales" that leaves the single line "Pago: vales". An added
    // closing line would shift this cut.
    const std::vector<std::string> got(from, lines.end() - 2);  // up to the last separator
    EXPECT_EQ(got, c.lines) << c.method;
  }
}

TEST(SaleTicketLayout, LineDiscountPrintsAboveHalfACent) {
  // 0.005 itself already prints, which fits its rounding to 0.01, while 0.004 would show as 0.00
  // and is left out in either sign.
  for (const auto& [discount, printed] :
       {std::pair{0.004, false}, {0.005, true}, {-0.004, false}, {0.0, false}}) {
    TicketData d;
    d.items = {{"Pan", 1, 5, discount, 5 - discount}};
    d.discount_total = discount;
    const auto lines = texts(layout_sale_ticket(d, 32));
    // Counts both places a discount can appear: indented under the item and flush left in the
    // totals. The same figure is put in both, so the count must be 2 or 0, and a 1 would mean that
    // the two places use different thresholds.
    const auto n = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("  Descuento", 0) == 0 || l.rfind("Descuento", 0) == 0;
    });
    EXPECT_EQ(n, printed ? 2 : 0) << discount;
  }
}

// A name or any other text from the shop's data must never reach the printer
// as a command: control characters become "?", one for one.
TEST(SaleTicketLayout, ControlCharactersInDataBecomeQuestionMarks) {
  TicketData d;
  // The length of 11 is given because the text holds a NUL, where a plain literal would end. The
  // broken byte at the end becomes U+FFFD and not "?", since it is invalid UTF-8 and not a control
  // character.
  d.store_name = std::string("Tienda\x1bp\0\x19\xfa", 11);  // ESC p 0 25 and a broken byte
  d.store_address = "Calle\x1b@";
  d.store_phone = "55\x10\x14\x01";  // DLE DC4: a real-time drawer pulse on some printers
  d.header = "Hola\x1bt\x10";        // ESC t 16: another code page
  d.footer = "Adi\x7fos";
  d.folio = "V-1\x1dV\x42";  // GS V B: cut
  d.date =
      "2026\x1b"
      "E";
  d.cashier = "Ana\tLuisa";                         // not wrapped: the tab is a control too
  d.items = {{"Coca\tCola\x1dV\x41", 1, 5, 0, 5}};  // wrapped: the tab separates words
  d.payment_method = "ca\x1bsh";
  d.customer_name = "Beto\x1b";
  d.customer_balance = 1;
  const auto lines = texts(layout_sale_ticket(d, 32));
  // The byte is read as unsigned char because the bytes of accented letters are above 0x7F. As
  // signed values they would be negative and fail the comparison with 0x20.
  for (const std::string& l : lines)
    for (const unsigned char c : l) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << l;
  const std::string expected[] = {
      "Tienda?p??\uFFFD", "Calle?@",       "Tel. 55???",    "Hola?t?",
      "Adi?os",           "Folio: V-1?VB", "Fecha: 2026?E", "Cajero: Ana?Luisa",
      "Coca Cola?VA",     "Pago: ca?sh",   "Cliente: Beto?"};
  for (const std::string& e : expected) EXPECT_THAT(lines, ::testing::Contains(e));

  // In the printer's bytes: one ESC t (the opening), one GS V (the cut), no
  // ESC p, no DLE at all.
  const std::string bytes = encode_ticket(d, 32);
  // Searches raw bytes and knows nothing of commands, so it also counts a parameter byte that
  // happens to match. Expecting zero for 0x10 and 0x7f therefore holds the encoder's own commands
  // to the same limit as the shop's text.
  auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\x1bt"), 1u);
  EXPECT_EQ(count("\x1dV"), 1u);
  EXPECT_EQ(count("\x1bp"), 0u);
  EXPECT_EQ(count("\x10"), 0u);
  EXPECT_EQ(count("\x7f"), 0u);
}

TEST(SaleTicketLayout, HugeHeaderWrapsIntoManyLinesAndNothingElse) {
  TicketData d;
  d.header = std::string(10000, 'x');
  const auto lines = layout_sale_ticket(d, 32);
  // 312 full lines and one of 16, all centred, between the shop and the
  // first separator.
  ASSERT_GT(lines.size(), 314u);
  // Index 0 is the shop name, so the header fills 1 to 313: 312 x 32 = 9984 characters in full
  // lines, then the remaining 16. The separator follows at 314, which the size check above makes
  // valid to read.
  EXPECT_EQ(lines[1], centre(std::string(32, 'x')));
  EXPECT_EQ(lines[313], centre(std::string(16, 'x')));
  EXPECT_EQ(lines[314], left(dashes(32)));
  d.header = std::string(10000, 'x') + "\n" + std::string(5000, ' ') + "\n\n";
  // One shop line plus 208 full ones puts the remainder at index 209. The long run of spaces and
  // the line breaks after the text must not disturb the lines before them.
  EXPECT_EQ(layout_sale_ticket(d, 48)[209], centre(std::string(16, 'x')));  // 208 x 48 + 16
}

TEST(SaleTicketLayout, WidthZeroNeverFails) {
  // At width 0 wrapped text falls back to one character a line, and separators and amount lines
  // become empty. The closing thanks line is not wrapped, so it stays whole.
  const auto lines = layout_sale_ticket(full_sale(), 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), centre("Gracias por su compra"));
  EXPECT_THAT(texts(lines), ::testing::Contains(""));  // separators and amount lines
}

namespace {

// The expected amount counts cash movements: 500 opening + 1234.5 cash sales + 100 entries - 0
// withdrawals + 20 down payments + 50 customer payments = 1904.5. Sales by "credit" and "vales"
// stay out of it. Counting 1900 then gives the difference of -4.5.
CashSessionTicket closed_session() {
  CashSessionTicket t;
  t.store_name = "Abarrotes Doña Lupe";
  t.header = "Sucursal Centro";
  t.footer = "Conserve este corte";
  t.session_id = 12;
  t.cashier = " Rosa ";
  t.opened_at = "2026-03-01 08:00";
  t.closed_at = "2026-03-01 21:30";
  t.opening_amount = 500;
  t.sales_by_method = {{"cash", 1234.5}, {"credit", 62.5}, {"vales", 10}};
  t.total_entries = 100;
  t.total_withdrawals = 0;
  t.credit_down_payments = 20;
  t.customer_payments_cash = 50;
  t.expected_amount = 1904.5;
  t.counted_amount = 1900;
  t.difference = -4.5;
  return t;
}

}  // namespace

TEST(CashSessionLayout, ClosedSessionAt32) {
  // Two signs follow from how the lines are put together. Withdrawals carry a minus whatever the
  // amount, so zero reads "-0.00", and the dollar sign goes in front of the formatted amount, so a
  // shortage reads "$-4.50". An unknown method such as "vales" keeps its code as the label.
  const std::vector<TicketLine> expected = {
      centre("Abarrotes Doña Lupe", 1),
      centre("Sucursal Centro"),
      centre("CORTE DE CAJA", 1),
      left(dashes(32)),
      left("Caja: 12"),
      left("Cajero: Rosa"),
      left("Apertura: 2026-03-01 08:00"),
      left("Cierre: 2026-03-01 21:30"),
      left(dashes(32)),
      left("Fondo de apertura" + sp(9) + "500.00"),
      left(dashes(32)),
      left("VENTAS POR FORMA DE PAGO"),
      left("  Efectivo" + sp(14) + "1,234.50"),
      left("  Fiado" + sp(20) + "62.50"),
      left("  vales" + sp(20) + "10.00"),
      left(dashes(32)),
      left("Entradas" + sp(18) + "100.00"),
      left("Retiros" + sp(20) + "-0.00"),
      left("Abonos del fiado" + sp(11) + "20.00"),
      left("Abonos a cuenta (efectivo)" + sp(1) + "50.00"),
      left(dashes(32)),
      left("Esperado en caja" + sp(7) + "$1,904.50", 1),
      left("Contado" + sp(16) + "$1,900.00"),
      left("Faltante" + sp(18) + "$-4.50", 1),
      left(dashes(32)),
      centre("Conserve este corte"),
      centre("Firma: ______________________"),
  };
  EXPECT_EQ(cash_session_ticket_lines(closed_session(), 32), expected);
  // Ties the two entry points together: the byte version must be the plain encoding of these same
  // lines.
  EXPECT_EQ(layout_cash_session_ticket(closed_session(), 32), escpos_encode(expected));
}

TEST(CashSessionLayout, OpenSessionWithoutSales) {
  // With no closing time, counted amount or difference set, the "Cierre", "Contado" and difference
  // lines are absent, not printed as zero. An empty sales list gets a line saying so, and the
  // signature line stays.
  CashSessionTicket t;
  t.session_id = 3;
  t.opened_at = "2026-03-01 08:00";
  t.opening_amount = 200;
  t.expected_amount = 200;
  const auto lines = texts(cash_session_ticket_lines(t, 48));
  const std::vector<std::string> expected = {
      "",
      "CORTE DE CAJA",
      dashes(48),
      "Caja: 3",
      "Apertura: 2026-03-01 08:00",
      dashes(48),
      "Fondo de apertura" + sp(25) + "200.00",
      dashes(48),
      "VENTAS POR FORMA DE PAGO",
      "  Sin ventas",
      dashes(48),
      "Entradas" + sp(36) + "0.00",
      "Retiros" + sp(36) + "-0.00",
      "Abonos del fiado" + sp(28) + "0.00",
      "Abonos a cuenta (efectivo)" + sp(18) + "0.00",
      dashes(48),
      "Esperado en caja" + sp(25) + "$200.00",
      dashes(48),
      "Firma: ______________________",
  };
  EXPECT_EQ(lines, expected);
}

TEST(CashSessionLayout, DifferenceLabel) {
  // The label depends on the difference to the cent, so 0.004 and -0.003 count as balanced and
  // read "Diferencia". The amount still keeps its own sign, which is why -0.003 prints "$-0.00"
  // and takes one space less.
  const std::pair<double, std::string> cases[] = {
      {0.004, "Diferencia" + sp(17) + "$0.00"}, {0.01, "Sobrante" + sp(19) + "$0.01"},
      {-0.01, "Faltante" + sp(18) + "$-0.01"},  {-0.003, "Diferencia" + sp(16) + "$-0.00"},
      {0, "Diferencia" + sp(17) + "$0.00"},
  };
  for (const auto& [difference, line] : cases) {
    CashSessionTicket t;
    t.difference = difference;
    const auto lines = cash_session_ticket_lines(t, 32);
    EXPECT_THAT(lines, ::testing::Contains(left(line, 1))) << difference;
  }
}

}  // namespace kesto
