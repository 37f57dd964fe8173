// The barcode lookup against the loopback server: the request (query order,
// the community switch, the credential), each `origen` and how its entries
// become suggestions, the global offers' grouping, and every failure's
// result. The command's JSON is checked through the dispatcher.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/dispatcher.h"
#include "bridge/wire_sync.h"
#include "support/wire_tree.h"
#include "sync/ean_lookup.h"
#include "sync/server_texts.h"
#include "sync_fixture.h"

namespace kesto::testing {
namespace {

constexpr const char* kLookupPath = "/api/v1/ean/lookup";
constexpr const char* kCode = "7501055300075";

// Most tests go through ask() or found(), which set the reply and look up the same valid code; the
// others call lookup_ean directly to vary the code, the limit or the stored settings. Comparing
// through the wire JSON checks the status and every key at once.
class EanLookup : public SyncTest {
 protected:
  // The reply is set before the lookup, which finishes before returning. No limit is given, so the
  // request carries the default.
  LookupEanResult ask(const std::string& body, int status = 200) {
    server.reply(kLookupPath, status_reply(status, body));
    return lookup_ean(app, kCode, std::nullopt);
  }

  // Any other result is recorded as a failure, with its JSON, and gives an empty list. The test
  // goes on after that, so callers check the size or use at() before they rely on an entry.
  std::vector<EanSuggestion> found(const std::string& body) {
    const LookupEanResult r = ask(body);
    const auto* f = std::get_if<LookupFound>(&r);
    EXPECT_NE(f, nullptr) << to_wire(r).dump();
    return f ? f->items : std::vector<EanSuggestion>{};
  }

  static Json wire(const LookupEanResult& r) { return to_wire(r); }
};

// Keeps the order of the items, so a comparison checks their order as well as their names.
std::vector<std::string> names_of(const std::vector<EanSuggestion>& items) {
  std::vector<std::string> out;
  for (const EanSuggestion& s : items) out.push_back(s.nombre);
  return out;
}

std::vector<std::string> retailer_names(const EanSuggestion& s) {
  std::vector<std::string> out;
  for (const RetailerRef& r : s.retailers) out.push_back(r.nombre);
  return out;
}

TEST_F(EanLookup, CodesShorterThanEightCharactersAreIdleWithoutARequest) {
  // If a short code did reach the server, this reply would make the result empty instead of idle.
  server.reply(kLookupPath, status_reply(200, R"({"origen": "ninguno"})"));
  // The code is trimmed first, also of the no-break space and the ideographic space, and then
  // counted in characters. The last one is seven characters in fourteen bytes, so a count of bytes
  // would let it through.
  for (const char* code : {"", "1234567", "  1234567  ", "\u00a0abcdefg\u3000", "ñññññññ"}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(std::holds_alternative<LookupIdle>(lookup_ean(app, code, std::nullopt)));
  }
  EXPECT_TRUE(server.requests(kLookupPath).empty());
  // Eight characters count as eight, whatever their bytes.
  for (const char* code : {" 12345678 ", "ñññññññ1", "áéíóúüñ€"}) {
    // The accented codes are eight characters each, in fifteen and seventeen bytes. They reach the
    // server, whose `ninguno` gives the empty result.
    SCOPED_TRACE(code);
    EXPECT_TRUE(std::holds_alternative<LookupEmpty>(lookup_ean(app, code, std::nullopt)));
  }
  EXPECT_EQ(server.requests(kLookupPath).size(), 3u);
}

TEST_F(EanLookup, TheQueryCarriesTheCodeTheLimitAndOnlyThenTheCommunitySwitch) {
  server.reply(kLookupPath, status_reply(200, R"({"origen": "ninguno"})"));
  lookup_ean(app, "  7501055300075\n", std::nullopt);
  lookup_ean(app, "código 7501/&=+", 5);
  set("ean.community_enabled", "0");
  // A limit of zero is sent as zero and does not turn into the default of twelve.
  lookup_ean(app, kCode, 0);
  const std::vector<RecordedRequest> sent = server.requests(kLookupPath);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].target, "/api/v1/ean/lookup?ean=7501055300075&limit=12");
  // The code is encoded as UTF-8 bytes, so the accented o becomes %C3%B3, while the space becomes
  // a plus and the real plus %2B.
  EXPECT_EQ(sent[1].target, "/api/v1/ean/lookup?ean=c%C3%B3digo+7501%2F%26%3D%2B&limit=5");
  // The community parameter appears only when the setting turns it off; with no setting the query
  // says nothing about it.
  EXPECT_EQ(sent[2].target, "/api/v1/ean/lookup?ean=7501055300075&limit=0&comunidad=0");
  for (const RecordedRequest& r : sent) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + kTestCredential);
    EXPECT_EQ(r.header("x-app-version"), "1.1.0");
    // The order of the two headers is part of the check, not just their presence.
    EXPECT_LT(r.header_index("Authorization"), r.header_index("x-app-version"));
  }
}

