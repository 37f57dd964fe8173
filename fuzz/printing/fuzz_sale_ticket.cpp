// The two ticket layouts, their preview and their printer bytes, with texts
// of any bytes (control characters, broken UTF-8), any amounts and
// quantities (NaN, infinities, -0, the largest doubles) and widths from 0
// to ten times any paper's. What must hold: every line is valid UTF-8 without
// a control character, wrapped data stays within the width, a preview line
// never passes the width, and the bytes hold nothing but the encoder's own
// commands and the lines' text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>

#include "common/utf8.h"
#include "printing/escpos.h"
#include "printing/escpos_checks.h"
#include "printing/ticket_layout.h"
#include "printing/ticket_preview.h"

namespace {

using kesto::fuzzing::finding;

// Picks one of three sources for each amount. Once the input is used up the provider returns the
// lowest choice, so this gives case 0 and the first special value, 0.0.
double number(FuzzedDataProvider& in) {
  // NaN and the infinities can come only from this table, because both provider calls below return
  // finite values.
  constexpr double kSpecial[] = {0.0,
                                 -0.0,
                                 0.005,
                                 -0.005,
                                 0.0005,
                                 1e15,
                                 9e9,
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::lowest(),
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      return in.PickValueInArray(kSpecial);
    case 1:
      // Keeps a share of the amounts at an ordinary size; a draw over the whole range of doubles
      // is nearly always astronomically large.
      return in.ConsumeFloatingPointInRange<double>(-100000.0, 100000.0);
    default:
      return in.ConsumeFloatingPoint<double>();
  }
}

// At most 120 bytes, with no promise of valid UTF-8. It may be empty, and is once the input runs
// out.
std::string text(FuzzedDataProvider& in) {
  return in.ConsumeRandomLengthString(120);
}

// Absent and present but empty are different results here, so a layout meets both.
std::optional<std::string> maybe_text(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::nullopt;
  return text(in);
}

std::optional<double> maybe_number(FuzzedDataProvider& in) {
  if (!in.ConsumeBool()) return std::nullopt;
  return number(in);
}

// Mixes the listed codes with arbitrary text, so the layouts also meet a code they do not know.
std::string payment_code(FuzzedDataProvider& in) {
  constexpr const char* kCodes[] = {"cash", "card", "transfer", "terminal", "mixed", "credit"};
  return in.ConsumeBool() ? std::string(in.PickValueInArray(kCodes)) : text(in);
}

void check_lines(const std::vector<kesto::TicketLine>& lines, std::string_view input) {
  for (const kesto::TicketLine& line : lines) {
    if (!kesto::is_valid_utf8(line.text)) finding("a ticket line is not UTF-8", input);
    // Looks at decoded characters, not bytes. A line feed counts as a control character too: it
    // may only come from the encoder, between lines.
    for (const char32_t c : kesto::decode_utf8(line.text))
      if (c < 0x20 || c == 0x7F) finding("a ticket line holds a control character", input);
  }
}

// Splits at line feeds and measures every piece, the last one included. For "ab\nc" it measures
// "ab", then "c"; a trailing line feed or an empty preview adds an empty piece, which fits any
// width.
void check_preview(const std::string& preview, std::uint32_t width, std::string_view input) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = preview.find('\n', start);
    const std::string_view line =
        std::string_view(preview).substr(start, end == std::string::npos ? end : end - start);
    // Counts characters, so "niño" takes 4 columns although it is 5 bytes long.
    if (kesto::decode_utf8(line).size() > width) finding("a preview line passes the width", input);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace

// The order of the reads below is the input format: adding, removing or moving one makes saved
// inputs decode to different tickets.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kesto;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  FuzzedDataProvider in(data, size);
  // Both ranges include 0, and the narrower one gives small widths, where wrapping works hardest,
  // a larger share of the runs.
  const auto width = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 64)
                                      : in.ConsumeIntegralInRange<std::uint32_t>(0, 512);

  TicketData t;
  t.store_name = text(in);
  t.store_address = text(in);
  t.store_phone = text(in);
  t.folio = text(in);
  t.date = text(in);
  t.cashier = text(in);
  const int items = in.ConsumeIntegralInRange<int>(0, 12);
  // A braced list is evaluated left to right, so the name is read before the four numbers on any
  // compiler.
  for (int i = 0; i < items; ++i)
    t.items.push_back({text(in), number(in), number(in), number(in), number(in)});
  t.payment_method = payment_code(in);
  // The amounts are drawn independently: the total need not equal the subtotal less the discount,
  // and the layout has to cope with that.
  t.subtotal = number(in);
  t.discount_total = number(in);
  t.total = number(in);
  t.amount_received = maybe_number(in);
  t.change_given = maybe_number(in);
  t.customer_name = maybe_text(in);
  t.customer_balance = maybe_number(in);
  t.header = maybe_text(in);
  t.footer = maybe_text(in);

  const std::vector<TicketLine> lines = layout_sale_ticket(t, width);
  check_lines(lines, input);
  // Passing false demands that no control byte is left in the text, so the layout must have
  // removed those in the names and addresses.
  fuzzing::check_escpos(escpos_encode(lines), lines, false, input);
  check_preview(render_ticket_preview_text(t, width), width, input);
  // The limit is at least 1 because a piece cannot hold less than one character: at width 0 a
  // one-character piece passes and a two-character piece is reported.
  for (const TicketItem& item : t.items)
    for (const std::string& piece : wrap_text(item.name, width))
      if (decode_utf8(piece).size() > std::max<std::uint32_t>(width, 1))
        finding("a wrapped piece passes the width", input);

  // Reuses the sale's texts, so the second layout gets the same hostile bytes without spending
  // more input.
  CashSessionTicket c;
  c.store_name = t.store_name;
  c.header = t.header;
  c.footer = t.footer;
  c.session_id = in.ConsumeIntegral<std::int64_t>();
  c.cashier = t.cashier;
  c.opened_at = t.date;
  c.closed_at = maybe_text(in);
  c.opening_amount = number(in);
  // Up to eight entries from six known codes, so a method may appear twice, or not at all.
  const int methods = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < methods; ++i) c.sales_by_method.emplace_back(payment_code(in), number(in));
  c.total_entries = number(in);
  c.total_withdrawals = number(in);
  c.credit_down_payments = number(in);
  c.customer_payments_cash = number(in);
  c.expected_amount = number(in);
  c.counted_amount = maybe_number(in);
  c.difference = maybe_number(in);
  const std::vector<TicketLine> cut = cash_session_ticket_lines(c, width);
  check_lines(cut, input);
  // These bytes come from the function that lays out and encodes in one call, and are compared
  // with lines obtained separately. Both calls need the same ticket and width, or the byte walk
  // would report a mismatch.
  fuzzing::check_escpos(layout_cash_session_ticket(c, width), cut, false, input);
  return 0;
}
