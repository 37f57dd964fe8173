// images/: product pictures. It depends on db/ and common/; libcurl and
// libvips stay inside the picture module (picture_module.h).
//
// Product pictures: one JPEG per product, `product_images/{id}.jpg` in the
// data folder, at most 192 x 192 on white at quality 80. The file is the only
// record that a product has a picture; nothing is ever deleted.
//
// Pictures come from the network, so everything about them is untrusted:
// - only https addresses are fetched, and redirects may not leave https;
// - the body is capped at 2 MiB while it arrives (a chunked answer has no
//   length to refuse up front);
// - only JPEG, PNG and WebP are decoded, and only up to a bounded number of
//   pixels, since a small file can declare dimensions that take gigabytes;
// - the file is replaced in one step (temporary file, then rename), so a
//   reader never meets half a picture and a failed save keeps the old one.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_context.h"

namespace kesto {

inline constexpr std::size_t kMaxPictureBytes = std::size_t{2} * 1024 * 1024;
inline constexpr int kPictureBox = 192;
inline constexpr int kMaxPictureSide = 12000;
inline constexpr std::int64_t kMaxPicturePixels = 50'000'000;

// The picture file's path; creates the folder when missing (also for reads).
std::filesystem::path product_image_path(const AppContext& app, std::int64_t product_id);

// Downloads, normalises and stores the picture of any id (the catalogue is
// not consulted). Throws CommandError with the text the interface shows.
// A download ends, refused, soon after `cancel` (may be null) reads true:
// the background job passes the flag the window's closing sets.
void save_product_image(const AppContext& app, std::int64_t product_id, std::string_view url,
                        const std::atomic<bool>* cancel = nullptr);

// "data:image/jpeg;base64,..." or none; never fails.
std::optional<std::string> get_product_image(const AppContext& app, std::int64_t product_id);

// Whether something exists at the picture's path; any failure reads as no.
bool product_image_exists(const AppContext& app, std::int64_t product_id);

// Decodes JPEG, PNG or WebP bytes and answers the stored JPEG: fitted within
// 192 x 192 keeping the aspect ratio (smaller pictures enlarged), flattened
// onto white, quality 80.
std::string normalize_product_image(std::string_view bytes);

}  // namespace kesto