TEST_F(EanLookup, AnUnreadableDatabaseLeavesCommunitySuggestionsOn) {
  set("ean.community_enabled", "0");
  std::filesystem::remove(app.data_dir / "kesto.db");
  // A directory in the database's place makes it impossible to open. The credential is a separate
  // file, so the lookup can still ask.
  std::filesystem::create_directory(app.data_dir / "kesto.db");
  server.reply(kLookupPath, status_reply(200, R"({"origen": "ninguno"})"));
  // The stored "0" cannot be read, so the query goes out without the community parameter, as if
  // the switch were on.
  EXPECT_TRUE(std::holds_alternative<LookupEmpty>(lookup_ean(app, kCode, std::nullopt)));
  EXPECT_EQ(server.requests(kLookupPath).at(0).target,
            "/api/v1/ean/lookup?ean=7501055300075&limit=12");
}

TEST_F(EanLookup, FailuresAreResultsWithTheirTexts) {
  // A connection closed without a reply, to be told apart from a reply with an error status.
  ScriptedReply dropped;
  dropped.drop = true;
  // A 403 means empty even when its body has entries; 429 and 401 have their own texts, and the
  // other error statuses are named by number. A body of over 10 MiB or with a broken UTF-8
  // character is unreadable, while readable text that is not the expected object, or has an
  // `origen` that is unknown, numeric or absent, is unexpected. `Curado` with a capital counts as
  // unknown.
  const struct {
    ScriptedReply reply;
    Json result;
  } cases[] = {
      {status_reply(200, R"({"origen": "ninguno"})"), {{"status", "empty"}}},
      {status_reply(403, R"({"origen": "curado", "productos": [{"nombre": "x"}]})"),
       {{"status", "empty"}}},
      {status_reply(429, R"({"error": {"message": "calma"}})"),
       {{"status", "failed"}, {"reason", "Demasiadas consultas seguidas; espera un momento"}}},
      {status_reply(503), {{"status", "failed"}, {"reason", "El servicio respondió 503"}}},
      {status_reply(404), {{"status", "failed"}, {"reason", "El servicio respondió 404"}}},
      {status_reply(401), {{"status", "failed"}, {"reason", kLookupUnauthorized}}},
      {dropped, {{"status", "failed"}, {"reason", "Sin conexión al servicio de códigos"}}},
      {status_reply(200, std::string(R"({"origen": "ninguno", "x": ")") +
                             std::string(10 * 1024 * 1024, 'x') + "\"}"),
       {{"status", "failed"}, {"reason", "No se pudo leer la respuesta del servicio"}}},
      {status_reply(200, "{\"origen\": \"ningun\xC3\"}"),
       {{"status", "failed"}, {"reason", "No se pudo leer la respuesta del servicio"}}},
      {status_reply(200, "<html></html>"),
       {{"status", "failed"}, {"reason", "Respuesta inesperada del servicio"}}},
      {status_reply(200, R"([{"origen": "curado"}])"),
       {{"status", "failed"}, {"reason", "Respuesta inesperada del servicio"}}},
      {status_reply(200, R"({"origen": "Curado", "productos": [{"nombre": "x"}]})"),
       {{"status", "failed"}, {"reason", "Respuesta inesperada del servicio"}}},
      {status_reply(200, R"({"origen": 1})"),
       {{"status", "failed"}, {"reason", "Respuesta inesperada del servicio"}}},
      {status_reply(200, R"({"productos": []})"),
       {{"status", "failed"}, {"reason", "Respuesta inesperada del servicio"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result.dump());
    server.reply(kLookupPath, c.reply);
    // The whole JSON is compared, so an extra key fails as well as a wrong text.
    EXPECT_EQ(wire(lookup_ean(app, kCode, std::nullopt)), c.result);
  }
  // Nothing listens on this port: a refused connection gives the same text as a dropped one.
  app.server_base_url = "https://127.0.0.1:" + std::to_string(refused_port());
  EXPECT_EQ(wire(lookup_ean(app, kCode, std::nullopt)),
            (Json{{"status", "failed"}, {"reason", "Sin conexión al servicio de códigos"}}));
}

// The panel follows every reason with ". Puedes capturarlo a mano sin
// problema.": none of the lookup's own ends with a point.
TEST(EanLookupTexts, ReasonsEndWithoutAPoint) {
  for (const char* reason : {kLookupNoConnection, kLookupTooMany, kLookupUnreadable,
                             kLookupUnexpected, kLookupUnauthorized}) {
    // back() needs a text that is not empty, which holds for these constants.
    EXPECT_NE(std::string(reason).back(), '.') << reason;
  }
}

TEST_F(EanLookup, WithoutACredentialNothingIsAsked) {
  std::filesystem::remove(app.data_dir / "server-credential");
  // The reply set here would give the empty result, so the failure shows that the lookup stopped
  // before asking.
  EXPECT_EQ(wire(ask(R"({"origen": "ninguno"})")),
            (Json{{"status", "failed"}, {"reason", kLookupUnauthorized}}));
  EXPECT_TRUE(server.requests(kLookupPath).empty());
}

TEST_F(EanLookup, CuratedEntriesCarryTheCatalogueLabelAndFullPictureAddresses) {
  // Five of the ten entries survive. The word null as a name, a blank name, a missing name and the
  // two values that are not objects are dropped, and the rest keep their order.
  const std::vector<EanSuggestion> items = found(R"({"origen": "curado", "productos": [
    {"nombre": " Coca-Cola 600ml ", "tiendas": 5, "precioMin": 18.5, "precioMax": 21,
     "imagen": "/img/coca.jpg"},
    {"nombre": "null"}, {"nombre": "   "}, {"precioMin": 3}, "texto", 5,
    {"nombre": "Coca-Cola Light", "precioMin": -2, "precioMax": "21", "imagen": " https://cdn.example.com/a.png "},
    {"nombre": "Coca-Cola Zero", "imagen": "null"},
    {"nombre": "Coca sin imagen", "imagen": "   "},
    {"nombre": "Coca imagen rara", "imagen": 7}
  ]})");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(names_of(items),
            (std::vector<std::string>{"Coca-Cola 600ml", "Coca-Cola Light", "Coca-Cola Zero",
                                      "Coca sin imagen", "Coca imagen rara"}));
  EXPECT_EQ(items[0].precio_min, 18.5);
  EXPECT_EQ(items[0].precio_max, 21.0);
  // A path is completed with the server's base address; a full address is only trimmed.
  EXPECT_EQ(items[0].imagen, server.base_url() + "/img/coca.jpg");
  // Curated prices are taken as they come, even a negative one, unlike the prices of global
  // offers. A price sent as text gives none.
  EXPECT_EQ(items[1].precio_min, -2.0);
  EXPECT_FALSE(items[1].precio_max.has_value());
  EXPECT_EQ(items[1].imagen, "https://cdn.example.com/a.png");
  for (const EanSuggestion& s : items) {
    SCOPED_TRACE(s.nombre);
    // Every curated entry has this one label and neither key nor logo, whatever its `tiendas`
    // says.
    EXPECT_EQ(retailer_names(s), std::vector<std::string>{"Catálogo Kesto"});
    EXPECT_FALSE(s.retailers[0].key.has_value());
    EXPECT_FALSE(s.retailers[0].logo.has_value());
    EXPECT_EQ(s.origen, "curado");
    EXPECT_TRUE(s.exacto);
  }
  // From the third entry on, the picture is the word null, blank or a number, and each of these
  // means no picture.
  for (std::size_t i = 2; i < items.size(); ++i) EXPECT_FALSE(items[i].imagen.has_value());
}

