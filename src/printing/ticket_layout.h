// The two printable documents, the sale ticket and the cash-session ticket
// ("corte de caja"), and their layout as lines of text for a receipt printer
// 32 (58 mm paper) or 48 (80 mm paper) characters wide. Every length here
// counts characters (code points), never bytes: "ñ" is one.
//
// The layouts are pure: they read no settings, open no database and never
// fail. Rules easy to break:
//   - Every text that comes from data (shop, header, footer, items, cashier,
//     customer, folio, an unknown payment code) goes through printable_text
//     before it becomes a line: a control character inside a product name
//     would otherwise reach the printer as a command (cut the paper, open
//     the drawer, switch the code page). Wrapped texts are split at white
//     space first, so a tab still separates words there.
//   - Only "TOTAL" and "Saldo a la fecha" carry "$"; every other amount is a
//     bare number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto {

struct TicketLine {
  std::string text;        // UTF-8; may be empty or longer than the width
  std::uint8_t align = 0;  // 0 left, 1 centred
  std::uint8_t bold = 0;   // 0 normal, 1 emphasised
  std::uint8_t size = 0;   // 0 normal, 1 double height (written to the printer as is)
  bool operator==(const TicketLine&) const = default;
};

struct TicketItem {
  std::string name;
  double quantity = 0;
  double unit_price = 0;
  double discount = 0;
  double line_total = 0;  // after the discount
};

struct TicketData {
  std::string store_name;
  std::string store_address;
  std::string store_phone;
  std::string folio;
  std::string date;  // year-month-day hours:minutes
  std::string cashier;
  std::vector<TicketItem> items;
  std::string payment_method;  // a payment-method code
  double subtotal = 0;
  double discount_total = 0;
  double total = 0;
  std::optional<double> amount_received;
  std::optional<double> change_given;
  std::optional<std::string> customer_name;
  std::optional<double> customer_balance;
  std::optional<std::string> header;
  std::optional<std::string> footer;
};

struct CashSessionTicket {
  std::string store_name;
  std::optional<std::string> header;
  std::optional<std::string> footer;
  std::int64_t session_id = 0;
  std::string cashier;
  std::string opened_at;
  std::optional<std::string> closed_at;
  double opening_amount = 0;
  std::vector<std::pair<std::string, double>> sales_by_method;  // code, sum
  double total_entries = 0;
  double total_withdrawals = 0;
  double credit_down_payments = 0;
  double customer_payments_cash = 0;
  double expected_amount = 0;
  std::optional<double> counted_amount;
  std::optional<double> difference;
};

// Characters per line: 32 for 58 mm paper, 48 for any other width.
std::uint32_t line_width_for_paper(std::int64_t paper_mm);

// The text's first `count` characters (a malformed byte counts as one).
std::string first_chars(std::string_view text, std::size_t count);

// The text with every control character (U+0000 to U+001F and U+007F)
// replaced by "?" and every malformed UTF-8 byte by U+FFFD.
std::string printable_text(std::string_view text);

// Greedy word wrap at Unicode white space; a word longer than the width is
// cut into pieces of the width. Never empty: a blank text gives one "".
std::vector<std::string> wrap_text(std::string_view text, std::uint32_t width);

// 1,234.50 — thousands separators, two decimals, no currency sign; "-" in
// front of any amount below zero, also when it rounds to 0.00.
std::string format_money(double amount);

// 2, 0.25, 1.5: a whole number when within 0.0005 of one, else up to three
// decimals without trailing zeros.
std::string format_quantity(double quantity);

// Exactly `width` characters: the label, then the value flush right, with at
// least one space between them while the value is shorter than the width.
std::string label_amount_line(std::string_view label, std::string_view value, std::uint32_t width);

// "Efectivo", "Tarjeta", ...; an unknown code is answered unchanged.
std::string payment_method_label(std::string_view code);

std::vector<TicketLine> layout_sale_ticket(const TicketData& data, std::uint32_t width);
std::vector<TicketLine> cash_session_ticket_lines(const CashSessionTicket& ticket,
                                                  std::uint32_t width);
// The cash-session ticket's printer bytes (escpos_encode of its lines).
std::string layout_cash_session_ticket(const CashSessionTicket& ticket, std::uint32_t width);

}  // namespace kesto
