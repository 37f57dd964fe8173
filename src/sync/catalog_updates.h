// The catalogue name updates: the server publishes corrected names (and
// pictures) for barcodes; a product with that barcode takes the name while
// nobody in the shop has edited it, and gets the picture when it has none.
// The background loop calls this on every cycle; it talks to the server at
// most once every 12 hours, and never reports anything.
//
// Easy to break:
// - the time of the run is stored before any request, so a failing server
//   is asked again only 12 hours later;
// - the never-edited test is part of the UPDATE (db/server_catalog.h), so an
//   edit made while the run goes on is never overwritten;
// - pictures are downloaded one after another on the loop's thread, at most
//   max_pictures per run, so the automatic upload after it is not held back
//   for minutes; a change beyond that cap still renames, and its picture
//   waits for a later correction.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "common/app_context.h"

namespace kesto {

inline constexpr const char* kUpdatesPath = "/api/v1/ean/updates";
inline constexpr const char* kUpdatesLastCheck = "ean.updates.last_check";
inline constexpr const char* kUpdatesCursor = "ean.updates.cursor";
inline constexpr std::uint64_t kCatalogUpdateIntervalSecs = 43'200;
inline constexpr int kCatalogUpdateMaxPages = 10;
inline constexpr int kCatalogUpdateMaxPictures = 10;

struct CatalogUpdateOptions {
  std::optional<std::uint64_t> now;          // unix seconds (tests); the system clock's by default
  std::chrono::milliseconds timeout{20000};  // of each page's request
  int max_pictures = kCatalogUpdateMaxPictures;
  const std::atomic<bool>* stop = nullptr;  // set when the program closes
};

void check_catalog_updates(const AppContext& app, const CatalogUpdateOptions& options = {});

}  // namespace kesto