TEST_F(EanLookup, CommunityEntriesCountTheShopsThatHoldThem) {
  // Only an integer above one that fits in a signed 64-bit value is shown. 2.0 is a floating
  // number to the parser, and 18446744073709551615 is beyond the signed maximum of
  // 9223372036854775807, so both fall back to one shop, in the singular.
  const struct {
    const char* tiendas;
    const char* label;
  } cases[] = {
      {"3", "3 tiendas Kesto"},
      {"2", "2 tiendas Kesto"},
      {"9223372036854775807", "9223372036854775807 tiendas Kesto"},
      {"1", "1 tienda Kesto"},
      {"0", "1 tienda Kesto"},
      {"-2", "1 tienda Kesto"},
      {"2.5", "1 tienda Kesto"},
      {"2.0", "1 tienda Kesto"},
      {"18446744073709551615", "1 tienda Kesto"},
      {"\"3\"", "1 tienda Kesto"},
      {"null", "1 tienda Kesto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tiendas);
    // The value is pasted in unquoted, so each case sends the JSON type it is written as: number,
    // string or null.
    const std::vector<EanSuggestion> items = found(
        std::string(R"({"origen": "comunidad", "productos": [{"nombre": "Gansito", "tiendas": )") +
        c.tiendas + "}]}");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(retailer_names(items[0]), std::vector<std::string>{c.label});
    EXPECT_EQ(items[0].origen, "comunidad");
  }
  // An entry without `tiendas` also counts as one shop.
  EXPECT_EQ(retailer_names(found(R"({"origen": "comunidad", "productos": [{"nombre": "G"}]})")[0]),
            std::vector<std::string>{"1 tienda Kesto"});
}

TEST_F(EanLookup, CatalogueRepliesWithNothingUsableAreEmpty) {
  // A missing list, an object in its place, an empty list and a list with only unusable names all
  // end as empty, not as an unexpected reply.
  for (const char* body :
       {R"({"origen": "curado"})", R"({"origen": "comunidad", "productos": {"nombre": "x"}})",
        R"({"origen": "curado", "productos": []})",
        R"({"origen": "comunidad", "productos": [{"nombre": "null"}, {"nombre": " "}]})"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(wire(ask(body)), (Json{{"status", "empty"}}));
  }
}

TEST_F(EanLookup, GlobalOffersGroupByNameInTheirFirstPlace) {
  // The three spellings of the milk form one group, which keeps the first spelling and the first
  // position. Its prices of 0 and -3 do not count, its picture is the first one offered, and its
  // third offer makes it exact. The entries without a usable name make no group.
  const std::vector<EanSuggestion> items = found(R"({"origen": "global", "productos": [
    {"nombre": "Leche Entera 1L", "precio": 0, "retailer": "Tienda Uno"},
    {"nombre": "Yogur Fresa", "precio": 12},
    {"nombre": "  leche entera 1l ", "precio": -3, "imagen": "https://img.example.com/l.jpg"},
    {"nombre": "LECHE ENTERA 1L", "imagen": "https://img.example.com/otra.jpg", "match": "exacto"},
    {"nombre": "", "precio": 1}, {"nombre": "   "}, {"precio": 2}, "Leche", {"nombre": 5}
  ]})");
  EXPECT_EQ(names_of(items), (std::vector<std::string>{"Leche Entera 1L", "Yogur Fresa"}));
  EXPECT_FALSE(items[0].precio_min.has_value());
  EXPECT_FALSE(items[0].precio_max.has_value());
  EXPECT_EQ(items[0].imagen, "https://img.example.com/l.jpg");
  EXPECT_TRUE(items[0].exacto);
  EXPECT_EQ(items[0].origen, "global");
  // A single positive price is both the lowest and the highest.
  EXPECT_EQ(items[1].precio_min, 12.0);
  EXPECT_EQ(items[1].precio_max, 12.0);
  EXPECT_FALSE(items[1].exacto);
  EXPECT_TRUE(items[1].retailers.empty());
}

