#include "sync/catalog_restore.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/quantity.h"
#include "common/text.h"
#include "common/utf8.h"
#include "sync/server_client.h"
#include "sync/server_texts.h"

namespace kesto {

namespace {

using nlohmann::json;

// One value as the reply gave it, kept only as far as the reading needs.
struct Scalar {
  enum class Kind { absent, text, number, boolean, other };
  Kind kind = Kind::absent;
  std::string text;
  double number = 0;
  bool flag = false;
  // A whole number within the signed 64-bit range, in decimal.
  std::optional<std::string> integer;
};

Scalar other() {
  Scalar s;
  s.kind = Scalar::Kind::other;
  return s;
}

enum Field : std::size_t {
  kName,
  kBarcode,
  kCategory,
  kSalePrice,
  kCostPrice,
  kBrand,
  kDescription,
  kUnit,
  kMinStock,
  kIsBulk,
  kStock,
  kFieldCount,
};

std::optional<Field> field_of(std::string_view key) {
  static constexpr std::array<std::string_view, kFieldCount> kKeys = {
      "name",        "barcode", "categoryName", "salePrice", "costPrice", "brand",
      "description", "unit",    "minStock",     "isBulk",    "stock"};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i] == key) return static_cast<Field>(i);
  }
  return std::nullopt;
}

using Fields = std::array<Scalar, kFieldCount>;

// A number beyond a double's range (1e999) is good JSON, but the JSON
// reader refuses the whole document for it. So that it costs only its own
// product, every such number is first rewritten as this text, which a
// number field then reads as a refusal. (A server would never send a NUL
// and an infinity sign as a price.)
constexpr std::string_view kOverflowMark = "\"\\u0000\\u221e\"";
constexpr std::string_view kOverflowText{"\0\xE2\x88\x9E", 4};

// The length of the JSON number at `i` (RFC 8259's grammar), 0 when none.
std::size_t number_token(std::string_view s, std::size_t i) {
  const std::size_t start = i;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return 0;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return 0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  return i - start;
}

bool overflows(std::string_view token) {
  // Without an exponent a number needs over 300 digits to pass DBL_MAX.
  if (token.find_first_of("eE") == std::string_view::npos && token.size() < 300) return false;
  const std::string text(token);
  return !std::isfinite(std::strtod(text.c_str(), nullptr));
}

