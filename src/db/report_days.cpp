#include "db/report_days.h"

#include <atomic>

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>

// How a period is answered: its days with sales are found by seeking the
// index of date(created_at) from one day to the next. A month the period
// holds whole, before the current one, is read from its month row; any
// other day from its day row; today (and any later day) is worked out from
// its sales and lines, the same rows the plain statements read. Rows
// missing are first worked out and stored, in short write transactions,
// and the period is read again; all the figures of an answer come from one
// read transaction, so they are of one moment.
//
// A stored day's (or month's) sums are one blob (revenue, discount, then the
// six payment methods) and its best-sellers another: for each item name, by
// the id of the name in `report_item_name`, (id delta, sales, quantity,
// revenue), all as variable-length integers, each sum as its count of low
// zero bits and what is left above them, zigzag-encoded. A year is about
// six hundred thousand such entries, read in tens of milliseconds.

namespace kesto {

namespace {

// An exact sum: amounts as whole numbers of 2^-64ths.
using Fixed = __int128;
using UFixed = unsigned __int128;
constexpr int kFixedBits = 64;

constexpr std::array<std::string_view, 6> kMethods = {"cash",     "card",  "transfer",
                                                      "terminal", "mixed", "credit"};

// The amount of a column as a whole number of 2^-64ths, when it is a number
// that has one: any double below 2^40 whose lowest bit is not below 2^-64
// (every amount of 2^-12 or more, and 0).
std::optional<Fixed> fixed_amount(const Statement& st, int col) {
  const int type = st.column_type(col);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
  const double value = st.get_f64(col);
  if (!(std::fabs(value) < 0x1p40)) return std::nullopt;
  const double scaled = std::ldexp(value, kFixedBits);
  if (scaled != std::trunc(scaled)) return std::nullopt;
  return static_cast<Fixed>(scaled);
}

// The nearest double to an exact sum (the conversion rounds once, to
// nearest; scaling by a power of two is exact).
double fixed_value(Fixed f) {
  return std::ldexp(static_cast<double>(f), -kFixedBits);
}

void add_to(Fixed& sum, std::optional<Fixed> amount, bool& exact) {
  if (!amount || __builtin_add_overflow(sum, *amount, &sum)) exact = false;
}

struct ItemTotals {
  std::int64_t times = 0;
  Fixed quantity = 0, revenue = 0;
  std::int64_t last_sale = 0;  // the sale last counted in `times`
};

// One day's figures as worked out from its sales.
struct DayFigures {
  std::string day;
  bool exact = true;
  std::int64_t completed = 0, cancelled = 0;
  // revenue, discount, then one per payment method
  std::array<Fixed, 8> sums{};
  std::unordered_map<std::string, ItemTotals> items;
};

// The statements that work out a day, prepared once per report.
class DayReader {
 public:
  explicit DayReader(Db& db)
      : sales_(db.prepare("SELECT status, payment_method, total, discount_total FROM sale "
                          "WHERE date(created_at) = ?1")),
        // CROSS JOIN keeps the sale as the outer loop, so each sale's lines
        // come together and a name is counted once per sale.
        lines_(db.prepare("SELECT si.sale_id, si.item_name, si.quantity, si.line_total "
                          "FROM sale s CROSS JOIN sale_item si ON si.sale_id = s.id "
                          "WHERE date(s.created_at) = ?1 AND +s.status = 'completed'")) {}

  // The lines are read only when asked for: a summary of today needs none.
  DayFigures read(const std::string& day, bool with_lines) {
    DayFigures d;
    d.day = day;
    sales_.bind(1, day);
    while (sales_.step()) {
      const std::string status = text_of(sales_, 0);
      if (status == "cancelled") {
        ++d.cancelled;
        continue;
      }
      if (status != "completed") continue;
      ++d.completed;
      const auto total = fixed_amount(sales_, 2);
      add_to(d.sums[0], total, d.exact);
      add_to(d.sums[1], fixed_amount(sales_, 3), d.exact);
      const std::string method = text_of(sales_, 1);
      for (std::size_t m = 0; m < kMethods.size(); ++m)
        if (method == kMethods[m]) add_to(d.sums[2 + m], total, d.exact);
    }
    sales_.reset();
    if (!with_lines) return d;

    lines_.bind(1, day);
    while (lines_.step()) {
      if (lines_.column_type(1) != SQLITE_TEXT) {
        d.exact = false;
        continue;
      }
      const std::int64_t sale_id = lines_.get_i64(0);
      ItemTotals& t = d.items[lines_.get_text(1)];
      if (t.times == 0 || t.last_sale != sale_id) {
        ++t.times;
        t.last_sale = sale_id;
      }
      add_to(t.quantity, fixed_amount(lines_, 2), d.exact);
      add_to(t.revenue, fixed_amount(lines_, 3), d.exact);
    }
    lines_.reset();
    return d;
  }