TEST_F(EanLookup, GlobalNamesMeetInUnicodeLowerCase) {
  // Case is folded beyond ASCII, and the Greek capital sigma at the end of a word meets its final
  // form. Accents still separate, so CAFÉ and cafe stay two. The word null is an ordinary name
  // here, although the curated list drops it.
  const std::vector<EanSuggestion> items = found(R"({"origen": "global", "productos": [
    {"nombre": "ÑANDÚ LIGHT"}, {"nombre": "ñandú light"}, {"nombre": "Ñandú Light"},
    {"nombre": "ΟΔΟΣ"}, {"nombre": "οδος"}, {"nombre": "CAFÉ"}, {"nombre": "cafe"},
    {"nombre": "null"}
  ]})");
  EXPECT_EQ(names_of(items),
            (std::vector<std::string>{"ÑANDÚ LIGHT", "ΟΔΟΣ", "CAFÉ", "cafe", "null"}));
}

TEST_F(EanLookup, PricesSpanThePositiveOnes) {
  // The prices that count are 21, 18.5 and 19, giving 18.5 to 21. The text "5", the null and the
  // zero are left out; any of them, if counted, would lower the minimum.
  const std::vector<EanSuggestion> items = found(R"({"origen": "global", "productos": [
    {"nombre": "A", "precio": 21}, {"nombre": "a", "precio": 18.5}, {"nombre": "A", "precio": "5"},
    {"nombre": "A", "precio": 19}, {"nombre": "A", "precio": null}, {"nombre": "A", "precio": 0}
  ]})");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].precio_min, 18.5);
  EXPECT_EQ(items[0].precio_max, 21.0);
}

