#include "sync/ean_lookup.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "common/unicode_lower.h"
#include "common/utf8.h"
#include "db/settings.h"
#include "sync/server_client.h"
#include "sync/server_texts.h"

namespace kesto {

namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The reply's optional texts: a JSON text, trimmed; blank, the word "null",
// a missing key or another type are all absent.
std::optional<std::string> optional_text(const json& object, const char* key) {
  const json* v = member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  std::string t = trim(v->get_ref<const std::string&>());
  if (t.empty() || t == "null") return std::nullopt;
  return t;
}

// A price as it comes, any sign; none when missing, of another type or not
// finite (a result cannot carry infinity as a number).
std::optional<double> optional_number(const json& object, const char* key) {
  const json* v = member(object, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// `tiendas` as a whole count: anything but a 64-bit integer counts as 1.
std::int64_t shop_count(const json& entry) {
  const json* v = member(entry, "tiendas");
  if (v == nullptr) return 1;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 1;
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return 1;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The retailers of one group, found by what an offer may share with them.
// Two offers name the same retailer by key when both have one, else by name
// with only A to Z folded; the first retailer of the group (in the order
// they came) that meets an offer takes it. That is not an equivalence (an
// offer with a key meets a retailer without one by name), so each way of
// meeting has its own index of first places: the first with each key, the
// first without a key under each folded name, the first under each folded
// name whatever its key. A lookup is then a few probes, not a walk over the
// group, which a reply of tens of thousands of offers of one name made
// quadratic.
class RetailerIndex {
 public:
  // The place of the retailer that meets `offered`, or none.
  std::optional<std::size_t> find(const RetailerRef& offered) const {
    const std::string name = ascii_lower(offered.nombre);
    if (!offered.key) return first(by_name_, name);
    const std::optional<std::size_t> keyed = first(by_key_, *offered.key);
    const std::optional<std::size_t> named = first(unkeyed_by_name_, name);
    if (keyed && named) return std::min(*keyed, *named);
    return keyed ? keyed : named;
  }

  void add(const RetailerRef& r, std::size_t place) {
    const std::string name = ascii_lower(r.nombre);
    by_name_.try_emplace(name, place);
    if (r.key)
      by_key_.try_emplace(*r.key, place);
    else
      unkeyed_by_name_.try_emplace(name, place);
  }

 private:
  using Places = std::unordered_map<std::string, std::size_t>;
  static std::optional<std::size_t> first(const Places& places, const std::string& k) {
    const auto it = places.find(k);
    if (it == places.end()) return std::nullopt;
    return it->second;
  }

  Places by_key_, unkeyed_by_name_, by_name_;
};

LookupEanResult catalog_suggestions(const json& reply, const std::string& origen,
                                    std::string_view base_url) {
  const json* productos = member(reply, "productos");
  if (productos == nullptr || !productos->is_array()) return LookupEmpty{};
  std::vector<EanSuggestion> items;
  for (const json& entry : *productos) {
    std::optional<std::string> nombre = optional_text(entry, "nombre");
    if (!nombre) continue;
    EanSuggestion s;
    s.nombre = std::move(*nombre);
    s.precio_min = optional_number(entry, "precioMin");
    s.precio_max = optional_number(entry, "precioMax");
    s.imagen = optional_text(entry, "imagen");
    if (s.imagen && s.imagen->front() == '/') s.imagen = std::string(base_url) + *s.imagen;
    std::string label;
    if (origen == "curado") {
      label = "Catálogo Kesto";
    } else if (const std::int64_t n = shop_count(entry); n >= 2) {
      label = fmt::format("{} tiendas Kesto", n);
    } else {
      label = "1 tienda Kesto";
    }
    s.retailers.push_back({std::move(label), std::nullopt, std::nullopt});
    s.origen = origen;
    s.exacto = true;
    items.push_back(std::move(s));
  }
  if (items.empty()) return LookupEmpty{};
  return LookupFound{std::move(items)};
}

LookupEanResult global_suggestions(const json& reply) {
  const json* productos = member(reply, "productos");
  if (productos != nullptr && productos->is_array() && !productos->empty()) {
    std::vector<EanSuggestion> items = group_global_offers(*productos);
    if (items.empty()) return LookupEmpty{};
    return LookupFound{std::move(items)};
  }
  const json* kind = member(reply, "kind");
  const bool matchable = kind != nullptr && kind->is_string() && *kind == "matchable";
  const json* nota = member(reply, "nota");
  if (nota != nullptr && nota->is_string() && !matchable) {
    std::string text = trim(nota->get_ref<const std::string&>());
    if (!text.empty()) return LookupNotGlobal{std::move(text)};
  }
  return LookupEmpty{};
}

std::size_t character_count(std::string_view text) {
  return decode_utf8(text).size();
}

}  // namespace

std::string form_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::vector<EanSuggestion> group_global_offers(const json& productos) {
  std::vector<EanSuggestion> groups;
  std::vector<RetailerIndex> retailer_indexes;           // one per group
  std::unordered_map<std::string, std::size_t> by_name;  // lower-cased name -> place
  for (const json& entry : productos) {
    const json* nombre = member(entry, "nombre");
    const std::string name =
        nombre != nullptr && nombre->is_string() ? trim(nombre->get_ref<const std::string&>()) : "";
    if (name.empty()) continue;
    const auto [it, added] = by_name.try_emplace(unicode_lower(name), groups.size());
    if (added) {
      EanSuggestion g;
      g.nombre = name;
      g.origen = "global";
      groups.push_back(std::move(g));
      retailer_indexes.emplace_back();
    }
    EanSuggestion& g = groups[it->second];
    RetailerIndex& index = retailer_indexes[it->second];

    if (const json* precio = member(entry, "precio"); precio != nullptr && precio->is_number()) {
      const double p = precio->get<double>();
      if (p > 0 && std::isfinite(p)) {
        if (!g.precio_min || p < *g.precio_min) g.precio_min = p;
        if (!g.precio_max || p > *g.precio_max) g.precio_max = p;
      }
    }
    if (!g.imagen) g.imagen = optional_text(entry, "imagen");
    if (std::optional<std::string> retailer = optional_text(entry, "retailer")) {
      RetailerRef offered{std::move(*retailer), optional_text(entry, "retailer_key"),
                          optional_text(entry, "retailer_logo")};
      if (const std::optional<std::size_t> place = index.find(offered)) {
        RetailerRef& r = g.retailers[*place];
        if (!r.logo) r.logo = std::move(offered.logo);
      } else {
        index.add(offered, g.retailers.size());
        g.retailers.push_back(std::move(offered));
      }
    }
    if (const json* match = member(entry, "match");
        match != nullptr && match->is_string() && *match == "exacto")
      g.exacto = true;
  }
  return groups;
}

LookupEanResult read_lookup_reply(const json& reply, std::string_view base_url) {
  const json* origen = member(reply, "origen");
  if (origen == nullptr || !origen->is_string()) return LookupFailed{kLookupUnexpected};
  const std::string& o = origen->get_ref<const std::string&>();
  if (o == "ninguno") return LookupEmpty{};
  if (o == "curado" || o == "comunidad") return catalog_suggestions(reply, o, base_url);
  if (o == "global") return global_suggestions(reply);
  return LookupFailed{kLookupUnexpected};
}

LookupEanResult lookup_ean(const AppContext& app, std::string_view code,
                           std::optional<std::uint32_t> limit, const LookupOptions& options) {
  const std::string_view trimmed = trim_view(code);
  if (character_count(trimmed) < kLookupMinLength) return LookupIdle{};

  bool community = true;  // also when the database cannot be read
  try {
    Db db = open_db(app);
    community = get_settings(db).ean_community_enabled;
  } catch (const DbError&) {
  }

  HttpRequest request;
  request.url = fmt::format("{}?ean={}&limit={}", server_url(app, kLookupPath),
                            form_encode(trimmed), limit.value_or(kDefaultLookupLimit));
  if (!community) request.url += "&comunidad=0";
  request.timeout = options.timeout;
  request.body_limit = kTextReplyLimit;
  request.body_wanted = BodyWanted::below_400;
  const ServerReply reply = send_authenticated(app, std::move(request));
  if (reply.no_credential) return LookupFailed{kLookupUnauthorized};
  const NetReply& net = reply.net;
  if (net.outcome == NetOutcome::failed) return LookupFailed{net.description};
  switch (sort_outcome(net)) {
    case ExchangeOutcome::transport_failure:
      return LookupFailed{kLookupNoConnection};
    case ExchangeOutcome::status_failure:
      if (net.status == 401) return LookupFailed{kLookupUnauthorized};
      if (net.status == 403) return LookupEmpty{};
      if (net.status == 429) return LookupFailed{kLookupTooMany};
      return LookupFailed{fmt::format("El servicio respondió {}", net.status)};
    case ExchangeOutcome::success:
      break;
  }
  if (!net.body_read || net.body_too_big || !is_valid_utf8(net.body))
    return LookupFailed{kLookupUnreadable};
  const json body = json::parse(net.body, nullptr, false);
  if (body.is_discarded()) return LookupFailed{kLookupUnexpected};
  return read_lookup_reply(body, app.server_base_url);
}

}  // namespace kesto