 private:
  static std::string text_of(const Statement& st, int col) {
    return st.column_type(col) == SQLITE_TEXT ? st.get_text(col) : std::string();
  }
  Statement sales_, lines_;
};

// --- the blob of a stored day's best-sellers ---

void put_varint(std::string& out, UFixed v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

UFixed zigzag(Fixed v) {
  return (static_cast<UFixed>(v) << 1) ^ static_cast<UFixed>(v >> 127);
}

Fixed unzigzag(UFixed v) {
  return static_cast<Fixed>(v >> 1) ^ -static_cast<Fixed>(v & 1);
}

int trailing_zeros(UFixed v) {
  const auto low = static_cast<std::uint64_t>(v);
  if (low != 0) return __builtin_ctzll(low);
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + __builtin_ctzll(high) : 0;
}

// A sum in 2^-64ths has many low zero bits (a sum of prices has some
// twenty, a count of whole units sixty-four): it is written as that number
// of zeros and what is left above them, which takes about half the bytes.
void put_sum(std::string& out, Fixed v) {
  const int zeros = trailing_zeros(static_cast<UFixed>(v));
  put_varint(out, static_cast<UFixed>(zeros));
  put_varint(out, zigzag(v >> zeros));
}

class BlobReader {
 public:
  explicit BlobReader(std::string_view bytes)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  bool done() const { return p_ >= end_; }

  // False when the blob ends in the middle of a number (a damaged row).
  bool next(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; p_ < end_ && shift < 64; shift += 7) {
      const auto byte = static_cast<unsigned char>(*p_++);
      v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }

  bool next_wide(UFixed& v) {
    v = 0;
    for (int shift = 0; p_ < end_ && shift < 128; shift += 7) {
      const auto byte = static_cast<unsigned char>(*p_++);
      v |= static_cast<UFixed>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }

  bool next_sum(Fixed& v) {
    std::uint64_t zeros = 0;
    UFixed rest = 0;
    if (!next(zeros) || zeros > 127 || !next_wide(rest)) return false;
    const Fixed value = unzigzag(rest);
    // The value must come back from its shift unchanged, or the row is damaged.
    const auto shifted = static_cast<Fixed>(static_cast<UFixed>(value) << zeros);
    if ((shifted >> zeros) != value) return false;
    v = shifted;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// --- a period ---

struct Totals {
  Fixed times = 0, quantity = 0, revenue = 0;
};

struct Period {
  bool exact = true;
  std::int64_t completed = 0, cancelled = 0;
  std::array<Fixed, 8> sums{};
  std::vector<Totals> by_name_id;                   // stored days, by name id
  std::unordered_map<std::string, Totals> by_name;  // days worked out now
};

void add_sum(Period& p, Fixed& sum, Fixed amount) {
  if (__builtin_add_overflow(sum, amount, &sum)) p.exact = false;
}

void add_totals(Period& p, Totals& sum, Fixed times, Fixed quantity, Fixed revenue) {
  add_sum(p, sum.times, times);
  add_sum(p, sum.quantity, quantity);
  add_sum(p, sum.revenue, revenue);
}

// Ids of item names, taken from the dictionary or added to it; remembered
// for the rest of the write, since one name is met again on most days.
class NameIds {
 public:
  explicit NameIds(Db& db)
      : db_(db),
        find_(db.prepare("SELECT id FROM report_item_name WHERE name = ?1")),
        add_(db.prepare("INSERT INTO report_item_name (name) VALUES (?1)")) {}

  std::int64_t of(const std::string& name) {
    if (auto it = known_.find(name); it != known_.end()) return it->second;
    find_.bind(1, name);
    std::int64_t id = find_.step() ? find_.get_i64(0) : 0;
    find_.reset();
    if (id == 0) {
      add_.bind(1, name).run();
      add_.reset();
      id = db_.last_insert_rowid();
    }
    known_.emplace(name, id);
    return id;
  }

 private:
  Db& db_;
  Statement find_, add_;
  std::unordered_map<std::string, std::int64_t> known_;
};

// Adds a stored row (exact, completed, cancelled, sums[, items], from column
// `col` on) to a period.
void add_stored_row(Period& p, const Statement& row, int col, bool with_items) {
  if (row.get_i64(col) == 0) p.exact = false;
  p.completed += row.get_i64(col + 1);
  p.cancelled += row.get_i64(col + 2);
  BlobReader sums(row.get_blob(col + 3));
  for (Fixed& sum : p.sums) {
    Fixed v = 0;
    if (!sums.next_sum(v)) p.exact = false;
    add_sum(p, sum, v);
  }
  if (!with_items) return;
  BlobReader items(row.get_blob(col + 4));
  std::uint64_t id = 0;
  while (!items.done()) {
    std::uint64_t delta = 0, times = 0;
    Fixed quantity = 0, revenue = 0;
    if (!items.next(delta) || !items.next(times) || !items.next_sum(quantity) ||
        !items.next_sum(revenue) || delta > (1u << 30) || times > (1u << 30)) {
      p.exact = false;
      return;
    }
    id += delta;
    if (id >= p.by_name_id.size()) p.by_name_id.resize(std::max(id + 1, 2 * p.by_name_id.size()));
    add_totals(p, p.by_name_id[id], static_cast<Fixed>(times), quantity, revenue);
  }
}

// The blobs of a row: the sums, and the best-sellers as (id, totals) in
// ascending id order.
std::string encode_sums(const std::array<Fixed, 8>& values) {
  std::string out;
  for (Fixed v : values) put_sum(out, v);
  return out;
}

std::string encode_items(const std::vector<std::pair<std::int64_t, Totals>>& entries) {
  std::string out;
  out.reserve(entries.size() * 16);
  std::int64_t previous = 0;
  for (const auto& [id, t] : entries) {
    put_varint(out, static_cast<UFixed>(id - previous));
    previous = id;
    put_varint(out, static_cast<UFixed>(t.times));
    put_sum(out, t.quantity);
    put_sum(out, t.revenue);
  }
  return out;
}

const char* const kPutDay =
    "INSERT OR REPLACE INTO report_day (day, exact, completed, cancelled, sums, items) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
const char* const kPutMonth =
    "INSERT OR REPLACE INTO report_month (month, exact, completed, cancelled, sums, items) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

void put_row(Statement& put, const std::string& key, bool exact, std::int64_t completed,
             std::int64_t cancelled, const std::string& sums, const std::string& items) {
  put.bind_all(key, exact, completed, cancelled);
  put.bind_blob(5, sums).bind_blob(6, items);
  put.run();
  put.reset();
}

// Works days out from their sales and stores them, inside the caller's write
// transaction. Names taken are remembered only while it lasts, since a
// transaction that fails takes them back.
class DayStore {
 public:
  explicit DayStore(Db& db) : ids_(db), reader_(db), put_(db.prepare(kPutDay)) {}

  void put(const std::string& day) {
    const DayFigures d = reader_.read(day, true);
    std::vector<std::pair<std::int64_t, Totals>> entries;
    entries.reserve(d.items.size());
    for (const auto& [name, t] : d.items)
      entries.push_back({ids_.of(name), Totals{t.times, t.quantity, t.revenue}});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    put_row(put_, d.day, d.exact, d.completed, d.cancelled, encode_sums(d.sums),
            encode_items(entries));
  }

 private:
  NameIds ids_;
  DayReader reader_;
  Statement put_;
};

// Sale days from `from` to `to` (compared as texts with date(created_at)),
// from one to the next through the index.
std::vector<std::string> sale_days(Db& db, const std::string& from, const std::string& to) {
  std::vector<std::string> days;
  Statement first = db.prepare(
      "SELECT date(created_at) FROM sale WHERE date(created_at) >= ?1 "
      "AND date(created_at) <= ?2 ORDER BY date(created_at) LIMIT 1");
  Statement next = db.prepare(
      "SELECT date(created_at) FROM sale WHERE date(created_at) > ?1 "
      "AND date(created_at) <= ?2 ORDER BY date(created_at) LIMIT 1");
  first.bind_all(from, to);
  Statement* st = &first;
  while (st->step()) {
    days.push_back(st->get_text(0));
    st->reset();
    st = &next;
    st->bind_all(days.back(), to);
  }
  return days;
}

// The first and last day of a month key ("2026-03"), as date() writes them.
std::pair<std::string, std::string> month_bounds(const std::string& month) {
  const int year = std::stoi(month.substr(0, 4));
  const unsigned m = static_cast<unsigned>(std::stoi(month.substr(5, 2)));
  const auto last = std::chrono::year_month_day_last(std::chrono::year(year) /
                                                     std::chrono::month(m) / std::chrono::last);
  return {month + "-01", fmt::format("{}-{:02}", month, static_cast<unsigned>(last.day()))};
}

// Works the given past days out and stores them, a day per write
// transaction, and then the given months from their days, each month's
// missing days first (a day per transaction too) and then its row. A sale
// waits at most for one day's work, never for a month's or a period's;
// memory holds one day or month at a time. Working a day out inside its
// write transaction means no other connection can change its figures in
// between. A step that cannot be written (a read-only file, a full disk,
// the write lock held beyond the busy timeout) ends the storing and nothing
// more: the answer does not depend on it.
void store_rows(Db& db, const std::vector<std::string>& days,
                const std::vector<std::string>& months) {
  auto store_days = [&](const std::vector<std::string>& which) {
    for (const std::string& day : which) {
      give_way_to_counter_writes();
      Transaction tx(db, Transaction::Kind::immediate);
      DayStore store(db);
      store.put(day);
      tx.commit();
    }
  };
  // The days of [first, last] with sales and no row.
  auto unstored_days = [&](const std::string& first, const std::string& last) {
    std::vector<std::string> out;
    Statement has = db.prepare("SELECT 1 FROM report_day WHERE day = ?1");
    for (const std::string& day : sale_days(db, first, last)) {
      has.bind(1, day);
      if (!has.step()) out.push_back(day);
      has.reset();
    }
    return out;
  };
  try {
    store_days(days);
    for (const std::string& month : months) {
      const auto [first, last] = month_bounds(month);
      {
        Transaction read(db);
        const std::vector<std::string> missing = unstored_days(first, last);
        read.commit();
        store_days(missing);
      }
      give_way_to_counter_writes();
      Transaction tx(db, Transaction::Kind::immediate);
      // A day changed since (a sale cancelled meanwhile drops its row) is
      // worked out here, under the lock; usually none is.
      const std::vector<std::string> unstored = unstored_days(first, last);
      if (!unstored.empty()) {
        DayStore store(db);
        for (const std::string& day : unstored) store.put(day);
      }
      Period m;
      Statement rows = db.prepare(
          "SELECT exact, completed, cancelled, sums, items FROM report_day "
          "WHERE day >= ?1 AND day <= ?2");
      rows.bind_all(first, last);
      while (rows.step()) add_stored_row(m, rows, 0, true);
      std::vector<std::pair<std::int64_t, Totals>> entries;
      for (std::size_t id = 1; id < m.by_name_id.size(); ++id)
        if (m.by_name_id[id].times > 0)
          entries.push_back({static_cast<std::int64_t>(id), m.by_name_id[id]});
      Statement put = db.prepare(kPutMonth);
      put_row(put, month, m.exact, m.completed, m.cancelled, encode_sums(m.sums),
              encode_items(entries));
      tx.commit();
    }
  } catch (const DbError&) {
    // The answer does not depend on it: the rows are worked out unstored.
  }
}

std::string today(Db& db) {
  Statement st = db.prepare("SELECT date('now', 'localtime')");
  if (!st.step()) throw DbError(kNoRows);
  return st.get_text(0);
}

// Reads the period in one read transaction. A month of the period whose
// every day lies inside it, before the current month, is read from its
// month row; any other day from its day row, or worked out when it is
// today or later. Past days and months without a row are listed in
// `missing_days` / `missing_months` and, when `work_out_missing` is false,
// left out of the figures (the caller stores them and reads again).
Period read_once(Db& db, const std::string& from, const std::string& to, bool with_items,
                 const std::string& first_unstored_day, bool work_out_missing,
                 std::vector<std::string>& missing_days, std::vector<std::string>& missing_months) {
  Period p;
  Transaction read(db);
  const std::vector<std::string> days = sale_days(db, from, to);
  if (with_items) {
    Statement st = db.prepare("SELECT COALESCE(MAX(id), 0) FROM report_item_name");
    if (st.step()) p.by_name_id.resize(static_cast<std::size_t>(st.get_i64(0)) + 1);
  }
  const std::string current_month = first_unstored_day.substr(0, 7);

  Statement month_row = db.prepare(
      with_items
          ? "SELECT exact, completed, cancelled, sums, items FROM report_month WHERE month = ?1"
          : "SELECT exact, completed, cancelled, sums FROM report_month WHERE month = ?1");
  Statement day_row = db.prepare(
      with_items ? "SELECT exact, completed, cancelled, sums, items FROM report_day WHERE day = ?1"
                 : "SELECT exact, completed, cancelled, sums FROM report_day WHERE day = ?1");
  std::optional<DayReader> reader;
  for (std::size_t i = 0; i < days.size();) {
    // The days of one month.
    const std::string month = days[i].substr(0, 7);
    std::size_t end = i;
    while (end < days.size() && days[end].compare(0, 7, month) == 0) ++end;
    if (month.size() == 7 && month < current_month) {
      const auto [first, last] = month_bounds(month);
      if (from <= first && last <= to) {
        month_row.bind(1, month);
        const bool stored = month_row.step();
        if (stored) add_stored_row(p, month_row, 0, with_items);
        month_row.reset();
        if (stored) {
          i = end;
          continue;
        }
        missing_months.push_back(month);
        if (!work_out_missing) {
          i = end;
          continue;
        }
      }
    }
    for (; i < end; ++i) {
      const std::string& day = days[i];
      day_row.bind(1, day);
      const bool stored = day_row.step();
      if (stored) add_stored_row(p, day_row, 0, with_items);
      day_row.reset();
      if (stored) continue;
      if (day < first_unstored_day) {
        missing_days.push_back(day);
        if (!work_out_missing) continue;
      }
      if (!reader) reader.emplace(db);
      DayFigures d = reader->read(day, with_items);
      if (!d.exact) p.exact = false;
      p.completed += d.completed;
      p.cancelled += d.cancelled;
      for (std::size_t k = 0; k < d.sums.size(); ++k) add_sum(p, p.sums[k], d.sums[k]);
      for (const auto& [name, t] : d.items)
        add_totals(p, p.by_name[name], t.times, t.quantity, t.revenue);
    }
  }
  read.commit();
  return p;
}

// A period's figures: the stored rows read, today's worked out, and the
// past days and months not stored yet stored first.
Period read_period(Db& db, const std::string& from, const std::string& to, bool with_items) {
  const std::string first_unstored_day = today(db);
  std::vector<std::string> missing_days, missing_months;
  Period p =
      read_once(db, from, to, with_items, first_unstored_day, false, missing_days, missing_months);
  if (missing_days.empty() && missing_months.empty()) return p;
  store_rows(db, missing_days, missing_months);
  // Whether or not they could be stored, the second reading works out
  // whatever is still without a row (another connection may have changed
  // something since).
  missing_days.clear();
  missing_months.clear();
  return read_once(db, from, to, with_items, first_unstored_day, true, missing_days,
                   missing_months);
}

}  // namespace

std::optional<SalesSummary> summary_from_days(Db& db, const std::string& date_from,
                                              const std::string& date_to) {
  const Period p = read_period(db, date_from, date_to, false);
  if (!p.exact) return std::nullopt;
  SalesSummary s;
  s.total_sales = p.completed;
  s.total_revenue = fixed_value(p.sums[0]);
  s.total_cancelled = p.cancelled;
  s.total_discount = fixed_value(p.sums[1]);
  s.payment_breakdown = {fixed_value(p.sums[2]), fixed_value(p.sums[3]), fixed_value(p.sums[4]),
                         fixed_value(p.sums[5]), fixed_value(p.sums[6]), fixed_value(p.sums[7])};
  s.average_ticket =
      s.total_sales >= 1 ? s.total_revenue / static_cast<double>(s.total_sales) : 0.0;
  return s;
}

std::optional<std::vector<TopProduct>> top_products_from_days(Db& db, const std::string& date_from,
                                                              const std::string& date_to,
                                                              std::int64_t limit) {
  Period p = read_period(db, date_from, date_to, true);
  if (!p.exact) return std::nullopt;

  // The names worked out now join the stored ones under their ids; a name
  // never stored yet stays apart, as a candidate of its own.
  struct Candidate {
    std::string name;
    Totals totals;
  };
  std::vector<Candidate> candidates;
  // One read transaction for all the name lookups: outside one, each lookup
  // would take and drop the file's locks on its own.
  Transaction names(db);
  {
    Statement find = db.prepare("SELECT id FROM report_item_name WHERE name = ?1");
    for (auto& [name, t] : p.by_name) {
      find.bind(1, name);
      const std::int64_t id = find.step() ? find.get_i64(0) : 0;
      find.reset();
      if (id > 0) {
        if (static_cast<std::size_t>(id) >= p.by_name_id.size())
          p.by_name_id.resize(static_cast<std::size_t>(id) + 1);
        add_totals(p, p.by_name_id[static_cast<std::size_t>(id)], t.times, t.quantity, t.revenue);
      } else if (t.times > 0) {
        candidates.push_back({name, t});
      }
    }
  }
  if (!p.exact) return std::nullopt;
  std::vector<std::uint32_t> ids;
  for (std::size_t id = 1; id < p.by_name_id.size(); ++id)
    if (p.by_name_id[id].times > 0) ids.push_back(static_cast<std::uint32_t>(id));

  // LIMIT as SQL reads it: a negative limit is no limit.
  const std::size_t n = ids.size() + candidates.size();
  const std::size_t take =
      limit < 0 || static_cast<std::uint64_t>(limit) >= n ? n : static_cast<std::size_t>(limit);
  if (take == 0) return std::vector<TopProduct>{};
  if (take < n) {
    // Only the best `take` by revenue go on, with every one tied with the
    // last of them, so ties are settled by name below and not by where they
    // happened to be.
    std::vector<Fixed> revenues;
    revenues.reserve(n);
    for (std::uint32_t id : ids) revenues.push_back(p.by_name_id[id].revenue);
    for (const Candidate& c : candidates) revenues.push_back(c.totals.revenue);
    std::nth_element(revenues.begin(), revenues.begin() + static_cast<std::ptrdiff_t>(take - 1),
                     revenues.end(), std::greater<>());
    const Fixed threshold = revenues[take - 1];
    std::erase_if(ids, [&](std::uint32_t id) { return p.by_name_id[id].revenue < threshold; });
    std::erase_if(candidates, [&](const Candidate& c) { return c.totals.revenue < threshold; });
  }
  {
    Statement name_of = db.prepare("SELECT name FROM report_item_name WHERE id = ?1");
    for (std::uint32_t id : ids) {
      name_of.bind(1, static_cast<std::int64_t>(id));
      if (!name_of.step()) return std::nullopt;  // a damaged dictionary: ask the sales
      candidates.push_back({name_of.get_text(0), p.by_name_id[id]});
      name_of.reset();
    }
  }
  names.commit();
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.totals.revenue != b.totals.revenue) return a.totals.revenue > b.totals.revenue;
    return a.name < b.name;
  });
  candidates.resize(take);

  std::vector<TopProduct> rows;
  rows.reserve(take);
  for (const Candidate& c : candidates)
    rows.push_back(TopProduct{c.name, fixed_value(c.totals.quantity), fixed_value(c.totals.revenue),
                              static_cast<std::int64_t>(c.totals.times)});
  return rows;
}

std::size_t warm_report_figures(Db& db, const std::atomic<bool>& stop) {
  const std::string first_unstored_day = today(db);
  const std::string current_month = first_unstored_day.substr(0, 7);
  std::vector<std::string> days, months;
  {
    Transaction read(db);
    Statement has_day = db.prepare("SELECT 1 FROM report_day WHERE day = ?1");
    Statement has_month = db.prepare("SELECT 1 FROM report_month WHERE month = ?1");
    for (const std::string& day : sale_days(db, "", first_unstored_day)) {
      if (stop) return 0;
      if (day >= first_unstored_day) break;
      has_day.bind(1, day);
      if (!has_day.step()) days.push_back(day);
      has_day.reset();
      const std::string month = day.substr(0, 7);
      if (month.size() == 7 && month < current_month &&
          (months.empty() || months.back() != month)) {
        has_month.bind(1, month);
        if (!has_month.step()) months.push_back(month);
        has_month.reset();
      }
    }
    read.commit();
  }
  // A day per write transaction: the write lock is held for one day's
  // working out (milliseconds), so a sale at the counter hardly waits. A
  // month then only adds up its stored days.
  std::size_t stored = 0;
  try {
    for (const std::string& day : days) {
      if (stop) return stored;
      give_way_to_counter_writes();
      Transaction tx(db, Transaction::Kind::immediate);
      DayStore(db).put(day);
      tx.commit();
      ++stored;
    }
  } catch (const DbError&) {
    return stored;  // tried again on the next pass; a report works it out meanwhile
  }
  for (const std::string& month : months) {
    if (stop) return stored;
    store_rows(db, {}, {month});
    ++stored;
  }
  return stored;
}

}  // namespace kesto