TEST_F(EanLookup, RetailersMeetByKeyOrByNameFoldingOnlyAToZ) {
  // Two retailers that both have a key meet by key alone; if either lacks one, the names decide.
  // So the second Chedraui stays apart by its key, while the one without a key joins the first by
  // name. The two spellings with Ú do not meet, as only A to Z is folded. A retailer named null or
  // blank is skipped, whatever its key.
  const std::vector<EanSuggestion> items = found(R"({"origen": "global", "productos": [
    {"nombre": "P", "retailer": "Soriana", "retailer_key": "soriana"},
    {"nombre": "P", "retailer": "Soriana Híper", "retailer_key": "soriana",
     "retailer_logo": "https://logos.example.com/soriana.png"},
    {"nombre": "P", "retailer": "Tienda Uno"},
    {"nombre": "P", "retailer": "TIENDA UNO", "retailer_logo": "https://logos.example.com/uno.png"},
    {"nombre": "P", "retailer": "Tienda Úno"},
    {"nombre": "P", "retailer": "tienda úno"},
    {"nombre": "P", "retailer": "Chedraui", "retailer_key": "chedraui"},
    {"nombre": "P", "retailer": "chedraui", "retailer_key": "chedraui-2"},
    {"nombre": "P", "retailer": "CHEDRAUI"},
    {"nombre": "P", "retailer": "tienda uno", "retailer_key": "uno"},
    {"nombre": "P", "retailer": "null", "retailer_key": "x"},
    {"nombre": "P", "retailer": "  ", "retailer_key": "y"},
    {"nombre": "P", "retailer": "Walmart", "retailer_key": "null", "retailer_logo": " "}
  ]})");
  ASSERT_EQ(items.size(), 1u);
  const std::vector<RetailerRef>& r = items[0].retailers;
  EXPECT_EQ(retailer_names(items[0]),
            (std::vector<std::string>{"Soriana", "Tienda Uno", "Tienda Úno", "tienda úno",
                                      "Chedraui", "chedraui", "Walmart"}));
  EXPECT_EQ(r[0].key, "soriana");
  EXPECT_EQ(r[0].logo, "https://logos.example.com/soriana.png");  // the second's logo
  // The later offer with the key uno joined this retailer by name, but its key was not taken over;
  // only a missing logo is filled in.
  EXPECT_FALSE(r[1].key.has_value());
  EXPECT_EQ(r[1].logo, "https://logos.example.com/uno.png");
  EXPECT_EQ(r[4].key, "chedraui");
  EXPECT_EQ(r[5].key, "chedraui-2");
  EXPECT_FALSE(r[6].key.has_value());
  // A key of null and a blank logo count as absent, though the retailer itself stays.
  EXPECT_FALSE(r[6].logo.has_value());
}

