// Suggestion pictures and retailer logos for the barcode suggestions. The
// page may show no picture from another host (its content security policy),
// so the back end fetches each one and hands it over as a data address,
// "data:{type};base64,{bytes}". Nothing is written to disk.
//
// What comes from these addresses is untrusted:
// - only https is fetched, and a redirect is never followed (a 3xx is a
//   failed download), so nothing reaches a plain-text or unexpected host;
// - no credential and no version header are ever sent with them;
// - only JPEG, PNG, WebP and GIF go into a data address;
// - the body is capped at 2 MiB while it arrives.
//
// Logos recur in every lookup, so they are kept in one cache for the whole
// process, bounded in entries and in bytes; it is emptied whole when a new
// logo would pass either bound. The lock is held to look up or store,
// never during a download; failures are not kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/app_context.h"
#include "images/picture_texts.h"

namespace kesto {

inline constexpr std::size_t kSuggestionPictureLimit = std::size_t{2} * 1024 * 1024;
inline constexpr std::size_t kLogoCacheCapacity = 64;
// About four times a 2 MiB picture as a data address; logos are a few KiB.
inline constexpr std::size_t kLogoCacheMaxBytes = std::size_t{12} * 1024 * 1024;

struct PictureOptions {
  std::chrono::milliseconds timeout{6000};
};

// Throws CommandError with one of the texts above.
std::string fetch_suggestion_image(const AppContext& app, std::string_view url,
                                   const PictureOptions& options = {});

class LogoCache {
 public:
  explicit LogoCache(std::size_t capacity = kLogoCacheCapacity,
                     std::size_t max_bytes = kLogoCacheMaxBytes)
      : capacity_(capacity), max_bytes_(max_bytes) {}

  std::optional<std::string> find(std::string_view url) const;
  // Replaces an entry for the same address; empties the cache first when
  // it holds `capacity` entries, or when the new one would take it past
  // `max_bytes`.
  void store(const std::string& url, const std::string& data_address);
  std::size_t size() const;
  std::size_t bytes() const;

 private:
  const std::size_t capacity_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> entries_;
  std::size_t bytes_ = 0;
};

// The program's one logo cache.
LogoCache& retailer_logo_cache();

std::string fetch_retailer_logo(const AppContext& app, std::string_view url,
                                LogoCache& cache = retailer_logo_cache(),
                                const PictureOptions& options = {});

}  // namespace kesto
