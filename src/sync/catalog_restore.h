// The catalogue restore: the server's copy of this installation's catalogue
// (GET /api/v1/sync/restore) added to the local one, for a new or
// reinstalled computer. Nothing that exists here is changed (see
// db/server_catalog.h for what counts as existing); the whole reply goes in
// one transaction or not at all.
//
// The reply is read leniently, key by key (a missing key or a value of
// another type takes its default), but it must be one readable JSON
// document: a body over the text limit, not UTF-8 or not JSON is an error,
// never "0 products restored". A product with a number that is not finite,
// or a stock beyond what the ledger keeps, is left out.
//
// The reply is read twice, once to check it whole and learn where the copy
// came from, then again while its products go into the database one by one:
// a catalogue of a hundred thousand products is never held in memory as
// records.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_context.h"
#include "db/server_catalog.h"

namespace kesto {

inline constexpr const char* kRestorePath = "/api/v1/sync/restore";
inline constexpr const char* kServerUnreachable =
    "No se pudo hablar con el servidor. Inténtalo más tarde.";
inline constexpr const char* kRestoreUnreadable =
    "El servidor respondió algo que no se pudo leer; no se restauró ningún producto.";

struct RestoreResult {
  std::int64_t restored = 0;
  std::optional<std::string> from_terminal;
  std::optional<std::string> last_sync_at;
};

struct RestoreOptions {
  std::chrono::milliseconds timeout{30000};
};

// Adds the products of a reply body (status below 400) to the catalogue.
// The whole body is read before the database is opened; bytes that are not
// UTF-8 read as U+FFFD, and a body that is not JSON throws kRestoreUnreadable.
RestoreResult restore_reply(const AppContext& app, std::string_view body);

// Throws CommandError with the text the interface shows.
RestoreResult restore_catalog(const AppContext& app, const RestoreOptions& options = {});

}  // namespace kesto