// The rule above, written as plainly as it reads: the first retailer of the
// group that meets the offer takes it. The grouping must give the same
// retailers, in the same order with the same keys and logos, on offers
// drawn to meet each other every way (names differing in case or accent,
// keys shared or absent).
TEST(EanLookupRetailers, TheFirstRetailerThatMeetsAnOfferTakesItAsThePlainRuleSays) {
  // Works byte by byte. The UTF-8 bytes of accented letters lie outside A to Z, so they pass
  // unchanged.
  auto fold = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // Compares each offer with every retailer so far, in order. That is slow but easy to check by
  // eye, and it serves as the reference for group_global_offers.
  auto plain_rule = [&](const nlohmann::json& offers) {
    std::vector<RetailerRef> out;
    for (const nlohmann::json& o : offers) {
      RetailerRef offered{o["retailer"].get<std::string>(), std::nullopt, std::nullopt};
      if (o.contains("retailer_key")) offered.key = o["retailer_key"].get<std::string>();
      if (o.contains("retailer_logo")) offered.logo = o["retailer_logo"].get<std::string>();
      bool met = false;
      for (RetailerRef& r : out) {
        // The names are looked at only when a key is missing on one side, so two different keys
        // keep equal names apart.
        const bool same =
            offered.key && r.key ? *offered.key == *r.key : fold(offered.nombre) == fold(r.nombre);
        if (!same) continue;
        // Only the logo can be completed later; the name and key stay those of the offer that
        // created the retailer.
        if (!r.logo) r.logo = offered.logo;
        met = true;
        // Without this stop, a later retailer that also meets the offer would take its logo too.
        break;
      }
      if (!met) out.push_back(offered);
    }
    return out;
  };
  // The three plain spellings of Soriana fold to one name and the accented one stays apart. The
  // keys are drawn independently of the names, so an offer can meet one retailer by key and
  // another by name.
  const char* names[] = {"Soriana", "SORIANA", "soriana", "Sorianá", "Uno", "UNO", "Dos"};
  const char* keys[] = {"soriana", "uno", "dos", "otra"};
  // A fixed seed gives the same offers on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps at 32 bits by definition.
  std::uint32_t seed = 20261217;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // Drops the eight lowest bits, which repeat in short cycles in a generator of this kind.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    nlohmann::json offers = nlohmann::json::array();
    const std::uint32_t count = 1 + next(12);
    for (std::uint32_t i = 0; i < count; ++i) {
      nlohmann::json o = {{"nombre", "P"}, {"retailer", names[next(7)]}};
      // About half of the offers get a key and a third get a logo, so both kinds of match and late
      // logos come up often.
      if (next(2) == 0) o["retailer_key"] = keys[next(4)];
      // The offer's index is in the logo, so the comparison shows which offer supplied it.
      if (next(3) == 0) o["retailer_logo"] = "https://logos.example.com/" + std::to_string(i);
      offers.push_back(o);
    }
    const std::vector<EanSuggestion> groups = group_global_offers(offers);
    // All offers have the same product name, so they form one group and only the retailers vary.
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<RetailerRef> expected = plain_rule(offers);
    const std::vector<RetailerRef>& got = groups[0].retailers;
    // Stops the test before the loop below could index past the shorter list. The offers are
    // printed so that a failing draw can be read.
    ASSERT_EQ(got.size(), expected.size()) << offers.dump();
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].nombre, expected[i].nombre) << offers.dump();
      EXPECT_EQ(got[i].key, expected[i].key) << offers.dump();
      EXPECT_EQ(got[i].logo, expected[i].logo) << offers.dump();
    }
  }
}

TEST_F(EanLookup, AGroupIsExactWhenAnyOfItsOffersIs) {
  // The exact offer comes first in one body and last in the other, so neither the first nor the
  // last offer alone may decide.
  for (
      const char* body :
      {R"({"origen": "global", "productos": [{"nombre": "P", "match": "exacto"}, {"nombre": "P"}]})",
       R"({"origen": "global", "productos": [{"nombre": "P", "match": "parcial"}, {"nombre": "p", "match": "exacto"}]})"}) {
    SCOPED_TRACE(body);
    EXPECT_TRUE(found(body).at(0).exacto);
  }
  // The value is compared with its case, so a capital makes it no match.
  EXPECT_FALSE(found(R"({"origen": "global", "productos": [{"nombre": "P", "match": "Exacto"}]})")
                   .at(0)
                   .exacto);
}