// The body with every number beyond a double's range outside the texts
// replaced by kOverflowMark; none when there is no such number.
std::optional<std::string> mark_overflowing_numbers(std::string_view body) {
  std::optional<std::string> out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '"') {
      for (++i; i < body.size() && body[i] != '"'; ++i) {
        if (body[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t n = number_token(body, i);
      if (n == 0) return out;  // not JSON: the reader will say so
      if (overflows(body.substr(i, n))) {
        if (!out) out.emplace().reserve(body.size() + 64);
        out->append(body.substr(copied, i - copied)).append(kOverflowMark);
        copied = i + n;
      }
      i += n;
    } else {
      ++i;
    }
  }
  if (out) out->append(body.substr(copied));
  return out;
}

std::optional<std::string> trimmed_text(const Scalar& s) {
  if (s.kind != Scalar::Kind::text) return std::nullopt;
  std::string t = trim(s.text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::optional<std::string> plain_text(const Scalar& s) {
  if (s.kind != Scalar::Kind::text) return std::nullopt;
  return s.text;
}

// A number field: none when missing or of another type; `ok` false for a
// number that is not finite (1e999, marked above), which refuses the whole
// product.
std::optional<double> number(const Scalar& s, bool& ok) {
  if (s.kind == Scalar::Kind::text && s.text == kOverflowText) ok = false;
  if (s.kind != Scalar::Kind::number) return std::nullopt;
  if (!std::isfinite(s.number)) ok = false;
  return s.number;
}

std::optional<RestoreProduct> product_of(const Fields& f) {
  RestoreProduct p;
  p.name = trimmed_text(f[kName]).value_or("");
  if (p.name.empty()) return std::nullopt;
  p.barcode = trimmed_text(f[kBarcode]);
  p.category = trimmed_text(f[kCategory]);
  bool ok = true;
  p.sale_price = number(f[kSalePrice], ok).value_or(0.0);
  p.cost_price = number(f[kCostPrice], ok);
  p.brand = plain_text(f[kBrand]);
  p.description = plain_text(f[kDescription]);
  p.unit = plain_text(f[kUnit]).value_or("pz");
  p.min_stock = number(f[kMinStock], ok);
  p.is_bulk = f[kIsBulk].kind == Scalar::Kind::boolean && f[kIsBulk].flag;
  p.stock = number(f[kStock], ok).value_or(0.0);
  if (!ok || !stock_in_range(p.stock)) return std::nullopt;
  return p;
}

// Where the copy came from, and how many `products` keys the reply has (a
// key given twice counts the last time, as every other key does).
struct ReplyHead {
  std::optional<std::string> from_terminal;
  std::optional<std::string> last_sync_at;
  int product_lists = 0;
};

// A SAX reader of the reply: it follows where it stands ({ "products": [ {
// product }, ... ], "from": { ... } }) and keeps nothing of the parts it has
// no use for. Everything else about a value (a key of another type, an
// object where a text was expected) reads as that key's default.
class RestoreSax {
 public:
  // `take` null: only learn the head. Otherwise products of list `target`
  // are handed over as each one ends.
  RestoreSax(const std::function<void(const RestoreProduct&)>* take, int target)
      : take_(take), target_(target) {}

  ReplyHead head;

  bool null() { return value(other()); }
  bool boolean(bool b) {
    Scalar s;
    s.kind = Scalar::Kind::boolean;
    s.flag = b;
    return value(std::move(s));
  }
  bool number_integer(std::int64_t v) {
    Scalar s = number_scalar(static_cast<double>(v));
    s.integer = std::to_string(v);
    return value(std::move(s));
  }
  bool number_unsigned(std::uint64_t v) {
    Scalar s = number_scalar(static_cast<double>(v));
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      s.integer = std::to_string(v);
    return value(std::move(s));
  }
  bool number_float(double v, const std::string&) { return value(number_scalar(v)); }
  bool string(std::string& text) {
    Scalar s;
    s.kind = Scalar::Kind::text;
    // Only product and origin fields keep their texts.
    if (!stack_.empty() &&
        (stack_.back().kind == Kind::product || stack_.back().kind == Kind::from))
      s.text = std::move(text);
    return value(std::move(s));
  }
  bool binary(json::binary_t&) { return value(other()); }

  bool key(std::string& k) {
    stack_.back().key = std::move(k);
    return true;
  }

  bool start_object(std::size_t) {
    if (stack_.empty()) return push(Kind::top);
    Frame& f = stack_.back();
    switch (f.kind) {
      case Kind::top:
        if (f.key == "from") {
          head.from_terminal.reset();
          head.last_sync_at.reset();
          return push(Kind::from);
        }
        if (f.key == "products") ++head.product_lists;  // not a list: no products
        return push(Kind::skip);
      case Kind::products:
        fields_ = Fields{};
        return push(Kind::product);
      case Kind::product:
      case Kind::from:
        value(other());
        return push(Kind::skip);
      case Kind::skip:
        return push(Kind::skip);
    }
    return false;
  }

  bool start_array(std::size_t) {
    if (stack_.empty()) return push(Kind::skip);  // a list, not an object: nothing in it counts
    Frame& f = stack_.back();
    if (f.kind == Kind::top && f.key == "products") {
      ++head.product_lists;
      return push(Kind::products, head.product_lists);
    }
    if (f.kind != Kind::skip && f.kind != Kind::products) value(other());
    return push(Kind::skip);
  }

  bool end_object() {
    const Frame done = pop();
    if (done.kind == Kind::product && take_ != nullptr && stack_.back().list == target_) {
      if (const std::optional<RestoreProduct> p = product_of(fields_)) (*take_)(*p);
    }
    return true;
  }

  bool end_array() {
    pop();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

 private:
  enum class Kind { top, products, product, from, skip };
  struct Frame {
    Kind kind;
    int list = 0;  // of a products list: which one (1 for the first)
    std::string key;
  };

  static Scalar number_scalar(double v) {
    Scalar s;
    s.kind = Scalar::Kind::number;
    s.number = v;
    return s;
  }

  bool push(Kind kind, int list = 0) {
    stack_.push_back(Frame{kind, list, {}});
    return true;
  }

  Frame pop() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    return f;
  }

  // A value (or a container, as `other`) under the current key.
  bool value(Scalar s) {
    if (stack_.empty()) return true;  // the whole reply is one plain value
    Frame& f = stack_.back();
    switch (f.kind) {
      case Kind::top:
        if (f.key == "products") ++head.product_lists;
        if (f.key == "from") {
          head.from_terminal.reset();
          head.last_sync_at.reset();
        }
        break;
      case Kind::product:
        if (const std::optional<Field> field = field_of(f.key)) fields_[*field] = std::move(s);
        break;
      case Kind::from:
        if (f.key == "terminalId") {
          // A text as it is; an integer in decimal; anything else, a
          // fraction or an integer beyond 64 signed bits included: none.
          if (s.kind == Scalar::Kind::text && s.text != kOverflowText)
            head.from_terminal = std::move(s.text);
          else if (s.kind == Scalar::Kind::number && s.integer)
            head.from_terminal = std::move(*s.integer);
          else
            head.from_terminal.reset();
        } else if (f.key == "lastSyncAt") {
          if (s.kind == Scalar::Kind::text && s.text != kOverflowText)
            head.last_sync_at = std::move(s.text);
          else
            head.last_sync_at.reset();
        }
        break;
      case Kind::products:  // an entry that is not an object has no name
      case Kind::skip:
        break;
    }
    return true;
  }

  const std::function<void(const RestoreProduct&)>* take_;
  int target_;
  std::vector<Frame> stack_;
  Fields fields_;
};

// Reads the reply once: none when it is not one JSON document.
std::optional<ReplyHead> read_head(std::string_view body) {
  RestoreSax sax(nullptr, 0);
  if (!json::sax_parse(body.begin(), body.end(), &sax)) return std::nullopt;
  return sax.head;
}

// Hands each product of the last `products` list that is worth trying to
// `take`, in order. The body has passed read_head.
void for_each_product(std::string_view body, const ReplyHead& head,
                      const std::function<void(const RestoreProduct&)>& take) {
  if (head.product_lists == 0) return;
  RestoreSax sax(&take, head.product_lists);
  json::sax_parse(body.begin(), body.end(), &sax);
}

}  // namespace

RestoreResult restore_reply(const AppContext& app, std::string_view body) {
  // Bad bytes read as U+FFFD, as in every other reply: one damaged name must
  // not keep the rest of a shop's catalogue from coming back.
  std::string repaired;
  if (!is_valid_utf8(body)) {
    repaired = valid_utf8(body);
    body = repaired;
  }
  const std::optional<std::string> marked = mark_overflowing_numbers(body);
  if (marked) body = *marked;
  const std::optional<ReplyHead> head = read_head(body);
  if (!head) throw CommandError(kRestoreUnreadable);

  // Read whole before the database is touched, so that the write lock is
  // held for writing alone.
  std::vector<RestoreProduct> products;
  for_each_product(body, *head, [&](const RestoreProduct& p) { products.push_back(p); });
  Db db = open_db(app);
  const std::int64_t added = add_restored_products(db, products);
  return {added, head->from_terminal, head->last_sync_at};
}

RestoreResult restore_catalog(const AppContext& app, const RestoreOptions& options) {
  HttpRequest request;
  request.url = server_url(app, kRestorePath);
  request.timeout = options.timeout;
  request.body_limit = kTextReplyLimit;
  request.body_wanted = BodyWanted::below_400_and_api_errors;
  ServerReply reply = send_authenticated(app, std::move(request));
  if (reply.no_credential) throw CommandError(kRestoreUnauthorized);
  NetReply& net = reply.net;
  if (net.outcome == NetOutcome::failed) throw CommandError(net.description);
  switch (sort_outcome(net)) {
    case ExchangeOutcome::transport_failure:
      throw CommandError(kServerUnreachable);
    case ExchangeOutcome::status_failure:
      if (net.status == 401) throw CommandError(kRestoreUnauthorized);
      if (net.status >= 500) throw CommandError(kServerUnreachable);
      throw CommandError(read_api_error(net).message);
    case ExchangeOutcome::success:
      break;
  }
  if (!net.body_read || net.body_too_big) throw CommandError(kRestoreUnreadable);
  return restore_reply(app, net.body);
}

}  // namespace kesto
