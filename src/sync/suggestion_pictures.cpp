#include "sync/suggestion_pictures.h"

#include <array>

#include "common/base64.h"
#include "common/error.h"
#include "common/text.h"
#include "sync/http_client.h"

namespace kesto {

namespace {

// The subtypes put into a data address. Others (SVG above all, which is a
// document that may carry scripts) are refused.
constexpr std::array<std::string_view, 4> kPictureSubtypes = {"jpeg", "png", "webp", "gif"};

bool is_picture_subtype(std::string_view subtype) {
  for (const std::string_view known : kPictureSubtypes) {
    if (subtype.size() != known.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < known.size() && same; ++i) {
      char c = subtype[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == known[i];
    }
    if (same) return true;
  }
  return false;
}

// The reply's media type (its parameters dropped), or none when it is no
// picture that may be shown. Without a Content-Type header it is taken as
// JPEG. The "image/" prefix must be written in lower case; the type is kept
// in the case it came in.
std::optional<std::string> picture_type(const std::string& header) {
  if (header.empty()) return std::string("image/jpeg");
  const std::string_view type = trim_view(std::string_view(header).substr(0, header.find(';')));
  constexpr std::string_view kPrefix = "image/";
  if (type.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  if (!is_picture_subtype(type.substr(kPrefix.size()))) return std::nullopt;
  return std::string(type);
}

}  // namespace

std::string fetch_suggestion_image(const AppContext& app, std::string_view url,
                                   const PictureOptions& options) {
  if (url.substr(0, 8) != "https://") throw CommandError(kPictureOnlyHttps);
  HttpRequest request;  // no credential, no version header: a plain GET
  request.url = std::string(url);
  request.timeout = options.timeout;
  request.body_limit = kSuggestionPictureLimit;
  request.body_wanted = BodyWanted::below_400;
  request.reply_header = "Content-Type";
  const NetReply reply = http_perform(app, request);
  // Only a 2xx carries the picture: a redirect is not followed.
  if (reply.outcome != NetOutcome::answered || reply.status < 200 || reply.status > 299)
    throw CommandError(kPictureDownloadFailed);
  const std::optional<std::string> type = picture_type(reply.header_value);
  if (!type) throw CommandError(kPictureNotAnImage);
  if (reply.body_too_big) throw CommandError(kPictureTooBig);
  if (!reply.body_read) throw CommandError(kPictureUnreadable);
  return "data:" + *type + ";base64," + base64_encode(reply.body);
}

std::optional<std::string> LogoCache::find(std::string_view url) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(std::string(url));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void LogoCache::store(const std::string& url, const std::string& data_address) {
  std::lock_guard lock(mutex_);
  if (data_address.size() > max_bytes_) return;  // could never fit
  if (const auto it = entries_.find(url); it != entries_.end()) {
    bytes_ -= it->second.size();
    entries_.erase(it);
  }
  if (entries_.size() >= capacity_ || bytes_ + data_address.size() > max_bytes_) {
    entries_.clear();
    bytes_ = 0;
  }
  entries_.emplace(url, data_address);
  bytes_ += data_address.size();
}

std::size_t LogoCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::size_t LogoCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

LogoCache& retailer_logo_cache() {
  static LogoCache cache;
  return cache;
}

std::string fetch_retailer_logo(const AppContext& app, std::string_view url, LogoCache& cache,
                                const PictureOptions& options) {
  if (std::optional<std::string> known = cache.find(url)) return std::move(*known);
  std::string data_address = fetch_suggestion_image(app, url, options);
  cache.store(std::string(url), data_address);
  return data_address;
}

}  // namespace kesto