TEST_F(EanLookup, GlobalRepliesWithoutOffersSayWhyWhenTheyCan) {
  // A note is trimmed and given as the reason when there are no offers, whether `kind` is another
  // text, a number or absent; `matchable` alone turns it into empty. In the last case the list has
  // an entry, though an unusable one, so its note is not used.
  const struct {
    const char* body;
    Json result;
  } cases[] = {
      {R"({"origen": "global", "nota": "  Código interno de tienda.  ", "kind": "store"})",
       {{"status", "not_global"}, {"nota", "Código interno de tienda."}}},
      {R"({"origen": "global", "productos": [], "nota": "Granel"})",
       {{"status", "not_global"}, {"nota", "Granel"}}},
      {R"({"origen": "global", "productos": {}, "nota": "Granel", "kind": 7})",
       {{"status", "not_global"}, {"nota", "Granel"}}},
      {R"({"origen": "global", "nota": "Granel", "kind": "matchable"})", {{"status", "empty"}}},
      {R"({"origen": "global", "nota": "   "})", {{"status", "empty"}}},
      {R"({"origen": "global", "nota": 5})", {{"status", "empty"}}},
      {R"({"origen": "global"})", {{"status", "empty"}}},
      {R"({"origen": "global", "productos": [{"nombre": " "}], "nota": "Granel"})",
       {{"status", "empty"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(wire(ask(c.body)), c.result);
  }
}

TEST_F(EanLookup, FiveHundredOffersOfTwentyProductsGroupIntoTwenty) {
  nlohmann::json productos = nlohmann::json::array();
  for (int i = 0; i < 500; ++i) {
    // Offer i belongs to product i % 20, which has the same parity as i because 20 is even. Even
    // products are therefore in capitals and odd ones are not, as the two names checked below
    // show.
    productos.push_back({{"nombre", (i % 2 ? "Producto " : "PRODUCTO ") + std::to_string(i % 20)},
                         {"precio", 10 + i % 7},
                         {"retailer", "Cadena " + std::to_string(i % 9)},
                         {"retailer_key", "c" + std::to_string(i % 9)}});
  }
  const std::vector<EanSuggestion> items = group_global_offers(productos);
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items[0].nombre, "PRODUCTO 0");
  EXPECT_EQ(items[1].nombre, "Producto 1");
  for (const EanSuggestion& s : items) {
    // Each product has 25 offers, 20 apart. Steps of 20 pass through all seven remainders of 7, so
    // every product sees each price from 10 to 16.
    EXPECT_EQ(s.precio_min, 10.0);
    EXPECT_EQ(s.precio_max, 16.0);
  }
}

TEST_F(EanLookup, TheCommandAnswersEachStatusWithItsKeys) {
  Dispatcher dispatcher(app);
  // A short code is answered as idle with no other key, and no reply has been set for it.
  EXPECT_EQ(dispatcher.call("lookup_ean", R"({"code": "123"})").payload, R"({"status":"idle"})");
  server.reply(kLookupPath, status_reply(200, R"({"origen": "global", "productos": [
    {"nombre": "Leche", "precio": 20, "imagen": "https://img.example.com/l.jpg",
     "retailer": "Soriana", "retailer_key": "soriana", "match": "exacto"}]})"));
  const Answer a = dispatcher.call("lookup_ean", R"({"code": "7501055300075", "limit": 3})");
  ASSERT_TRUE(a.ok) << a.payload;
  // The payload is compared as text, so the order of the keys, the 20.0 and the null for an absent
  // logo are all fixed by this check.
  EXPECT_EQ(a.payload,
            R"({"status":"found","items":[{"nombre":"Leche","precio_min":20.0,"precio_max":20.0,)"
            R"("imagen":"https://img.example.com/l.jpg","retailers":[{"nombre":"Soriana",)"
            R"("key":"soriana","logo":null}],"origen":"global","exacto":true}]})");
  EXPECT_EQ(server.requests(kLookupPath).back().target,
            "/api/v1/ean/lookup?ean=7501055300075&limit=3");
  server.reply(kLookupPath, status_reply(429));
  // A null limit is accepted just like one left out.
  EXPECT_EQ(dispatcher.call("lookup_ean", R"({"code": "7501055300075", "limit": null})").payload,
            R"({"status":"failed","reason":"Demasiadas consultas seguidas; espera un momento"})");
  server.reply(kLookupPath, status_reply(200, R"({"origen": "global", "nota": "Granel"})"));
  EXPECT_EQ(dispatcher.call("lookup_ean", R"({"code": "2000000000001"})").payload,
            R"({"status":"not_global","nota":"Granel"})");

  // The limit must be a whole number from 0 that fits in 32 bits: 4294967296 is 2 to the 32nd, one
  // too many. The code must be present and be text.
  for (const char* args :
       {R"({"code": "7501055300075", "limit": -1})",
        R"({"code": "7501055300075", "limit": 4294967296})",
        R"({"code": "7501055300075", "limit": 2.5})", R"({"code": 7501055300075})", R"({})"}) {
    SCOPED_TRACE(args);
    const Answer bad = dispatcher.call("lookup_ean", args);
    EXPECT_FALSE(bad.ok);
    // Only the beginning of the message is checked, since what follows differs from case to case.
    EXPECT_EQ(bad.payload.rfind("invalid args `", 0), 0u) << bad.payload;
  }
}

}  // namespace
}  // namespace kesto::testing
