/*
 * Turns the ticket structs into lists of styled lines, and holds the text and number helpers those
 * lines are built from. Each layout function creates one Lines for the paper's width, appends to
 * it from the top of the ticket to the bottom, and takes the finished list out at the end. Helpers
 * that measure text decode it to code points first and encode the result again, so an accented
 * letter stored as one code point takes one column. The cash-session lines can also be turned into
 * printer bytes here.
 */
#include "printing/ticket_layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/text.h"
#include "common/utf8.h"
#include "printing/escpos.h"

namespace kesto {

namespace {

constexpr std::uint8_t kLeft = 0, kCentre = 1;

bool is_control(char32_t c) {
  return c < 0x20 || c == 0x7F;
}

bool is_blank(std::string_view text) {
  return trim_view(text).empty();
}

// Collects one document's lines in printing order. Every helper ends in add(), which neither
// measures nor cleans its text; labelled(), wrapped() and block() clean data themselves, while
// amount() relies on its caller for that.
class Lines {
 public:
  explicit Lines(std::uint32_t width) : width_(width) {}

  void add(std::string text, std::uint8_t align = kLeft, std::uint8_t bold = 0,
           std::uint8_t size = 0) {
    lines_.push_back({std::move(text), align, bold, size});
  }
  // A text of the layout's own with a piece of data after it ("Folio: ...").
  void labelled(std::string_view label, std::string_view data) {
    // Nothing is wrapped or cut here, so a long folio or cashier name gives a line longer than the
    // width.
    add(std::string(label) + printable_text(data));
  }
  // Data wrapped to the width, each piece made printable.
  void wrapped(std::string_view text, std::uint8_t align = kLeft, std::uint8_t bold = 0) {
    // Cleaning after the split keeps the pieces within the width, because printable_text replaces
    // one character with one character.
    for (const std::string& piece : wrap_text(text, width_))
      add(printable_text(piece), align, bold);
  }
  void separator() { add(std::string(width_, '-')); }
  void amount(std::string_view label, const std::string& value, std::uint8_t bold = 0,
              std::uint8_t size = 0) {
    add(label_amount_line(label, value, width_), kLeft, bold, size);
  }
  // The header or footer: printed only when there is something besides
  // white space; each of its lines wrapped, a blank one kept as an empty line.
  void block(const std::optional<std::string>& text) {
    if (!text) return;
    // Trimming the whole text first drops blank lines at its start and end; only those between
    // other lines survive. "A\n\nB" gives three lines, the middle one empty.
    const std::string_view body = trim_view(*text);
    if (body.empty()) return;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = body.find('\n', start);
      std::string_view line = body.substr(start, end == std::string_view::npos ? end : end - start);
      // The "\r" of a "\r\n" ending belongs to the line break, not to the text.
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
      wrapped(line, kCentre);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  // Moves the list out, so the object is finished with after this call.
  std::vector<TicketLine> take() { return std::move(lines_); }

 private:
  std::uint32_t width_;
  std::vector<TicketLine> lines_;
};

std::string money(double amount) {
  return format_money(amount);
}
std::string dollars(double amount) {
  return "$" + format_money(amount);
}

}  // namespace

std::uint32_t line_width_for_paper(std::int64_t paper_mm) {
  return paper_mm == 58 ? 32 : 48;
}

std::string first_chars(std::string_view text, std::size_t count) {
  std::u32string chars = decode_utf8(text);
  // The check matters: resize on a shorter text would pad it with NUL characters.
  if (chars.size() > count) chars.resize(count);
  return encode_utf8(chars);
}

std::string printable_text(std::string_view text) {
  std::u32string chars = decode_utf8(text);
  for (char32_t& c : chars)
    if (is_control(c)) c = U'?';
  return encode_utf8(chars);
}

std::vector<std::string> wrap_text(std::string_view text, std::uint32_t width) {
  // With a width of 0 the loop that cuts long words would remove nothing and never end.
  const std::size_t w = width == 0 ? 1 : width;
  const std::u32string chars = decode_utf8(text);
  std::vector<std::string> out;
  std::u32string current;
  std::size_t i = 0;
  while (i < chars.size()) {
    while (i < chars.size() && is_white_space(chars[i])) ++i;
    std::size_t end = i;
    while (end < chars.size() && !is_white_space(chars[end])) ++end;
    // Only white space was left after the last word.
    if (end == i) break;
    std::u32string_view word(chars.data() + i, end - i);
    i = end;
    // At width 10, "pan de muerto" first joins "pan" and "de" (3 + 1 + 2 = 6). Adding "muerto"
    // would need 6 + 1 + 6 = 13, so "pan de" is put out and "muerto" starts the next line.
    if (word.size() <= w) {
      if (current.empty()) {
        current = word;
      } else if (current.size() + 1 + word.size() <= w) {
        current += U' ';
        current += word;
      } else {
        out.push_back(encode_utf8(current));
        current = word;
      }
      continue;
    }
    // A word too long for one line never shares the line before it. At width 4, "a abcdefghij"
    // gives "a", "abcd", "efgh" and "ij"; the last piece stays in current, so a following word may
    // still join it.
    if (!current.empty()) out.push_back(encode_utf8(current));
    while (word.size() > w) {
      out.push_back(encode_utf8(word.substr(0, w)));
      word.remove_prefix(w);
    }
    current = word;
  }
  if (!current.empty()) out.push_back(encode_utf8(current));
  if (out.empty()) out.emplace_back();
  return out;
}

std::string format_money(double amount) {
  // Rounding to whole cents before splitting lets the carry reach the whole part: 0.999 becomes
  // 100 cents and prints as 1.00, not 0.100.
  const double cents = std::round(std::fabs(amount) * 100.0);
  if (!std::isfinite(cents)) return "?";  // no stored amount is infinite; never print garbage
  const double whole = std::trunc(cents / 100.0);
  const auto decimals = static_cast<int>(std::fmod(cents, 100.0));
  const std::string digits = fmt::format("{:.0f}", whole);
  std::string out;
  if (amount < 0) out.push_back('-');
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in where the digits still to come are a multiple of three: in "1234" that is
    // before the 2, giving "1,234".
    if (k > 0 && (digits.size() - k) % 3 == 0) out.push_back(',');
    out.push_back(digits[k]);
  }
  out += fmt::format(".{:02d}", decimals);
  return out;
}

std::string format_quantity(double q) {
  const double r = std::round(q);
  // Zero is written out because a tiny negative such as -0.0002 rounds to negative zero, which
  // would print as "-0".
  if (std::fabs(q - r) < 0.0005) return r == 0 ? "0" : fmt::format("{:.0f}", r);
  // Rounded from the exact binary value; an exact half (1.0625) goes to the
  // even digit.
  std::string text = fmt::format("{:.3f}", q);
  // Zeros are removed only behind a decimal point: "0.250" becomes "0.25". The check also leaves
  // "inf" and "nan" alone.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

std::string label_amount_line(std::string_view label, std::string_view value, std::uint32_t width) {
  std::u32string v = decode_utf8(value);
  // The value has priority: it is cut only when it is longer than the whole line, while the label
  // gives way as soon as space runs short.
  if (v.size() > width) v.resize(width);
  const std::size_t room = width - v.size();
  std::u32string l = decode_utf8(label);
  // One column is kept for the space between the two; the test for zero stops the unsigned
  // subtraction from wrapping round. At width 32, "Subtotal" and "67.00" leave room for 27, so 8
  // letters and 19 spaces precede the value.
  l.resize(std::min(l.size(), room == 0 ? 0 : room - 1));
  std::u32string line = l;
  line.append(room - l.size(), U' ');
  line += v;
  return encode_utf8(line);
}

std::string payment_method_label(std::string_view code) {
  if (code == "cash") return "Efectivo";
  if (code == "card") return "Tarjeta";
  if (code == "transfer") return "Transferencia";
  if (code == "terminal") return "Terminal";
  if (code == "mixed") return "Mixto";
  if (code == "credit") return "Fiado";
  return std::string(code);
}

std::vector<TicketLine> layout_sale_ticket(const TicketData& d, std::uint32_t width) {
  Lines out(width);
  out.wrapped(d.store_name, kCentre, 1);
  if (!is_blank(d.store_address)) out.wrapped(d.store_address, kCentre);
  if (!is_blank(d.store_phone)) out.wrapped("Tel. " + trim(d.store_phone), kCentre);
  out.block(d.header);
  out.separator();
  out.labelled("Folio: ", d.folio);
  out.labelled("Fecha: ", d.date);
  if (!is_blank(d.cashier)) out.labelled("Cajero: ", trim_view(d.cashier));
  out.separator();
  for (const TicketItem& item : d.items) {
    out.wrapped(item.name);
    // line_total is already reduced, so the discount is added back to show the full price here:
    // 25.00 + 5.00 prints as 30.00, and the next line takes off 5.00.
    out.amount("  " + format_quantity(item.quantity) + " x " + money(item.unit_price),
               money(item.line_total + item.discount));
    // The small threshold hides floating-point leftovers that would print as a discount of 0.00.
    if (std::fabs(item.discount) > 0.004) out.amount("  Descuento", "-" + money(item.discount));
  }
  out.separator();
  out.amount("Subtotal", money(d.subtotal));
  if (std::fabs(d.discount_total) > 0.004) out.amount("Descuento", "-" + money(d.discount_total));
  out.amount("TOTAL", dollars(d.total), 1, 1);
  out.separator();
  out.labelled("Pago: ", payment_method_label(d.payment_method));
  if (d.amount_received)
    out.amount(d.payment_method == "credit" ? "Abono" : "Recibido", money(*d.amount_received));
  if (d.change_given) out.amount("Cambio", money(*d.change_given));
  // The balance depends on the name: without a printable customer name it is left out even when it
  // is known.
  if (d.customer_name && !is_blank(*d.customer_name)) {
    out.separator();
    out.wrapped("Cliente: " + trim(*d.customer_name));
    if (d.customer_balance) out.amount("Saldo a la fecha", dollars(*d.customer_balance), 1);
  }
  out.separator();
  out.block(d.footer);
  out.add("Gracias por su compra", kCentre);
  return out.take();
}

std::vector<TicketLine> cash_session_ticket_lines(const CashSessionTicket& t, std::uint32_t width) {
  Lines out(width);
  out.wrapped(t.store_name, kCentre, 1);
  out.block(t.header);
  out.add("CORTE DE CAJA", kCentre, 1);
  out.separator();
  out.add(fmt::format("Caja: {}", t.session_id));
  if (!is_blank(t.cashier)) out.labelled("Cajero: ", trim_view(t.cashier));
  out.labelled("Apertura: ", t.opened_at);
  if (t.closed_at) out.labelled("Cierre: ", *t.closed_at);
  out.separator();
  out.amount("Fondo de apertura", money(t.opening_amount));
  out.separator();
  out.add("VENTAS POR FORMA DE PAGO");
  if (t.sales_by_method.empty()) out.add("  Sin ventas");
  // An unknown code comes back from payment_method_label as stored, and amount() does not clean
  // its label, so it is cleaned here.
  for (const auto& [code, sum] : t.sales_by_method)
    out.amount("  " + printable_text(payment_method_label(code)), money(sum));
  out.separator();
  out.amount("Entradas", money(t.total_entries));
  out.amount("Retiros", "-" + money(t.total_withdrawals));
  out.amount("Abonos del fiado", money(t.credit_down_payments));
  out.amount("Abonos a cuenta (efectivo)", money(t.customer_payments_cash));
  out.separator();
  out.amount("Esperado en caja", dollars(t.expected_amount), 1);
  if (t.counted_amount) out.amount("Contado", dollars(*t.counted_amount));
  if (t.difference) {
    const double d = *t.difference;
    // Within 0.004 of zero the session counts as balanced and gets the neutral label. The amount
    // keeps its sign: -12.5 prints as "Faltante" with "$-12.50".
    out.amount(d > 0.004 ? "Sobrante" : d < -0.004 ? "Faltante" : "Diferencia", dollars(d), 1);
  }
  out.separator();
  out.block(t.footer);
  out.add("Firma: ______________________", kCentre);
  return out.take();
}

std::string layout_cash_session_ticket(const CashSessionTicket& ticket, std::uint32_t width) {
  return escpos_encode(cash_session_ticket_lines(ticket, width));
}

}  // namespace kesto
