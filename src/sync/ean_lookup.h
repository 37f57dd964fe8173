// The barcode lookup: what the server knows of a code the catalogue does not
// hold (GET /api/v1/ean/lookup), turned into a short list of suggestions
// (name, price range, picture, who sells it) for the quick product dialog.
//
// The server answers from one source, named by `origen`: its curated
// catalogue ("curado"), what other shops registered ("comunidad"), the
// global index of retail chains' offers ("global", one entry per offer, so
// entries are grouped by product name), or nobody ("ninguno").
//
// Every outcome is a result, failures included (status "failed" with a
// sentence for the shop): the command itself fails only on bad arguments.
// Nothing is written and nothing is kept between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/app_context.h"

namespace kesto {

inline constexpr const char* kLookupPath = "/api/v1/ean/lookup";
inline constexpr std::uint32_t kDefaultLookupLimit = 12;
inline constexpr std::size_t kLookupMinLength = 8;  // characters of the trimmed code

inline constexpr const char* kLookupNoConnection = "Sin conexión al servicio de códigos";
inline constexpr const char* kLookupTooMany = "Demasiadas consultas seguidas; espera un momento";
inline constexpr const char* kLookupUnreadable = "No se pudo leer la respuesta del servicio";
inline constexpr const char* kLookupUnexpected = "Respuesta inesperada del servicio";

struct RetailerRef {
  std::string nombre;
  std::optional<std::string> key;
  std::optional<std::string> logo;
};

struct EanSuggestion {
  std::string nombre;
  std::optional<double> precio_min;
  std::optional<double> precio_max;
  std::optional<std::string> imagen;
  std::vector<RetailerRef> retailers;
  std::string origen;
  bool exacto = false;
};

struct LookupIdle {};
struct LookupFound {
  std::vector<EanSuggestion> items;  // never empty
};
struct LookupEmpty {};
struct LookupNotGlobal {
  std::string nota;
};
struct LookupFailed {
  std::string reason;
};
using LookupEanResult =
    std::variant<LookupIdle, LookupFound, LookupEmpty, LookupNotGlobal, LookupFailed>;

struct LookupOptions {
  std::chrono::milliseconds timeout{6000};
};

LookupEanResult lookup_ean(const AppContext& app, std::string_view code,
                           std::optional<std::uint32_t> limit, const LookupOptions& options = {});

// The reply of a status below 400, parsed; `base_url` completes picture
// addresses given as paths.
LookupEanResult read_lookup_reply(const nlohmann::json& reply, std::string_view base_url);

// The global index's offers grouped into one suggestion per product name
// (trimmed, compared in Unicode lower case), in first-seen order.
std::vector<EanSuggestion> group_global_offers(const nlohmann::json& productos);

// A query value as HTML forms encode it (application/x-www-form-urlencoded).
std::string form_encode(std::string_view value);

}  // namespace kesto
